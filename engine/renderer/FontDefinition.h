// How a TrueType label looks. Script-visible as FontDefinition, TextAlignment
// and VerticalTextAlignment.
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

enum class TextAlignment : int {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class VerticalTextAlignment : int {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

struct FontShadow {
    bool m_shadowEnabled = false;
    // In points; positive y moves the shadow up.
    Size m_shadowOffset;
    float m_shadowBlur = 0;
    // 0..1; an unset opacity (0) counts as opaque.
    float m_shadowOpacity = 0;
};

struct FontStroke {
    bool m_strokeEnabled = false;
    Color3B m_strokeColor = Color3B::BLACK;
    float m_strokeSize = 0;
};

struct FontDefinition {
    // A font file found through the file utilities; anything else falls back to
    // the system's sans-serif face.
    std::string m_fontName;
    int m_fontSize = 12;
    TextAlignment m_alignment = TextAlignment::CENTER;
    VerticalTextAlignment m_vertAlignment = VerticalTextAlignment::TOP;
    // Zero: as large as the text. A zero height with a width wraps to the width.
    Size m_dimensions;
    Color3B m_fontFillColor = Color3B::WHITE;
    FontShadow m_shadow;
    FontStroke m_stroke;
};

}  // namespace engine
