// A node with a colour and an opacity. With cascading on, a node's displayed
// colour and opacity are its own multiplied by its parent's displayed ones, and
// changes pass down to children that have colour too. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/Color.h"
#include "engine/nodes/Node.h"

namespace engine {

class NodeRGBA : public Node {
public:
    static NodeRGBA* create();  // autoreleased, null on failure
    bool init() override;
    const char* getScriptTypeName() const override { return "NodeRGBA"; }

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return realColor_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return realOpacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    // Off by default for both.
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    // Whether the opacity is premultiplied into the colour when drawn.
    virtual void setOpacityModifyRGB(bool modify) { opacityModifyRGB_ = modify; }
    virtual bool isOpacityModifyRGB() const { return opacityModifyRGB_; }

    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);

protected:
    NodeRGBA() = default;
    // The parent's displayed values when it cascades to its children, else white / 255.
    Color3B inheritedColor() const;
    uint8_t inheritedOpacity() const;

private:
    Color3B realColor_ = Color3B::WHITE;
    Color3B displayedColor_ = Color3B::WHITE;
    uint8_t realOpacity_ = 255;
    uint8_t displayedOpacity_ = 255;
    bool cascadeColor_ = false;
    bool cascadeOpacity_ = false;
    bool opacityModifyRGB_ = false;
};

}  // namespace engine
