/*
 * Builds text labels and draws their underline as a separate line rather than as part of the text
 * texture. Each factory allocates a label, runs one initialiser and hands the result to
 * autoreleasedIfInitialised, which settles ownership in both outcomes. The underline is a single
 * flag that draw() reads on every frame, after the base class has drawn the text.
 */
#include "nodes/CYLabelTTF.h"

#include "engine/base/Ref.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "util/CGameUtility.h"

using engine::Point;

CYLabelTTF* CYLabelTTF::create() {
    auto* label = new CYLabelTTF();
    return engine::autoreleasedIfInitialised(label, label->init());
}

CYLabelTTF* CYLabelTTF::create(const CYLabelTTF& other) {
    auto* label = new CYLabelTTF();
    if (!label->initWithStringAndTextDefinition(other.getString(), other.getTextDefinition())) {
        return engine::autoreleasedIfInitialised(label, false);
    }
    // The text definition does not carry these three, so they are copied by hand. The flag is
    // written directly because the texture needs no new rendering for it: draw() picks it up on
    // the next frame.
    label->m_underlineEnabled = other.m_underlineEnabled;
    label->setColor(other.getColor());
    label->setOpacity(other.getOpacity());
    return engine::autoreleasedIfInitialised(label, true);
}

CYLabelTTF* CYLabelTTF::create(const std::string& text, const std::string& fontName,
                               float fontSize) {
    return create(text, fontName, fontSize, engine::Size(), engine::TextAlignment::CENTER,
                  engine::VerticalTextAlignment::TOP);
}

CYLabelTTF* CYLabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                               const engine::Size& dimensions, engine::TextAlignment hAlignment) {
    return create(text, fontName, fontSize, dimensions, hAlignment,
                  engine::VerticalTextAlignment::TOP);
}

CYLabelTTF* CYLabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                               const engine::Size& dimensions, engine::TextAlignment hAlignment,
                               engine::VerticalTextAlignment vAlignment) {
    auto* label = new CYLabelTTF();
    return engine::autoreleasedIfInitialised(
        label, label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment));
}

CYLabelTTF* CYLabelTTF::createWithFontDefinition(const std::string& text,
                                                 const engine::FontDefinition& definition) {
    auto* label = new CYLabelTTF();
    return engine::autoreleasedIfInitialised(
        label, label->initWithStringAndTextDefinition(text, definition));
}

CYLabelTTF::~CYLabelTTF() = default;

bool CYLabelTTF::initWithStringAndCyTextDefinition(const std::string& text,
                                                   const engine::FontDefinition& fontDefinition,
                                                   const cyFontDefinition* cyDefinition) {
    // Starts from the plain sprite initialiser, so the shader that draws a textured, coloured quad
    // is chosen here.
    if (!Sprite::init()) return false;
    setShaderProgram(
        engine::ShaderCache::getInstance()->programForKey(engine::kShaderPositionTextureColor));
    // A null definition is accepted and leaves the underline off.
    _updateWithCyTextDefinition(cyDefinition, false);
    updateWithTextDefinition(fontDefinition, false);
    // Comes last so that the text is laid out with the font settings applied just above.
    setString(text);
    return true;
}

void CYLabelTTF::enableUnderline(bool update) {
    // Enabling twice returns here, so a repeated call costs no second texture rendering.
    if (m_underlineEnabled) return;
    m_underlineEnabled = true;
    if (update) updateTexture();
}

void CYLabelTTF::disableUnderline(bool update) {
    if (!m_underlineEnabled) return;
    m_underlineEnabled = false;
    if (update) updateTexture();
}

void CYLabelTTF::setCyTextDefinition(const cyFontDefinition* cyDefinition) {
    // Without this check a null would still reach updateTexture() and render the unchanged text
    // again.
    if (cyDefinition) _updateWithCyTextDefinition(cyDefinition, true);
}

void CYLabelTTF::_updateWithCyTextDefinition(const cyFontDefinition* cyDefinition, bool update) {
    if (cyDefinition && cyDefinition->m_underline) enableUnderline(true);
    if (update) updateTexture();
}

void CYLabelTTF::draw() {
    LabelTTF::draw();
    // The text is already on screen at this point, so only the line is skipped.
    if (!m_underlineEnabled) return;
    const engine::Color3B& color = getColor();
    // Local coordinates, with y = 0 at the bottom edge: a label 120 wide gets a line from (0, 0)
    // to (120, 0). The width is read on each draw, so the line follows a change of text.
    CGameUtility::drawLine(Point(0, 0), Point(getContentSize().width, 0),
                           engine::Color4B(color.r, color.g, color.b, getOpacity()));
}
