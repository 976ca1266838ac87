// A TrueType label: a sprite whose texture is its text, rendered through
// FreeType. Every change of text or look renders the texture again (the
// definition setters only when asked to). The texture's content size is the
// rendered box. Main thread only.
#pragma once

#include <string>

#include "engine/nodes/Sprite.h"
#include "engine/renderer/FontDefinition.h"

namespace engine {

class LabelTTF : public Sprite {
public:
    // Autoreleased; null when no font can be loaded.
    static LabelTTF* create();
    // Horizontal alignment centre, vertical top, no dimensions unless given.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextAlignment hAlignment);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextAlignment hAlignment,
                            VerticalTextAlignment vAlignment);
    static LabelTTF* createWithFontDefinition(const std::string& text,
                                              const FontDefinition& definition);
    ~LabelTTF() override;

    bool init() override;
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions, TextAlignment hAlignment,
                        VerticalTextAlignment vAlignment);
    bool initWithStringAndTextDefinition(const std::string& text, const FontDefinition& definition);
    const char* getScriptTypeName() const override { return "LabelTTF"; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return definition_.m_fontName; }
    void setFontSize(float size);
    float getFontSize() const { return static_cast<float>(definition_.m_fontSize); }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return definition_.m_dimensions; }
    void setHorizontalAlignment(TextAlignment alignment);
    TextAlignment getHorizontalAlignment() const { return definition_.m_alignment; }
    void setVerticalAlignment(VerticalTextAlignment alignment);
    VerticalTextAlignment getVerticalAlignment() const { return definition_.m_vertAlignment; }

    void enableShadow(const Size& offset, float opacity, float blur, bool update = true);
    void disableShadow(bool update = true);
    void enableStroke(const Color3B& color, float size, bool update = true);
    void disableStroke(bool update = true);
    void setFontFillColor(const Color3B& color, bool update = true);

    void setTextDefinition(const FontDefinition& definition);
    const FontDefinition& getTextDefinition() const { return definition_; }
    // Takes the definition; renders only when update is set.
    void updateWithTextDefinition(const FontDefinition& definition, bool update);

    // Renders the texture now; false when no font can be loaded.
    bool updateTexture();

protected:
    LabelTTF() = default;

private:
    std::string text_;
    FontDefinition definition_;
    Texture2D* ownTexture_ = nullptr;
};

}  // namespace engine
