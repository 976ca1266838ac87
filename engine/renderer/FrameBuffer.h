// An off-screen target: a frame-buffer object drawing into a texture of its
// size. Between begin() and end() draws land in the texture, with a projection
// of its size in points (origin bottom left) and the model-view reset to
// identity; end() gives back the earlier target, viewport and matrices.
// After the context was re-created the target is made again at the next
// begin(), empty: what was drawn into it is lost with the old context.
// GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

class FrameBuffer : public Ref {
public:
    // Autoreleased; null when the size is not positive or GL refuses the target.
    static FrameBuffer* create(int width, int height);
    ~FrameBuffer() override;

    void begin();
    void end();
    // Inside begin()/end(), or on its own.
    void clear(float r, float g, float b, float a);

    // Holds premultiplied colour, rows bottom first as GL draws them.
    Texture2D* getTexture() const { return texture_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool isActive() const { return active_; }

private:
    FrameBuffer() = default;
    bool init(int width, int height);
    bool createTarget();

    Texture2D* texture_ = nullptr;
    GLuint framebuffer_ = 0;
    GLint previousFramebuffer_ = 0;
    GLint previousViewport_[4] = {};
    int width_ = 0;
    int height_ = 0;
    bool active_ = false;
    unsigned int contextGeneration_ = 0;
};

}  // namespace engine
