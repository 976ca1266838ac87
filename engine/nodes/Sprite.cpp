/*
 * Keeps one quad, textured or plain, ready for drawing. Successful init variants end in the
 * three-argument initWithTexture(), which sets the texture and then the rectangle. After that,
 * changes refresh the parts of quad_ they affect: updateVertices() the positions,
 * updateTextureCoords() the texture coordinates and updateColor() the colours. draw() passes the
 * finished quad to QuadBatch or, when that is not possible, to drawAlone(); a sprite with a batch
 * node draws nothing itself.
 */
#include "engine/nodes/Sprite.h"

#include <cstddef>
#include <cstdio>
#include <utility>

#include "engine/base/Assert.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace engine {

namespace {

// Runs the given init on a new sprite and settles its ownership: autoreleased on success, released
// on failure, so the factories below need no cleanup of their own.
template <class Init>
Sprite* made(Sprite* sprite, Init init) {
    if (!init(sprite)) {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

}  // namespace

Sprite* Sprite::create() {
    return made(new Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& file) {
    return made(new Sprite(), [&](Sprite* s) { return s->initWithFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    return made(new Sprite(), [&](Sprite* s) { return s->initWithFile(file, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return made(new Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    return made(new Sprite(), [&](Sprite* s) { return s->initWithTexture(texture, rect); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    return made(new Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->spriteFrameByName(name);
    if (!frame) {
        char message[256];
        // snprintf cuts a long name to fit the buffer and still ends it with a null.
        std::snprintf(message, sizeof message, "Invalid spriteFrameName: %s", name.c_str());
        QEV_ASSERT(false, message);
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite::~Sprite() {
    // Comes before the releases because draw() may have handed this sprite to the batch.
    leaveQuadBatch();
    if (texture_) texture_->release();
    if (program_) program_->release();
}

bool Sprite::init() {
    // Without a texture the sprite has zero size and gets the colour-only program; a later
    // setTexture() switches programs.
    return initWithTexture(nullptr, Rect());
}

bool Sprite::initWithTexture(Texture2D* texture) {
    // The size comes from the texture, so null fails here, although the overloads that take a
    // rectangle accept it.
    if (!texture) return false;
    return initWithTexture(texture, Rect(Point(), texture->getContentSize()));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!NodeRGBA::init()) return false;
    batchNode_ = nullptr;
    flipX_ = flipY_ = false;
    setAnchorPoint(Point(0.5f, 0.5f));
    // Cleared before setTextureRect() below, whose updateVertices() adds this offset to the
    // position.
    offsetPosition_ = unflippedOffsetPositionFromCenter_ = Point();
    quad_ = V3F_C4B_T2F_Quad();
    for (V3F_C4B_T2F* v : {&quad_.tl, &quad_.bl, &quad_.tr, &quad_.br}) {
        v->colors = Color4B(255, 255, 255, 255);
    }
    // The texture goes first: updateTextureCoords(), called from setTextureRect(), divides by its
    // size and does nothing without one.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    // An empty name fails without asking the cache.
    Texture2D* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    return texture && initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    Texture2D* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    return texture && initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !initWithTexture(frame->getTexture(), frame->getRect())) return false;
    // The init above used the plain rectangle; this adds the frame's rotation, trim offset and
    // original size.
    setDisplayFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->spriteFrameByName(name));
}

void Sprite::setTexture(Texture2D* texture) {
    // The program test makes the first call choose a program even when the old and new textures
    // are both null. On a real change, a blend function or program set by hand is replaced.
    bool changed = texture != texture_ || !program_;
    assignRetained(texture_, texture);
    if (changed) updateBlendFuncAndProgram();
}

void Sprite::updateBlendFuncAndProgram() {
    bool premultiplied = !texture_ || texture_->hasPremultipliedAlpha();
    blendFunc_ = premultiplied ? kBlendPremultiplied : kBlendStraightAlpha;
    // Calls the base version on purpose: the override would run updateColor(), which is done once
    // at the end, after the flag is set.
    NodeRGBA::setOpacityModifyRGB(premultiplied);
    ShaderCache* shaders = ShaderCache::getInstance();
    setShaderProgram(
        shaders->programForKey(texture_ ? kShaderPositionTextureColor : kShaderPositionColor));
    updateColor();
}

void Sprite::setShaderProgram(GLProgram* program) {
    assignRetained(program_, program);
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// The rotation flag and content size are set before the two updates that read them. The untrimmed
// size becomes the content size, so a trimmed image still takes up its full area.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rectRotated_ = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    updateTextureCoords();
    updateVertices();
}

// Centres the rectangle in the content size and then shifts it by the trim offset. With content
// width 100, rectangle width 60 and offset 5, x runs from 5 + 20 = 25 to 85. Flipped, the offset
// is -5 and x runs from 15 to 75, the mirror image about 50.
void Sprite::updateVertices() {
    Point relative = unflippedOffsetPositionFromCenter_;
    if (flipX_) relative.x = -relative.x;
    if (flipY_) relative.y = -relative.y;
    const Size& content = getContentSize();
    offsetPosition_.x = relative.x + (content.width - rect_.size.width) / 2;
    offsetPosition_.y = relative.y + (content.height - rect_.size.height) / 2;
    float x1 = offsetPosition_.x, y1 = offsetPosition_.y;
    float x2 = x1 + rect_.size.width, y2 = y1 + rect_.size.height;
    quad_.bl.vertices = {x1, y1, 0};
    quad_.br.vertices = {x2, y1, 0};
    quad_.tl.vertices = {x1, y2, 0};
    quad_.tr.vertices = {x2, y2, 0};
}

void Sprite::updateTextureCoords() {
    if (!texture_) return;
    const float width = static_cast<float>(texture_->getPixelsWide());
    const float height = static_cast<float>(texture_->getPixelsHigh());
    const Rect& r = rect_;
    if (rectRotated_) {
        // Stored a quarter turn clockwise: the image's left edge runs along the
        // region's top edge, so the shown width spans the region's height.
        float left = r.origin.x / width, right = (r.origin.x + r.size.height) / width;
        float top = r.origin.y / height, bottom = (r.origin.y + r.size.width) / height;
        // Across the shown image it is v that changes, so a horizontal flip swaps top and bottom
        // here. For a 30 by 50 rectangle at (10, 20) in a 100 by 200 texture, u runs from 0.1 to
        // 0.6 and v from 0.1 to 0.25.
        if (flipX_) std::swap(top, bottom);
        if (flipY_) std::swap(left, right);
        quad_.bl.texCoords = {left, top};
        quad_.br.texCoords = {left, bottom};
        quad_.tl.texCoords = {right, top};
        quad_.tr.texCoords = {right, bottom};
    } else {
        float left = r.origin.x / width, right = (r.origin.x + r.size.width) / width;
        // v grows downwards from the image's top row, so top is the smaller value until a flip
        // swaps them.
        float top = r.origin.y / height, bottom = (r.origin.y + r.size.height) / height;
        if (flipX_) std::swap(left, right);
        if (flipY_) std::swap(top, bottom);
        quad_.bl.texCoords = {left, bottom};
        quad_.br.texCoords = {right, bottom};
        quad_.tl.texCoords = {left, top};
        quad_.tr.texCoords = {right, top};
    }
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Must be set before setTextureRect(), which places the vertices with it.
    unflippedOffsetPositionFromCenter_ = frame->getOffset();
    // A frame from the same texture, as is usual in an animation, keeps the current blend function
    // and program.
    if (frame->getTexture() != texture_) setTexture(frame->getTexture());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    // Offset and original size are not compared, so frames that differ only in those count as the
    // same.
    return frame && frame->getTexture() == texture_ && frame->getRect().equals(rect_) &&
           frame->isRotated() == rectRotated_;
}

SpriteFrame* Sprite::displayFrame() const {
    // Passes the offset as it was before flipping. The flips are not part of the frame, so a
    // sprite that takes it applies its own.
    return SpriteFrame::createWithTexture(texture_, rect_, rectRotated_,
                                          unflippedOffsetPositionFromCenter_, getContentSize());
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, int frameIndex) {
    Animation* animation = AnimationCache::getInstance()->animationByName(animationName);
    QEV_ASSERT(animation, "Sprite: unknown animation");
    if (!animation) return;
    const auto& frames = animation->getFrames();
    QEV_ASSERT(frameIndex >= 0 && static_cast<std::size_t>(frameIndex) < frames.size(),
               "Sprite: invalid frame index");
    // Repeats the asserted condition, so a bad index leaves the sprite unchanged if execution goes
    // on past the assert.
    if (frameIndex < 0 || static_cast<std::size_t>(frameIndex) >= frames.size()) return;
    setDisplayFrame(frames[frameIndex].spriteFrame);
}

void Sprite::setFlipX(bool flip) {
    if (flip == flipX_) return;
    flipX_ = flip;
    // Both updates are needed: swapping the coordinates mirrors the image within its rectangle,
    // and moving the vertices mirrors the trim offset.
    updateTextureCoords();
    updateVertices();
}

void Sprite::setFlipY(bool flip) {
    if (flip == flipY_) return;
    flipY_ = flip;
    updateTextureCoords();
    updateVertices();
}

// Writes the displayed colour, with the parent's share already in it, to all four corners. When
// the opacity modifies the colour, (200, 100, 50) at opacity 128 becomes (100, 50, 25, 128),
// rounded down.
void Sprite::updateColor() {
    const Color3B& color = getDisplayedColor();
    uint8_t opacity = getDisplayedOpacity();
    Color4B c(color.r, color.g, color.b, opacity);
    if (isOpacityModifyRGB()) {
        c.r = static_cast<uint8_t>(c.r * opacity / 255);
        c.g = static_cast<uint8_t>(c.g * opacity / 255);
        c.b = static_cast<uint8_t>(c.b * opacity / 255);
    }
    quad_.bl.colors = quad_.br.colors = quad_.tl.colors = quad_.tr.colors = c;
}

void Sprite::setColor(const Color3B& color) {
    NodeRGBA::setColor(color);
    updateColor();
}

void Sprite::setOpacity(uint8_t opacity) {
    NodeRGBA::setOpacity(opacity);
    updateColor();
}

void Sprite::setOpacityModifyRGB(bool modify) {
    NodeRGBA::setOpacityModifyRGB(modify);
    updateColor();
}

void Sprite::updateDisplayedColor(const Color3B& parentColor) {
    NodeRGBA::updateDisplayedColor(parentColor);
    // A parent's cascade arrives through this override, and without this call the quad would keep
    // its old colour.
    updateColor();
}

void Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    NodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void Sprite::draw() {
    if (batchNode_ || !program_) return;
    const Matrix4& modelView = MatrixStack::top(MatrixStack::Mode::ModelView);
    // With draw checks on, each error is told against the sprite that drew.
    if (!QuadBatch::keepsW(modelView) || drawErrorChecks()) return drawAlone();
    const GLuint texture = texture_ ? texture_->getName() : 0;
    // Quad attributes take precedence: with them the quad is added without a sprite pointer,
    // whatever getBatchProgram() returns.
    if (const float* attributes = getQuadAttributes()) {
        QuadBatch::add(quad_, modelView, program_, texture, blendFunc_, nullptr, attributes);
        return;
    }
    QuadBatch::add(quad_, modelView, program_, texture, blendFunc_,
                   getBatchProgram() ? this : nullptr);
}

// Draws the quad at once with its own GL state. The caller has to make sure that program_ is set.
void Sprite::drawAlone() {
    // In use before the uniforms are set, since GL uniform calls act on the current program.
    program_->use();
    program_->setUniformsForBuiltins();
    setProgramUniforms(program_);
    GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    const auto* base = reinterpret_cast<const unsigned char*>(&quad_);
    // With no buffer bound, the attribute pointers are memory addresses and GL reads quad_
    // directly; otherwise they would count as offsets into the buffer.
    GLStateCache::bindArrayBuffer(0);
    if (texture_) {
        GLStateCache::bindTexture2D(texture_->getName());
        GLStateCache::enableVertexAttribs(kVertexAttribFlagPosColorTex);
        glVertexAttribPointer(kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, kStride,
                              base + offsetof(V3F_C4B_T2F, texCoords));
    } else {
        GLStateCache::bindTexture2D(0);
        // The colour-only program goes with this case, so the texture coordinate attribute is left
        // out.
        GLStateCache::enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
    }
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(V3F_C4B_T2F, vertices));
    // GL_TRUE maps the bytes 0 to 255 onto 0 to 1 for the shader.
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          base + offsetof(V3F_C4B_T2F, colors));
    RenderCounters::countDrawCall();
    // The strip takes the vertices in the order the quad struct declares them, so that order
    // decides the two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    QEV_CHECK_GL_DRAW_ERROR("engine/nodes/Sprite");
}

}  // namespace engine
