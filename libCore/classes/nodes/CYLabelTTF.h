// The engine's TrueType label with an optional underline: a line along the
// label's bottom edge, drawn every frame in the label's colour and opacity.
// Main thread only.
#pragma once

#include <string>

#include "engine/nodes/LabelTTF.h"

// Settings a script fills for initWithStringAndCyTextDefinition and setCyTextDefinition.
struct cyFontDefinition {
    bool m_underline = false;
};

class CYLabelTTF : public engine::LabelTTF {
public:
    // All autoreleased; null (the half-built label destroyed) when the
    // initialiser fails. Without dimensions the text box fits the text,
    // centred horizontally and at the top.
    static CYLabelTTF* create();
    // A new label with the other's text, font settings, colour, opacity and underline.
    static CYLabelTTF* create(const CYLabelTTF& label);
    static CYLabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    static CYLabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                              const engine::Size& dimensions, engine::TextAlignment hAlignment);
    static CYLabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                              const engine::Size& dimensions, engine::TextAlignment hAlignment,
                              engine::VerticalTextAlignment vAlignment);
    static CYLabelTTF* createWithFontDefinition(const std::string& text,
                                                const engine::FontDefinition& definition);
    // Not initialised: initWithStringAndCyTextDefinition() or another initialiser
    // comes next. For scripts, which make labels with new.
    CYLabelTTF() = default;
    ~CYLabelTTF() override;
    const char* getScriptTypeName() const override { return "CYLabelTTF"; }

    // The definitions apply without rendering; setting the text renders.
    bool initWithStringAndCyTextDefinition(const std::string& text,
                                           const engine::FontDefinition& fontDefinition,
                                           const cyFontDefinition* cyDefinition);
    // Each renders the texture again when update is set and the underline changed.
    void enableUnderline(bool update = true);
    void disableUnderline(bool update = true);
    // A definition without the underline leaves it as it is. Null is ignored.
    void setCyTextDefinition(const cyFontDefinition* cyDefinition);
    void _updateWithCyTextDefinition(const cyFontDefinition* cyDefinition, bool update);

    void draw() override;

    bool m_underlineEnabled = false;
};
