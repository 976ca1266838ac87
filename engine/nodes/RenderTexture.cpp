/*
 * Pairs a frame buffer with a sprite that shows its texture. Init creates both and the node holds
 * a reference to each until it is destroyed; begin(), end() and clear() go straight to the frame
 * buffer, so they need a successful init. Drawing into the texture and showing it are separate:
 * visit() only shows what is there.
 */
#include "engine/nodes/RenderTexture.h"

#include "engine/nodes/Sprite.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

RenderTexture* RenderTexture::create(int width, int height) {
    auto* node = new RenderTexture();
    if (!node->initWithWidthAndHeight(width, height)) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

RenderTexture::~RenderTexture() {
    if (sprite_) sprite_->release();
    if (frameBuffer_) frameBuffer_->release();
}

bool RenderTexture::initWithWidthAndHeight(int width, int height) {
    if (!Node::init()) return false;
    FrameBuffer* buffer = FrameBuffer::create(width, height);
    if (!buffer) return false;
    assignRetained(frameBuffer_, buffer);
    Sprite* sprite = Sprite::createWithTexture(buffer->getTexture());
    if (!sprite) return false;
    assignRetained(sprite_, sprite);
    // The sprite puts v = 0 at its top edge, while GL's first row is the bottom one; flipping
    // gives the bottom edge v = 0.
    sprite_->setFlipY(true);
    sprite_->setBlendFunc(kBlendPremultiplied);
    // Goes with the premultiplied blend function: the sprite's colour must be scaled by its
    // opacity too.
    sprite_->setOpacityModifyRGB(true);
    return true;
}

void RenderTexture::begin() {
    frameBuffer_->begin();
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    frameBuffer_->clear(r, g, b, a);
}

void RenderTexture::end() {
    frameBuffer_->end();
}

void RenderTexture::clear(float r, float g, float b, float a) {
    frameBuffer_->clear(r, g, b, a);
}

void RenderTexture::visit() {
    if (!isVisible()) return;
    MatrixStack::push(MatrixStack::Mode::ModelView);
    MatrixStack::multiply(MatrixStack::Mode::ModelView,
                          Matrix4::fromAffine(nodeToParentTransform()));
    // The sprite is not in the child list, so it has to be visited by hand.
    sprite_->visit();
    // Children of the render texture draw on top, as a node's children would.
    for (Node* child : getChildren()) child->visit();
    MatrixStack::pop(MatrixStack::Mode::ModelView);
}

}  // namespace engine
