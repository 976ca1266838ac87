// Draws all its sprites in one call: every child (and their children) must be a
// sprite of the batch's texture. Each frame the batch writes one quad a visible
// sprite, in the order a visit would draw them, into its texture atlas and
// draws the atlas with its own program, or with the sprites' common program
// when they all carry one (Sprite::getBatchProgram). Main thread only.
#pragma once

#include <string>

#include "engine/nodes/Node.h"
#include "engine/renderer/VertexTypes.h"

namespace engine {

class GLProgram;
class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node {
public:
    static constexpr unsigned int kDefaultCapacity = 29;

    // Autoreleased; null without a texture (or when the file cannot be loaded).
    static SpriteBatchNode* createWithTexture(Texture2D* texture,
                                              unsigned int capacity = kDefaultCapacity);
    static SpriteBatchNode* create(const std::string& file,
                                   unsigned int capacity = kDefaultCapacity);
    ~SpriteBatchNode() override;
    bool initWithTexture(Texture2D* texture, unsigned int capacity);
    const char* getScriptTypeName() const override { return "SpriteBatchNode"; }

    using Node::addChild;
    // Refuses (reports) a child that is not a sprite of the batch's texture.
    void addChild(Node* child, int zOrder, int tag) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit() override;
    void draw() override;

    TextureAtlas* getTextureAtlas() const { return atlas_; }
    Texture2D* getTexture() const;
    void setTexture(Texture2D* texture);
    void setBlendFunc(const BlendFunc& blend) { blendFunc_ = blend; }
    const BlendFunc& getBlendFunc() const { return blendFunc_; }
    void setShaderProgram(GLProgram* program);  // retained
    GLProgram* getShaderProgram() const { return program_; }
    // Quads written by the last draw.
    unsigned int getQuadCount() const;

private:
    SpriteBatchNode() = default;
    void collectQuads(Node* node, const AffineTransform& toBatch, unsigned int& count);
    // The common program of the sprites drawn, or null.
    GLProgram* sharedSpriteProgram() const;
    void detachSprites(Node* node);

    TextureAtlas* atlas_ = nullptr;
    GLProgram* program_ = nullptr;
    BlendFunc blendFunc_ = kBlendPremultiplied;
    // Filled by collectQuads, not retained: valid for one draw.
    const Sprite* firstDrawn_ = nullptr;
    bool drawnAlike_ = true;
};

}  // namespace engine
