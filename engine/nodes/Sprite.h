// A textured rectangle: a piece of a texture (a sprite frame or a rectangle of
// it) drawn as one quad of four 24-byte vertices in strip order (tl, bl, tr,
// br). Without a texture it draws a quad of its colour. A sprite in a sprite
// batch is drawn by the batch, never by itself; any other joins the quads of the
// sprites drawn just before it that share its state (QuadBatch). Main thread only.
#pragma once

#include <string>

#include "engine/nodes/NodeRGBA.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/VertexTypes.h"

namespace engine {

class GLProgram;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;

class Sprite : public NodeRGBA, protected QuadBatch::Uniforms {
public:
    // All autoreleased; null (after destroying the half-built sprite) when the
    // initialiser fails.
    static Sprite* create();
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Reports "Invalid spriteFrameName: %s" and gives null for an unknown name.
    static Sprite* createWithSpriteFrameName(const std::string& name);
    ~Sprite() override;

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);
    const char* getScriptTypeName() const override { return "Sprite"; }

    void draw() override;

    // Retained. The blend function and the opacity rule follow the texture's
    // premultiplied flag; the program follows whether there is a texture.
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_; }
    // In texture pixels, origin top left; the content size becomes the rectangle's.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }
    // Where the trimmed image lies inside the untrimmed content, from the bottom left.
    const Point& getOffsetPosition() const { return offsetPosition_; }

    // Shows the frame: its texture, rectangle, rotation and offset.
    virtual void setDisplayFrame(SpriteFrame* frame);
    bool isFrameDisplayed(SpriteFrame* frame) const;
    // Autoreleased frame of what is shown now.
    SpriteFrame* displayFrame() const;
    void setDisplayFrameWithAnimationName(const std::string& animationName, int frameIndex);

    void setFlipX(bool flip);
    bool isFlipX() const { return flipX_; }
    void setFlipY(bool flip);
    bool isFlipY() const { return flipY_; }

    void setBlendFunc(const BlendFunc& blend) { blendFunc_ = blend; }
    const BlendFunc& getBlendFunc() const { return blendFunc_; }
    // Retained.
    void setShaderProgram(GLProgram* program);
    GLProgram* getShaderProgram() const { return program_; }

    // In the sprite's own space; colour with opacity applied as the rule says.
    const V3F_C4B_T2F_Quad& getQuad() const { return quad_; }

    // Draw-pass hooks for sprites with a program of their own. A batch whose
    // drawn sprites all answer a program here, and all draw like the first of
    // them, draws its one call with the first one's program and uniforms;
    // otherwise it draws with its own program. Sprites drawn by themselves join
    // one draw on the same terms.
    virtual GLProgram* getBatchProgram() const { return nullptr; }
    // Sends the program's uniforms beyond the built-in ones; after use().
    virtual void setProgramUniforms(GLProgram* program) const {}
    // Whether other's quad looks right drawn with this sprite's program and uniforms.
    virtual bool drawsLike(const Sprite* other) const { return false; }
    // What the program takes per vertex instead of uniforms, the same at each
    // corner (QuadBatch's quad attributes), or null. Sprites drawn by
    // themselves with such values join one draw whatever the values are.
    virtual const float* getQuadAttributes() const { return nullptr; }

    using NodeRGBA::setColor;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

    // Set by the batch that draws this sprite (not retained); null otherwise.
    SpriteBatchNode* getBatchNode() const { return batchNode_; }
    void setBatchNode(SpriteBatchNode* batch) { batchNode_ = batch; }

protected:
    Sprite() = default;
    // The quad drawn by itself, without waiting for others.
    void drawAlone();
    // A subclass whose uniforms the hooks read calls it first in its destructor.
    void leaveQuadBatch() const { QuadBatch::forget(this); }
    void sendBatchUniforms(GLProgram* program) const override { setProgramUniforms(program); }
    bool sameBatchUniforms(const QuadBatch::Uniforms& other) const override {
        return drawsLike(static_cast<const Sprite*>(&other));
    }
    void setVertexRect(const Rect& rect) { rect_ = rect; }
    void updateVertices();
    void updateTextureCoords();
    virtual void updateColor();
    // Applies the default blend, opacity rule and built-in program for the texture.
    void updateBlendFuncAndProgram();

    V3F_C4B_T2F_Quad quad_;
    Texture2D* texture_ = nullptr;
    GLProgram* program_ = nullptr;
    SpriteBatchNode* batchNode_ = nullptr;
    BlendFunc blendFunc_ = kBlendPremultiplied;
    Rect rect_;
    bool rectRotated_ = false;
    Point unflippedOffsetPositionFromCenter_;
    Point offsetPosition_;
    bool flipX_ = false;
    bool flipY_ = false;
};

}  // namespace engine
