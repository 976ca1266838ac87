// What the frame does around the scene's draw: the GL defaults of a new
// context, and the start of each frame. GL thread only.
#pragma once

#include <string>

namespace engine {

class GLView;

class FrameRenderer {
public:
    // Depth test and face culling off, the state cache in step with GL, and the
    // context's largest texture side told to the image decoders.
    static void setGLDefaults();
    // Viewport of the design area, design projection, cleared colour buffer.
    static void beginFrame(GLView* view);
    // Draws what the scene left waiting; before the frame is shown or read.
    static void endFrame();
    // After the context was re-created: state cache, built-in programs, draw
    // primitives, every cached texture and every texture with a kept image are
    // rebuilt. Render targets come back empty-handed: their content is lost.
    static void reloadGLObjects();
    // The view's frame buffer as it stands (call before the next frame begins)
    // written as a PNG file; false and a log line when it cannot be written.
    static bool saveFrameToPNG(GLView* view, const std::string& path);
};

}  // namespace engine
