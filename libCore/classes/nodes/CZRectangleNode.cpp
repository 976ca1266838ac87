/*
 * Draws a one-colour outline. The factories and shorter initialisers all end in the three-argument
 * initWithColor(), which stores the colour and makes the size the node's content size. draw()
 * reads both afresh, so a later change of colour, opacity or size needs no rebuild.
 */
#include "nodes/CZRectangleNode.h"

#include "engine/renderer/DrawPrimitives.h"

using engine::Color4B;

namespace {

// Takes a node straight from new: a failed one is deleted and becomes null, a good one goes to the
// autorelease pool.
CZRectangleNode* finish(CZRectangleNode* node, bool ok) {
    if (!ok) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

}  // namespace

CZRectangleNode* CZRectangleNode::create() {
    auto* node = new CZRectangleNode();
    return finish(node, node->init());
}

CZRectangleNode* CZRectangleNode::create(const Color4B& color) {
    auto* node = new CZRectangleNode();
    return finish(node, node->initWithColor(color));
}

CZRectangleNode* CZRectangleNode::create(const Color4B& color, float width, float height) {
    auto* node = new CZRectangleNode();
    return finish(node, node->initWithColor(color, width, height));
}

CZRectangleNode::~CZRectangleNode() = default;

bool CZRectangleNode::init() {
    return initWithColor(Color4B(0, 0, 0, 0), 0, 0);
}

bool CZRectangleNode::initWithColor(const Color4B& color) {
    return initWithColor(color, 0, 0);
}

bool CZRectangleNode::initWithColor(const Color4B& color, float width, float height) {
    if (!Node::init()) return false;
    m_color = color;
    setContentSize(engine::Size(width, height));
    return true;
}

// Alpha stays as it is; only setOpacity() changes it after initialisation.
void CZRectangleNode::setColor(const engine::Color3B& color) {
    m_color.r = color.r;
    m_color.g = color.g;
    m_color.b = color.b;
}

void CZRectangleNode::setOpacity(uint8_t opacity) {
    m_color.a = opacity;
}

void CZRectangleNode::draw() {
    const engine::Size& size = getContentSize();
    engine::DrawPrimitives::setDrawColor4B(m_color.r, m_color.g, m_color.b, m_color.a);
    engine::DrawPrimitives::drawRect(engine::Point(0, 0), engine::Point(size.width, size.height));
}
