// Shared by the node and update-screen tests: one headless GL view for the
// test binary, made the director's view at the frame size a test asks for, a
// resource folder of small generated images, and read-back of the frame.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/renderer/Image.h"

namespace nodes_test {

struct FrameEntry {
    std::string name;
    int x, y, w, h;
};

// Makes (once) the EGL view, sets its frame size and the design resolution the
// start-up would choose for that size, and gives it to the director.
// False when no headless context can be made.
bool useScreen(int width, int height);
// A test's last step: ends the running scene, if any, so that the view's
// surface is free for the next test, and drains the autorelease pool.
void endScene();
// A w x h PNG of one colour (straight alpha).
void writeSolidPNG(const std::string& path, int w, int h, engine::Color4B color);
// A sprite-frame list (format 2, untrimmed frames) for the texture beside it.
void writeFrameList(const std::string& path, const std::string& texture,
                    const std::vector<FrameEntry>& frames, int textureWidth, int textureHeight);
// Clears the frame to opaque black, draws the running scene's tree and reads the
// frame back (rows top first).
engine::Image renderFrame();
// The pixel at frame pixel (x, y), origin bottom left.
engine::Color4B pixelAt(const engine::Image& frame, int x, int y);
bool near(const engine::Color4B& actual, const engine::Color4B& expected, int tolerance = 10);

}  // namespace nodes_test
