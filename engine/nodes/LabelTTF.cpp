/*
 * Turns a text and a font definition into the sprite's texture. The create and init variants all
 * end in initWithStringAndTextDefinition(), which stores both and calls updateTexture(); the
 * setters change a stored value and call it again. Many compare first, because a render makes a
 * whole new texture. If a setter's render fails, the new value stays stored while the old texture
 * is still shown.
 */
#include "engine/nodes/LabelTTF.h"

#include "engine/base/Ref.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/TextRenderer.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

LabelTTF* LabelTTF::create() {
    auto* label = new LabelTTF();
    return autoreleasedIfInitialised(label, label->init());
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize) {
    return create(text, fontName, fontSize, Size(), TextAlignment::CENTER,
                  VerticalTextAlignment::TOP);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextAlignment hAlignment) {
    return create(text, fontName, fontSize, dimensions, hAlignment, VerticalTextAlignment::TOP);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextAlignment hAlignment,
                           VerticalTextAlignment vAlignment) {
    auto* label = new LabelTTF();
    return autoreleasedIfInitialised(
        label, label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment));
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& text,
                                             const FontDefinition& definition) {
    auto* label = new LabelTTF();
    return autoreleasedIfInitialised(label,
                                     label->initWithStringAndTextDefinition(text, definition));
}

LabelTTF::~LabelTTF() {
    // This is the label's own reference, from the texture's creation.
    if (ownTexture_) ownTexture_->release();
}

bool LabelTTF::init() {
    // Even an empty text is rendered, so init() fails when that render does.
    return initWithString("", "", 12, Size(), TextAlignment::CENTER, VerticalTextAlignment::TOP);
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextAlignment hAlignment,
                              VerticalTextAlignment vAlignment) {
    // Shadow, stroke and fill colour keep the defaults of FontDefinition.
    FontDefinition definition;
    definition.m_fontName = fontName;
    // The fraction is dropped: 21.6 is stored as 21.
    definition.m_fontSize = static_cast<int>(fontSize);
    definition.m_dimensions = dimensions;
    definition.m_alignment = hAlignment;
    definition.m_vertAlignment = vAlignment;
    return initWithStringAndTextDefinition(text, definition);
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& text,
                                               const FontDefinition& definition) {
    if (!Sprite::init()) return false;
    // Both must be stored before the render, which reads the members.
    definition_ = definition;
    text_ = text;
    return updateTexture();
}

bool LabelTTF::updateTexture() {
    Image image;
    // Nothing on the sprite has changed yet, so a failure here or below leaves the previous
    // texture in place.
    if (!TextRenderer::renderText(text_, definition_, &image)) return false;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(&image)) {
        texture->release();
        return false;
    }
    // The pixels were rendered, not loaded from a file, so the texture needs this image to be
    // restored from.
    texture->keepImageForReload(image);
    setTexture(texture);
    // The rendered box changes with the text; without this the sprite would go on showing the old
    // rectangle.
    setTextureRect(Rect(Point(), texture->getContentSize()));
    // The old texture is let go only after the sprite has moved to the new one. The creation
    // reference passes to ownTexture_, so there is no extra retain.
    if (ownTexture_) ownTexture_->release();
    ownTexture_ = texture;
    return true;
}

void LabelTTF::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    updateTexture();
}

void LabelTTF::setFontName(const std::string& fontName) {
    if (fontName == definition_.m_fontName) return;
    definition_.m_fontName = fontName;
    updateTexture();
}

void LabelTTF::setFontSize(float size) {
    // Compared after the cast: going from 12.2 to 12.9 renders nothing, as both are 12.
    if (static_cast<int>(size) == definition_.m_fontSize) return;
    definition_.m_fontSize = static_cast<int>(size);
    updateTexture();
}

void LabelTTF::setDimensions(const Size& dimensions) {
    if (dimensions == definition_.m_dimensions) return;
    definition_.m_dimensions = dimensions;
    updateTexture();
}

void LabelTTF::setHorizontalAlignment(TextAlignment alignment) {
    if (alignment == definition_.m_alignment) return;
    definition_.m_alignment = alignment;
    updateTexture();
}

void LabelTTF::setVerticalAlignment(VerticalTextAlignment alignment) {
    if (alignment == definition_.m_vertAlignment) return;
    definition_.m_vertAlignment = alignment;
    updateTexture();
}

// There is no comparison here, so each call with update set renders. To change several settings
// for one render, pass false and call updateTexture() at the end.
void LabelTTF::enableShadow(const Size& offset, float opacity, float blur, bool update) {
    definition_.m_shadow.m_shadowEnabled = true;
    definition_.m_shadow.m_shadowOffset = offset;
    definition_.m_shadow.m_shadowOpacity = opacity;
    definition_.m_shadow.m_shadowBlur = blur;
    if (update) updateTexture();
}

void LabelTTF::disableShadow(bool update) {
    // Returns even when update is set, so a call on a disabled shadow does not render changes that
    // were put off earlier.
    if (!definition_.m_shadow.m_shadowEnabled) return;
    definition_.m_shadow.m_shadowEnabled = false;
    if (update) updateTexture();
}

void LabelTTF::enableStroke(const Color3B& color, float size, bool update) {
    definition_.m_stroke.m_strokeEnabled = true;
    definition_.m_stroke.m_strokeColor = color;
    definition_.m_stroke.m_strokeSize = size;
    if (update) updateTexture();
}

void LabelTTF::disableStroke(bool update) {
    // As with the shadow, nothing is rendered when the stroke is already off.
    if (!definition_.m_stroke.m_strokeEnabled) return;
    definition_.m_stroke.m_strokeEnabled = false;
    if (update) updateTexture();
}

void LabelTTF::setFontFillColor(const Color3B& color, bool update) {
    // An unchanged colour also skips the render, whatever update says.
    if (color == definition_.m_fontFillColor) return;
    definition_.m_fontFillColor = color;
    if (update) updateTexture();
}

void LabelTTF::setTextDefinition(const FontDefinition& definition) {
    updateWithTextDefinition(definition, true);
}

void LabelTTF::updateWithTextDefinition(const FontDefinition& definition, bool update) {
    // Replaces everything, shadow and stroke included. Without update the getters report the new
    // values while the old texture shows until the next render.
    definition_ = definition;
    if (update) updateTexture();
}

}  // namespace engine
