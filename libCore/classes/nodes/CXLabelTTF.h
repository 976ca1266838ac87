// A CYLabelTTF with an outline: the text drawn 24 times around a circle in the
// stroke colour, once, into a render texture that lies under the label. The
// outline is a snapshot; update() takes it again after the label changed.
// Main thread only.
#pragma once

#include "engine/base/Color.h"
#include "engine/nodes/Node.h"

class CYLabelTTF;
namespace engine {
class RenderTexture;
}

struct cxFontStroke {
    bool m_strokeEnabled = false;
    engine::Color3B m_strokeColor{0, 0, 0};
    float m_strokeSize = 0;
};

struct cxFontDefinition {
    cxFontStroke m_stroke;
};

class CXLabelTTF : public engine::Node {
public:
    static constexpr int kLabelZOrder = 10;
    static constexpr int kStrokeZOrder = 0;
    // Stroke texture bounds, in pixels.
    static constexpr float kMinStrokeWidth = 32, kMaxStrokeWidth = 640;
    static constexpr float kMinStrokeHeight = 32, kMaxStrokeHeight = 960;

    // Autoreleased; null when the node cannot be initialised.
    static CXLabelTTF* create();
    // Not initialised; for scripts, which make nodes with new.
    CXLabelTTF() = default;
    ~CXLabelTTF() override;
    const char* getScriptTypeName() const override { return "CXLabelTTF"; }

    // A new empty label, retained here and not yet a child; replaces the old one.
    CYLabelTTF* createLabel();
    CYLabelTTF* getLabel() const { return m_label; }
    // Copies the stroke settings; null is ignored.
    void setCxTextDefinition(const cxFontDefinition* definition);
    // Settings, the label as a child above the stroke, and the stroke if wanted.
    bool initWithCxTextDefinition(const cxFontDefinition* definition);
    // Nothing without a label, a label texture or the stroke enabled.
    void createStroke();
    using engine::Node::update;
    // Drops the stroke and, if enabled, takes it again.
    void update();

    engine::RenderTexture* getStrokeTexture() const { return m_strokeTexture; }
    const cxFontStroke& getStrokeSettings() const { return m_strokeSettings; }

private:
    void removeStrokeTexture();

    CYLabelTTF* m_label = nullptr;
    engine::RenderTexture* m_strokeTexture = nullptr;
    cxFontStroke m_strokeSettings;
};
