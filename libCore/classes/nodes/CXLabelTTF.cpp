/*
 * Pairs a label with an outline drawn into a render texture. createLabel() comes first, then
 * initWithCxTextDefinition() stores the settings, adds the label and draws the stroke. Drawing
 * borrows the label itself: createStroke() moves and recolours it for each copy, then restores it.
 * The node holds its own references to label and texture besides those it has as their parent.
 */
#include "nodes/CXLabelTTF.h"

#include <algorithm>
#include <cmath>

#include "engine/nodes/RenderTexture.h"
#include "engine/renderer/Texture2D.h"
#include "nodes/CYLabelTTF.h"

using engine::Point;

CXLabelTTF* CXLabelTTF::create() {
    auto* node = new CXLabelTTF();
    if (!node->init()) {
        // Gives back the reference that new created, as autorelease() has not taken it over yet.
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

CXLabelTTF::~CXLabelTTF() {
    removeStrokeTexture();
    if (m_label) {
        // The label may never have been added as a child, so the parent is checked first.
        if (m_label->getParent() == this) removeChild(m_label, true);
        m_label->release();
        m_label = nullptr;
    }
}

CYLabelTTF* CXLabelTTF::createLabel() {
    engine::assignRetained(m_label, CYLabelTTF::create());
    return m_label;
}

void CXLabelTTF::setCxTextDefinition(const cxFontDefinition* definition) {
    if (definition) m_strokeSettings = definition->m_stroke;
}

bool CXLabelTTF::initWithCxTextDefinition(const cxFontDefinition* definition) {
    setCxTextDefinition(definition);
    // The check keeps a repeated call from adding the same label twice.
    if (m_label && m_label->getParent() != this) addChild(m_label, kLabelZOrder);
    if (m_strokeSettings.m_strokeEnabled) createStroke();
    return true;
}

void CXLabelTTF::removeStrokeTexture() {
    if (!m_strokeTexture) return;
    if (m_strokeTexture->getParent() == this) removeChild(m_strokeTexture, true);
    m_strokeTexture->release();
    m_strokeTexture = nullptr;
}

void CXLabelTTF::createStroke() {
    if (!m_label || !m_label->getTexture() || !m_strokeSettings.m_strokeEnabled) return;
    const float a = m_strokeSettings.m_strokeSize;
    const engine::Size size = m_label->getTexture()->getContentSize();
    // Room for the displacement on both sides, within the bounds: a 100 × 20 label with a = 2
    // needs 104 × 24 and gets 104 × 32.
    const float width = std::clamp(size.width + 2 * a, kMinStrokeWidth, kMaxStrokeWidth);
    const float height = std::clamp(size.height + 2 * a, kMinStrokeHeight, kMaxStrokeHeight);

    // The old outline goes first, so if no texture can be made the node is left without one.
    removeStrokeTexture();
    engine::RenderTexture* texture =
        engine::RenderTexture::create(static_cast<int>(width), static_cast<int>(height));
    if (!texture) return;
    engine::assignRetained(m_strokeTexture, texture);

    const Point position = m_label->getPosition();
    const engine::Color3B color = m_label->getColor();
    const engine::BlendFunc blend = m_label->getBlendFunc();
    const Point anchor = m_label->getAnchorPoint();
    m_label->setColor(m_strokeSettings.m_strokeColor);

    // The label's bottom-left corner sits a from the texture's, so that the copies
    // displaced by a in every direction stay inside it whatever the anchor.
    const float bx = size.width * anchor.x + a;
    const float by = size.height * anchor.y + a;
    m_strokeTexture->beginWithClear(0, 0, 0, 0);
    // Steps of 15 degrees give 360 / 15 = 24 copies. With the anchor in the middle, a width of 100
    // and a = 2, bx is 52 and x runs from 50 to 54, which keeps the copies between 0 and 104.
    for (int degrees = 0; degrees < 360; degrees += 15) {
        const float r = static_cast<float>(degrees) * 0.017453292f;
        m_label->setPosition(Point(static_cast<float>(bx + a * std::sin(static_cast<double>(r))),
                                   static_cast<float>(by + a * std::cos(static_cast<double>(r)))));
        m_label->visit();
    }
    m_strokeTexture->end();

    // The label was only borrowed for drawing; without this it would stay at the last copy's place
    // in the stroke colour.
    m_label->setPosition(position);
    m_label->setColor(color);
    m_label->setBlendFunc(blend);
    // The render texture shows centred on its position: its bottom-left corner
    // goes to where the label's copy without displacement would be.
    m_strokeTexture->setPosition(Point(position.x - size.width * anchor.x - a + width / 2,
                                       position.y - size.height * anchor.y - a + height / 2));
    addChild(m_strokeTexture, kStrokeZOrder);
}

void CXLabelTTF::update() {
    // Runs even with the stroke disabled, so switching it off and updating takes the old outline
    // away.
    removeStrokeTexture();
    if (m_strokeSettings.m_strokeEnabled) createStroke();
}
