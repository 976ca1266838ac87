// The outline of the node's content rectangle in one colour; the inside is left
// empty. Main thread only.
#pragma once

#include "engine/base/Color.h"
#include "engine/nodes/Node.h"

class CZRectangleNode : public engine::Node {
public:
    // Autoreleased; null when the initialiser fails.
    static CZRectangleNode* create();
    static CZRectangleNode* create(const engine::Color4B& color);
    static CZRectangleNode* create(const engine::Color4B& color, float width, float height);
    ~CZRectangleNode() override;

    bool init() override;
    void draw() override;
    virtual bool initWithColor(const engine::Color4B& color, float width, float height);
    virtual bool initWithColor(const engine::Color4B& color);
    virtual void setColor(const engine::Color3B& color);
    virtual void setOpacity(uint8_t opacity);

    const engine::Color4B& getColor() const { return m_color; }

protected:
    CZRectangleNode() = default;

    engine::Color4B m_color{0, 0, 0, 0};
};
