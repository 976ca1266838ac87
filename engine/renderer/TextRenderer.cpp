/*
 * Turns a string into an image in stages. The font name is resolved to a file and its cached
 * FreeType face, the text is decoded and laid out into lines, and the glyphs are drawn into a
 * single coverage mask. Shadow and stroke are derived from that mask, and the layers are blended
 * into one RGBA buffer. Faces are shared between calls and carry the current pixel size, so
 * renderText() sets the size before anything is measured or drawn.
 */
#include "engine/renderer/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr const char* kFallbackFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};

struct Face {
    Data bytes;  // FreeType reads the face from this memory for as long as it lives
    FT_Face face = nullptr;
};

// Initialised once, on first use. A failure is remembered as null and not retried, and loadFace()
// then returns null for files not already cached.
FT_Library library() {
    static FT_Library shared = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) made = nullptr;
        return made;
    }();
    return shared;
}

std::map<std::string, std::unique_ptr<Face>>& faces() {
    static std::map<std::string, std::unique_ptr<Face>> cache;
    return cache;
}

// Only successful loads enter the cache, so a file that is missing or unreadable is tried again on
// the next call. The returned face belongs to the cache and is valid until purgeCachedFaces().
FT_Face loadFace(const std::string& path) {
    auto& cache = faces();
    auto found = cache.find(path);
    if (found != cache.end()) return found->second->face;
    if (!library()) return nullptr;
    auto face = std::make_unique<Face>();
    face->bytes = FileUtils::getInstance()->getFileData(path, "rb");
    if (face->bytes.isNull() ||
        FT_New_Memory_Face(library(), face->bytes.bytes(), static_cast<FT_Long>(face->bytes.size()),
                           0, &face->face) != 0) {
        return nullptr;
    }
    // Read out before the move, which leaves the local pointer empty.
    FT_Face made = face->face;
    cache[path] = std::move(face);
    return made;
}

std::vector<uint32_t> codesOf(const std::string& text) {
    const std::u32string characters = decodeUtf8(text);
    return std::vector<uint32_t>(characters.begin(), characters.end());
}

// Bitmap fonts give one bit a pixel, outlines one byte; a negative pitch means
// the rows are stored bottom first. Other modes (colour glyphs) show nothing.
uint8_t coverageAt(const FT_Bitmap& bitmap, unsigned int row, unsigned int col) {
    const unsigned int stride = static_cast<unsigned int>(std::abs(bitmap.pitch));
    const unsigned char* line =
        bitmap.buffer +
        static_cast<std::size_t>(bitmap.pitch < 0 ? bitmap.rows - 1 - row : row) * stride;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return line[col];
    // One bit per pixel, leftmost pixel in the highest bit: column 10 is in byte 1, shifted right
    // by 7 - 2 = 5.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return (line[col / 8] >> (7 - col % 8)) & 1 ? 255 : 0;
    return 0;
}

struct Line {
    std::vector<uint32_t> codes;
    int width = 0;
};

// Advances are in 1/64 pixel, so 640 becomes 10. A character that fails to load counts as 0 wide,
// matching the drawing loop, which skips it without moving on. The result depends on the pixel
// size currently set on the face.
int advanceOf(FT_Face face, uint32_t code) {
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) return 0;
    return static_cast<int>(face->glyph->advance.x >> 6);
}

int widthOf(FT_Face face, const std::vector<uint32_t>& codes) {
    int width = 0;
    for (uint32_t code : codes) width += advanceOf(face, code);
    return width;
}

// Words stay whole unless a single word is wider than the line.
std::vector<Line> layout(FT_Face face, const std::vector<uint32_t>& codes, int maxWidth) {
    // Starts with one line so that lines.back() is always valid; even empty text yields one line.
    std::vector<Line> lines(1);
    std::vector<uint32_t> word;
    auto flushWord = [&]() {
        if (word.empty()) return;
        Line& line = lines.back();
        int wordWidth = widthOf(face, word);
        // With a limit of 50, a line "aaa " of 30 + 5 and a next word of 30 make 65, so the word
        // wraps. The trailing space is removed first, leaving a width of 30, so that it does not
        // shift centred or right-aligned text. A limit of 0 or less turns wrapping off.
        if (maxWidth > 0 && !line.codes.empty() && line.width + wordWidth > maxWidth) {
            while (!line.codes.empty() && line.codes.back() == ' ') {
                line.width -= advanceOf(face, ' ');
                line.codes.pop_back();
            }
            lines.emplace_back();
        }
        // Fetched again, because emplace_back() may have moved the lines and left the earlier
        // reference dangling.
        Line& target = lines.back();
        target.codes.insert(target.codes.end(), word.begin(), word.end());
        target.width += wordWidth;
        word.clear();
    };
    for (uint32_t code : codes) {
        if (code == '\n') {
            flushWord();
            lines.emplace_back();
        } else if (code == ' ') {
            // The pending word is placed first, so the space lands on whichever line that word
            // ended up on.
            flushWord();
            lines.back().codes.push_back(' ');
            lines.back().width += advanceOf(face, ' ');
        } else {
            word.push_back(code);
        }
    }
    // The last word has no separator after it to trigger this.
    flushWord();
    return lines;
}

