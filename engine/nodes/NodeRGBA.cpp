/*
 * Keeps two versions of colour and opacity: the one set on the node and the displayed one, scaled
 * by what the parent passes down. A setter stores the real value and recomputes the displayed one
 * through the virtual updateDisplayed methods, which recurse into direct children while cascading
 * is on. A child that is not a NodeRGBA ends the recursion on its branch.
 */
#include "engine/nodes/NodeRGBA.h"

namespace engine {
namespace {

// Treats 255 as one, so white or full opacity leaves the other factor unchanged. The product is an
// int of at most 65025 and the division rounds down: 200 and 100 give 20000 / 255 = 78.
uint8_t multiply(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(a * b / 255);
}

}  // namespace

NodeRGBA* NodeRGBA::create() {
    NodeRGBA* node = new NodeRGBA();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool NodeRGBA::init() {
    return Node::init();
}

void NodeRGBA::addChild(Node* child, int zOrder, int tag) {
    Node::addChild(child, zOrder, tag);
    auto* rgba = dynamic_cast<NodeRGBA*>(child);
    // The parent check skips a child that the base call did not attach here.
    if (!rgba || rgba->getParent() != this) return;
    if (cascadeColor_) rgba->updateDisplayedColor(displayedColor_);
    if (cascadeOpacity_) rgba->updateDisplayedOpacity(displayedOpacity_);
}

Color3B NodeRGBA::inheritedColor() const {
    auto* parent = dynamic_cast<NodeRGBA*>(getParent());
    return parent && parent->cascadeColor_ ? parent->displayedColor_ : Color3B::WHITE;
}

uint8_t NodeRGBA::inheritedOpacity() const {
    auto* parent = dynamic_cast<NodeRGBA*>(getParent());
    return parent && parent->cascadeOpacity_ ? parent->displayedOpacity_ : 255;
}

void NodeRGBA::setColor(const Color3B& color) {
    realColor_ = color;
    updateDisplayedColor(inheritedColor());
}

void NodeRGBA::setOpacity(uint8_t opacity) {
    realOpacity_ = opacity;
    updateDisplayedOpacity(inheritedOpacity());
}

void NodeRGBA::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_ =
        Color3B(multiply(realColor_.r, parentColor.r), multiply(realColor_.g, parentColor.g),
                multiply(realColor_.b, parentColor.b));
    if (!cascadeColor_) return;
    for (Node* child : getChildren()) {
        if (auto* rgba = dynamic_cast<NodeRGBA*>(child))
            rgba->updateDisplayedColor(displayedColor_);
    }
}

void NodeRGBA::updateDisplayedOpacity(uint8_t parentOpacity) {
    displayedOpacity_ = multiply(realOpacity_, parentOpacity);
    if (!cascadeOpacity_) return;
    for (Node* child : getChildren()) {
        if (auto* rgba = dynamic_cast<NodeRGBA*>(child))
            rgba->updateDisplayedOpacity(displayedOpacity_);
    }
}

void NodeRGBA::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    // Children either take this node's colour or go back to their own.
    Color3B passed = enabled ? displayedColor_ : Color3B::WHITE;
    for (Node* child : getChildren()) {
        if (auto* rgba = dynamic_cast<NodeRGBA*>(child)) rgba->updateDisplayedColor(passed);
    }
}

void NodeRGBA::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    // Passing 255 when switching off undoes earlier scaling, since each child recomputes from its
    // own real opacity.
    uint8_t passed = enabled ? displayedOpacity_ : 255;
    for (Node* child : getChildren()) {
        if (auto* rgba = dynamic_cast<NodeRGBA*>(child)) rgba->updateDisplayedOpacity(passed);
    }
}

}  // namespace engine
