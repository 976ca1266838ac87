// Text rendered to pixels: where alignment puts the glyphs, wrapping, and the
// shadow and stroke layers around the fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/renderer/Image.h"
#include "engine/renderer/TextRenderer.h"

namespace {

using engine::FontDefinition;
using engine::TextAlignment;
using engine::VerticalTextAlignment;

// The bounding box of pixels with any coverage.
struct Ink {
    // The minima start above any pixel position and the maxima below, so the first match sets all
    // four. With no match they keep these values, which is why the tests assert on `count` before
    // they compare edges.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
};

// Scans the whole image and passes the predicate a pointer to the four bytes of each pixel, red
// first and alpha last. The bounds are inclusive: matches at (3, 5) and (7, 2) give x 3 to 7, y 2
// to 5 and a count of 2.
template <class Predicate>
Ink inkOf(const engine::Image& image, Predicate wanted) {
    Ink ink;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const unsigned char* p = image.pixelAt(x, y);
            if (!wanted(p)) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    }
    return ink;
}

bool anyInk(const unsigned char* p) {
    // Alpha of 64 or less is ignored, so the faint rim of a smoothed glyph does not widen the box.
    return p[3] > 64;
}

struct AlignmentCase {
    TextAlignment horizontal;
    VerticalTextAlignment vertical;
    // False means the opposite half, not "anywhere"; neither flag is read for the centred case.
    bool left, top;  // which half of the 120 × 60 box the glyphs sit in, if any
    bool centredX, centredY;
};

TEST(TextRendererTest, PlacesTheTextInItsBoxAsTheAlignmentsSay) {
    const AlignmentCase cases[] = {
        {TextAlignment::LEFT, VerticalTextAlignment::TOP, true, true, false, false},
        {TextAlignment::RIGHT, VerticalTextAlignment::BOTTOM, false, false, false, false},
        {TextAlignment::CENTER, VerticalTextAlignment::CENTER, false, false, true, true},
    };
    for (const AlignmentCase& c : cases) {
        FontDefinition definition;
        definition.m_fontSize = 16;
        definition.m_dimensions = engine::Size(120, 60);
        definition.m_alignment = c.horizontal;
        definition.m_vertAlignment = c.vertical;
        engine::Image image;
        ASSERT_TRUE(engine::TextRenderer::renderText("ab", definition, &image));
        ASSERT_EQ(image.getWidth(), 120);
        ASSERT_EQ(image.getHeight(), 60);
        Ink ink = inkOf(image, anyInk);
        ASSERT_GT(ink.count, 0);
        // Names the case in the failures below, since the loop runs all cases from the same lines.
        SCOPED_TRACE(::testing::Message() << "alignment " << static_cast<int>(c.horizontal) << ", "
                                          << static_cast<int>(c.vertical));
        if (c.centredX) {
            // Compares the middle of the ink with the middle of the box: ink from x 50 to 69 gives
            // 59.5, within 4 of 60. The slack is for glyph shapes that don't fill their line
            // evenly.
            EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 60, 4);
            EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 30, 5);
        } else {
            // Each pair also rejects text that straddles the middle. Ink from x 50 to 70 with
            // `left` false passes the first check, as 70 < 60 is false, but fails the second, as
            // 50 > 60 is false too.
            EXPECT_EQ(ink.maxX < 60, c.left);
            EXPECT_EQ(ink.minX > 60, !c.left);
            EXPECT_EQ(ink.maxY < 30, c.top);
            EXPECT_EQ(ink.minY > 30, !c.top);
        }
    }
}

TEST(TextRendererTest, WrapsAtWordsToTheWidthAndBreaksAtNewLines) {
    FontDefinition definition;
    definition.m_fontSize = 16;
    engine::Image oneLine, wrapped, broken;
    ASSERT_TRUE(engine::TextRenderer::renderText("one two three", definition, &oneLine));
    // A height of 0 leaves the height open: only the width is fixed, and the image grows with the
    // number of lines.
    definition.m_dimensions = engine::Size(60, 0);
    ASSERT_TRUE(engine::TextRenderer::renderText("one two three", definition, &wrapped));
    EXPECT_EQ(wrapped.getWidth(), 60);
    EXPECT_GE(wrapped.getHeight(), 3 * oneLine.getHeight() - 2) << "one word a line";
    // Without a width limit, the new line in the text is the only cause of a second line.
    definition.m_dimensions = engine::Size();
    ASSERT_TRUE(engine::TextRenderer::renderText("one\ntwo", definition, &broken));
    EXPECT_GE(broken.getHeight(), 2 * oneLine.getHeight() - 2);
    EXPECT_LT(broken.getWidth(), oneLine.getWidth());
}