// Coverage 0..255, width × height, rows top first.
struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
    // Outside the mask coverage is 0, which lets the shifted, grown and blurred reads below run
    // past the edges without checks of their own.
    uint8_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return alpha[static_cast<std::size_t>(y) * width + x];
    }
};

// Source-over blending on premultiplied pixels: with a = 0.5, a colour component of 200 over a
// stored 100 gives 100 + 50 = 150. The mask is shifted right by dx and down by dy, and rgba must
// have the mask's dimensions.
void compositeOver(std::vector<unsigned char>& rgba, const Mask& mask, int dx, int dy,
                   const Color3B& color, float opacity) {
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            float a = mask.at(x - dx, y - dy) / 255.f * opacity;
            if (a <= 0) continue;
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * mask.width + x) * 4];
            const float src[4] = {color.r * a, color.g * a, color.b * a, 255 * a};
            for (int c = 0; c < 4; ++c) p[c] = static_cast<unsigned char>(src[c] + p[c] * (1 - a));
        }
    }
}

// Each pixel takes the strongest coverage within a disc, which thickens the glyphs evenly in all
// directions. At radius 1 the diagonal neighbours are left out, since 1 + 1 > 1. Results go to a
// copy, because growing in place would feed new pixels back into the search.
Mask dilate(const Mask& mask, int radius) {
    Mask out = mask;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            uint8_t best = 0;
            for (int oy = -radius; oy <= radius; ++oy) {
                for (int ox = -radius; ox <= radius; ++ox) {
                    if (ox * ox + oy * oy > radius * radius) continue;
                    best = std::max(best, mask.at(x + ox, y + oy));
                }
            }
            out.alpha[static_cast<std::size_t>(y) * mask.width + x] = best;
        }
    }
    return out;
}

// Plain average over a square of side 2 × radius + 1. Pixels outside the mask count as 0, so edges
// fade: at radius 1 a lone 255 becomes 255 / 9 = 28.
Mask boxBlur(const Mask& mask, int radius) {
    if (radius <= 0) return mask;
    Mask out = mask;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            int sum = 0, count = 0;
            for (int oy = -radius; oy <= radius; ++oy) {
                for (int ox = -radius; ox <= radius; ++ox) {
                    sum += mask.at(x + ox, y + oy);
                    ++count;
                }
            }
            out.alpha[static_cast<std::size_t>(y) * mask.width + x] =
                static_cast<uint8_t>(sum / count);
        }
    }
    return out;
}

}  // namespace

std::string TextRenderer::systemFontFile() {
    // Looked up once per process; the answer, even an empty one, outlives purgeCachedFaces(),
    // after which the file is simply loaded again.
    static const std::string found = [] {
        std::string file;
        if (FcConfig* config = FcInitLoadConfigAndFonts()) {
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
                FcChar8* path = nullptr;
                if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
                    // Copied now, since the path points into the match that is destroyed next.
                    file = reinterpret_cast<const char*>(path);
                }
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
            FcConfigDestroy(config);
        }
        // Fontconfig's choice counts only if FreeType can open it; otherwise the known files are
        // tried in order.
        if (!file.empty() && loadFace(file)) return file;
        for (const char* fallback : kFallbackFonts) {
            if (FileUtils::getInstance()->isFileExist(fallback)) return std::string(fallback);
        }
        return std::string();
    }();
    return found;
}

std::string TextRenderer::resolveFontFile(const std::string& fontName) {
    FileUtils* files = FileUtils::getInstance();
    if (!fontName.empty()) {
        std::string path = files->fullPathForFilename(fontName);
        // A named font that is missing or that FreeType cannot open falls through to the system
        // font.
        if (files->isFileExist(path) && loadFace(path)) return path;
    }
    return systemFontFile();
}

void TextRenderer::purgeCachedFaces() {
    // Faces are closed before the map is cleared, because clearing frees the memory they read
    // from.
    for (auto& entry : faces()) FT_Done_Face(entry.second->face);
    faces().clear();
}

