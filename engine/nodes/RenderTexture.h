// An off-screen canvas: nodes visited between begin() and end() are drawn into
// its texture, which the render texture then shows through a sprite centred on
// its position. Main thread only.
#pragma once

#include "engine/nodes/Node.h"

namespace engine {

class FrameBuffer;
class Sprite;

class RenderTexture : public Node {
public:
    // Autoreleased; null when the size is not positive or GL refuses the target.
    static RenderTexture* create(int width, int height);
    ~RenderTexture() override;
    bool initWithWidthAndHeight(int width, int height);

    // Nodes visited in between land in the texture, with the texture's own
    // projection (one unit a pixel, origin bottom left) and no outer transform.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Straight alpha.
    void clear(float r, float g, float b, float a);

    // Shows the texture; flipped vertically, since GL fills it bottom row first.
    Sprite* getSprite() const { return sprite_; }
    FrameBuffer* getFrameBuffer() const { return frameBuffer_; }

    void visit() override;

private:
    RenderTexture() = default;

    FrameBuffer* frameBuffer_ = nullptr;
    Sprite* sprite_ = nullptr;
};

}  // namespace engine