TEST(TextRendererTest, DrawsShadowAndStrokeAroundTheFill) {
    FontDefinition definition;
    definition.m_fontSize = 24;
    definition.m_fontFillColor = engine::Color3B(0, 255, 0);
    engine::Image plain, decorated;
    ASSERT_TRUE(engine::TextRenderer::renderText("H", definition, &plain));
    definition.m_stroke.m_strokeEnabled = true;
    definition.m_stroke.m_strokeColor = engine::Color3B(255, 0, 0);
    definition.m_stroke.m_strokeSize = 2;
    definition.m_shadow.m_shadowEnabled = true;
    // The offset's y axis points up while image rows count down, so -4 ends up as a larger row
    // number.
    definition.m_shadow.m_shadowOffset = engine::Size(4, -4);  // right and down
    ASSERT_TRUE(engine::TextRenderer::renderText("H", definition, &decorated));
    EXPECT_GT(decorated.getWidth(), plain.getWidth());

    // The three predicates can't match the same pixel: green is above 200 for the fill and below
    // 40 for the others, and red separates stroke from shadow. Blended edge pixels mostly match
    // none of them.
    auto fill = [](const unsigned char* p) { return p[1] > 200 && p[0] < 40 && p[3] > 200; };
    auto stroke = [](const unsigned char* p) { return p[0] > 200 && p[1] < 40 && p[3] > 200; };
    auto shadow = [](const unsigned char* p) {
        return p[3] > 200 && p[0] < 30 && p[1] < 30 && p[2] < 30;
    };
    Ink fillInk = inkOf(decorated, fill);
    Ink strokeInk = inkOf(decorated, stroke);
    Ink shadowInk = inkOf(decorated, shadow);
    // An empty layer would make some comparisons below pass by accident: with no stroke pixels
    // `strokeInk.maxX` is -1, and any shadow lies to the right of that.
    ASSERT_GT(fillInk.count, 0);
    ASSERT_GT(strokeInk.count, 0);
    ASSERT_GT(shadowInk.count, 0);
    EXPECT_LT(strokeInk.minX, fillInk.minX) << "the stroke surrounds the fill";
    EXPECT_GT(strokeInk.maxY, fillInk.maxY);
    EXPECT_GT(shadowInk.maxX, strokeInk.maxX) << "the shadow lies to the right";
    EXPECT_GT(shadowInk.maxY, strokeInk.maxY) << "and below";
}

TEST(TextRendererTest, GivesATransparentPixelForEmptyTextAndFallsBackToASystemFace) {
    FontDefinition definition;
    definition.m_fontName = "font/no-such-font.ttf";
    engine::Image image;
    ASSERT_TRUE(engine::TextRenderer::renderText("", definition, &image));
    EXPECT_EQ(image.getWidth(), 1);
    EXPECT_EQ(image.pixelAt(0, 0)[3], 0);
    // The named file does not exist, so a non-empty result has to be the path of another face.
    EXPECT_FALSE(engine::TextRenderer::resolveFontFile(definition.m_fontName).empty());
    // The byte 0xff can't occur in valid UTF-8. A width above 1 then tells the result from the
    // single pixel of empty text.
    ASSERT_TRUE(
        engine::TextRenderer::renderText("x\xff"
                                         "y",
                                         definition, &image))
        << "a malformed byte is drawn as a replacement, not refused";
    EXPECT_GT(image.getWidth(), 1);
}

// Guards against reading a bitmap font's one-bit rows as bytes (past the end
// of the glyph): the 4 x 4 square of the fixture is hollow inside.
TEST(TextRendererTest, RendersTheOneBitGlyphsOfABitmapFont) {
    FontDefinition definition;
    definition.m_fontName = std::string(QEV_RENDER_FIXTURES) + "/square-4px.bdf";
    definition.m_fontSize = 4;
    // Makes sure the fixture itself is used; had the name fallen back to a system face, the pixel
    // checks would be about the wrong font.
    ASSERT_EQ(engine::TextRenderer::resolveFontFile(definition.m_fontName), definition.m_fontName);
    engine::Image image;
    ASSERT_TRUE(engine::TextRenderer::renderText("A", definition, &image));
    ASSERT_GE(image.getWidth(), 4);
    ASSERT_GE(image.getHeight(), 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The 12 border pixels must be fully opaque and the inner 4, from (1, 1) to (2, 2),
            // fully transparent, with no smoothing between.
            const bool edge = x == 0 || y == 0 || x == 3 || y == 3;
            EXPECT_EQ(image.pixelAt(x, y)[3], edge ? 255 : 0) << x << ", " << y;
        }
    }
}

}  // namespace
