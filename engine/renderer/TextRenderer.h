// Renders UTF-8 text through FreeType into premultiplied RGBA pixels: lines
// split at "\n" and wrapped at word boundaries to the definition's width,
// aligned in the box, then shadow, stroke and fill composited in that order.
// Main thread only (faces are cached without a lock).
#pragma once

#include <string>

#include "engine/renderer/FontDefinition.h"
#include "engine/renderer/Image.h"

namespace engine {

class TextRenderer {
public:
    // False (and a log line) when no face can be loaded; an empty text gives a
    // 1 × 1 transparent image, so that a label always has a texture.
    static bool renderText(const std::string& text, const FontDefinition& definition, Image* out);
    // The system's sans-serif font as fontconfig finds it (or a known file);
    // empty when there is none.
    static std::string systemFontFile();
    // The face file actually used for a font name.
    static std::string resolveFontFile(const std::string& fontName);
    // Forgets every loaded face.
    static void purgeCachedFaces();
};

}  // namespace engine