bool TextRenderer::renderText(const std::string& text, const FontDefinition& definition,
                              Image* out) {
    if (!out) return false;
    std::string path = resolveFontFile(definition.m_fontName);
    FT_Face face = path.empty() ? nullptr : loadFace(path);
    if (!face) {
        logWarning("TextRenderer: no usable font for \"%s\"", definition.m_fontName.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, definition.m_fontSize)));
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);

    const bool stroke = definition.m_stroke.m_strokeEnabled && definition.m_stroke.m_strokeSize > 0;
    const int strokeRadius =
        stroke ? static_cast<int>(std::ceil(definition.m_stroke.m_strokeSize)) : 0;
    const FontShadow& shadow = definition.m_shadow;
    const int shadowX = shadow.m_shadowEnabled ? static_cast<int>(shadow.m_shadowOffset.width) : 0;
    // The offset's height points up while mask rows run down, so the sign flips: a height of -3
    // moves the shadow 3 rows down.
    const int shadowY =
        shadow.m_shadowEnabled ? -static_cast<int>(shadow.m_shadowOffset.height) : 0;
    const int blur = shadow.m_shadowEnabled ? static_cast<int>(std::ceil(shadow.m_shadowBlur)) : 0;
    // Room around the text for the stroke and the shadow.
    const int padLeft = strokeRadius + std::max(0, -shadowX) + blur;
    const int padRight = strokeRadius + std::max(0, shadowX) + blur;
    const int padTop = strokeRadius + std::max(0, -shadowY) + blur;
    const int padBottom = strokeRadius + std::max(0, shadowY) + blur;

    const int wrapWidth = static_cast<int>(definition.m_dimensions.width);
    std::vector<Line> lines = layout(face, codesOf(text), wrapWidth);
    int textWidth = 0;
    for (const Line& line : lines) textWidth = std::max(textWidth, line.width);
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    // Reached for empty text, but also for text of newlines only or of characters that all have no
    // advance.
    if (textWidth == 0) {
        const unsigned char clear[4] = {0, 0, 0, 0};
        return out->initWithRawData(clear, 1, 1, true);
    }

    // A dimension given in the definition fixes the box on that axis; otherwise the box fits the
    // text plus its padding.
    int boxWidth = definition.m_dimensions.width > 0 ? wrapWidth : textWidth + padLeft + padRight;
    int boxHeight = definition.m_dimensions.height > 0
                        ? static_cast<int>(definition.m_dimensions.height)
                        : textHeight + padTop + padBottom;
    Mask mask;
    mask.width = boxWidth;
    mask.height = boxHeight;
    mask.alpha.assign(static_cast<std::size_t>(boxWidth) * boxHeight, 0);

    int top = padTop;
    if (definition.m_dimensions.height > 0) {
        if (definition.m_vertAlignment == VerticalTextAlignment::CENTER) {
            top = (boxHeight - textHeight) / 2;
        } else if (definition.m_vertAlignment == VerticalTextAlignment::BOTTOM) {
            top = boxHeight - textHeight - padBottom;
        }
    }
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Line& line = lines[index];
        int x = padLeft;
        int innerWidth = boxWidth - padLeft - padRight;
        if (definition.m_alignment == TextAlignment::CENTER) {
            // A line wider than the inner width gets a negative offset, so it overhangs both sides
            // equally and is clipped below: 50 inside and 60 of text start 5 pixels further left.
            x = padLeft + (innerWidth - line.width) / 2;
        } else if (definition.m_alignment == TextAlignment::RIGHT) {
            x = padLeft + innerWidth - line.width;
        }
        int baseline = top + static_cast<int>(index) * lineHeight + ascender;
        for (uint32_t code : line.codes) {
            if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
            FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (unsigned int row = 0; row < bitmap.rows; ++row) {
                for (unsigned int col = 0; col < bitmap.width; ++col) {
                    int px = x + glyph->bitmap_left + static_cast<int>(col);
                    int py = baseline - glyph->bitmap_top + static_cast<int>(row);
                    if (px < 0 || py < 0 || px >= boxWidth || py >= boxHeight) continue;
                    uint8_t value = coverageAt(bitmap, row, col);
                    uint8_t& slot = mask.alpha[static_cast<std::size_t>(py) * boxWidth + px];
                    // Neighbouring glyphs can overlap, so the stronger coverage wins; a plain
                    // store would let a glyph's empty corner erase the one before it.
                    slot = std::max(slot, value);
                }
            }
            x += static_cast<int>(glyph->advance.x >> 6);
        }
    }

    std::vector<unsigned char> rgba(static_cast<std::size_t>(boxWidth) * boxHeight * 4, 0);
    // The shadow is cast from the stroked shape when there is a stroke, so it follows the outer
    // edge.
    Mask outline = stroke ? dilate(mask, strokeRadius) : mask;
    if (shadow.m_shadowEnabled) {
        // An opacity of zero or less is treated as fully opaque; values above 1 are capped.
        float opacity = shadow.m_shadowOpacity > 0 ? std::min(1.f, shadow.m_shadowOpacity) : 1.f;
        compositeOver(rgba, boxBlur(outline, blur), shadowX, shadowY, Color3B::BLACK, opacity);
    }
    if (stroke) compositeOver(rgba, outline, 0, 0, definition.m_stroke.m_strokeColor, 1);
    compositeOver(rgba, mask, 0, 0, definition.m_fontFillColor, 1);
    return out->initWithRawData(rgba.data(), boxWidth, boxHeight, true);
}

}  // namespace engine
