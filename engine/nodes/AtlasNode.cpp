/*
 * Builds an atlas over one texture and draws its leading quads under a single uniform colour.
 * Creation goes from file to texture to atlas, then picks the blend function, the opacity flag and
 * the shader; draw() reads all of these again on each call. It draws nothing until it has an
 * atlas, a program and a count above zero.
 */
#include "engine/nodes/AtlasNode.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

AtlasNode* AtlasNode::create(const std::string& tileFile, unsigned int itemWidth,
                             unsigned int itemHeight, unsigned int itemsToRender) {
    auto* node = new AtlasNode();
    if (!node->initWithTileFile(tileFile, itemWidth, itemHeight, itemsToRender)) {
        // Drops the only reference, which destroys the half-made node.
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

AtlasNode::~AtlasNode() {
    if (atlas_) atlas_->release();
    if (program_) program_->release();
}

bool AtlasNode::initWithTileFile(const std::string& tileFile, unsigned int itemWidth,
                                 unsigned int itemHeight, unsigned int itemsToRender) {
    Texture2D* texture =
        tileFile.empty() ? nullptr : TextureCache::getInstance()->addImage(tileFile);
    return texture && initWithTexture(texture, itemWidth, itemHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                                unsigned int itemsToRender) {
    if (!texture || !NodeRGBA::init()) return false;
    // A refused atlas leaves the node as it was.
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, itemsToRender);
    if (!atlas) return false;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    setTextureAtlas(atlas);
    quadsToDraw_ = itemsToRender;
    // Blend function and opacity flag must agree: premultiplied texels need a tint that is
    // multiplied by alpha too.
    bool premultiplied = texture->hasPremultipliedAlpha();
    blendFunc_ = premultiplied ? kBlendPremultiplied : kBlendStraightAlpha;
    setOpacityModifyRGB(premultiplied);
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShaderPositionTextureUColor));
    return true;
}

void AtlasNode::setTextureAtlas(TextureAtlas* atlas) {
    assignRetained(atlas_, atlas);
}

Texture2D* AtlasNode::getTexture() const {
    return atlas_ ? atlas_->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    // Blend function and opacity flag stay as they were, so a texture with the other kind of alpha
    // needs them set as well.
    if (atlas_ && texture) atlas_->setTexture(texture);
}

void AtlasNode::setShaderProgram(GLProgram* program) {
    assignRetained(program_, program);
}

void AtlasNode::draw() {
    if (!atlas_ || !program_ || quadsToDraw_ == 0) return;
    // Uniforms are written to the program in use, so it is bound first.
    program_->use();
    program_->setUniformsForBuiltins();
    const Color3B& color = getDisplayedColor();
    float alpha = getDisplayedOpacity() / 255.f;
    // White at opacity 128 gives alpha 0.502: the uniform is (0.502, 0.502, 0.502, 0.502) when
    // premultiplied, (1, 1, 1, 0.502) when not.
    float scale = isOpacityModifyRGB() ? alpha : 1.f;
    program_->setUniformLocationWith4f(program_->getUniformLocationForName(kUniformColor),
                                       color.r / 255.f * scale, color.g / 255.f * scale,
                                       color.b / 255.f * scale, alpha);
    GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    atlas_->drawNumberOfQuads(quadsToDraw_, 0);
}

}  // namespace engine
