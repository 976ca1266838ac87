// A node that draws a texture atlas: all its quads in one call, tinted with the
// node's displayed colour and opacity as they are at draw time (the quads'
// vertex colours are not used). Subclasses fill the quads in
// updateAtlasValues(). Main thread only.
#pragma once

#include <string>

#include "engine/nodes/NodeRGBA.h"
#include "engine/renderer/VertexTypes.h"

namespace engine {

class GLProgram;
class Texture2D;
class TextureAtlas;

class AtlasNode : public NodeRGBA {
public:
    // Autoreleased; null when the texture cannot be loaded.
    static AtlasNode* create(const std::string& tileFile, unsigned int itemWidth,
                             unsigned int itemHeight, unsigned int itemsToRender);
    ~AtlasNode() override;
    bool initWithTileFile(const std::string& tileFile, unsigned int itemWidth,
                          unsigned int itemHeight, unsigned int itemsToRender);
    // Room for itemsToRender quads, and that many to draw. False, with the node
    // unchanged, when the atlas cannot hold that many.
    bool initWithTexture(Texture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                         unsigned int itemsToRender);
    const char* getScriptTypeName() const override { return "AtlasNode"; }

    // Rewrites every quad; nothing here.
    virtual void updateAtlasValues() {}
    void draw() override;

    TextureAtlas* getTextureAtlas() const { return atlas_; }
    void setTextureAtlas(TextureAtlas* atlas);  // retained
    Texture2D* getTexture() const;
    void setTexture(Texture2D* texture);
    unsigned int getQuadsToDraw() const { return quadsToDraw_; }
    void setQuadsToDraw(unsigned int count) { quadsToDraw_ = count; }
    unsigned int getItemWidth() const { return itemWidth_; }
    unsigned int getItemHeight() const { return itemHeight_; }
    void setBlendFunc(const BlendFunc& blend) { blendFunc_ = blend; }
    const BlendFunc& getBlendFunc() const { return blendFunc_; }
    void setShaderProgram(GLProgram* program);  // retained
    GLProgram* getShaderProgram() const { return program_; }

protected:
    AtlasNode() = default;

    TextureAtlas* atlas_ = nullptr;
    GLProgram* program_ = nullptr;
    unsigned int itemWidth_ = 0;
    unsigned int itemHeight_ = 0;
    unsigned int quadsToDraw_ = 0;
    BlendFunc blendFunc_ = kBlendPremultiplied;
};

}  // namespace engine
