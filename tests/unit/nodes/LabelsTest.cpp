/*
 * Checks text labels on a headless 640 x 960 screen, partly by node state and partly by the pixels
 * drawn. The pixel tests pass a node to show, which makes it part of the running scene, then read
 * the image from renderFrame with coordinates from the bottom left. The stroke tests go through
 * strokedLabel or the same steps by hand: the inner label is created and filled first, because the
 * stroke texture is built from it when the definition is applied. Nodes from the create calls
 * belong to the autorelease pool, so a test retains one only when it must outlive a pool clear or
 * its parent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "NodesTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/nodes/RenderTexture.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/renderer/Texture2D.h"
#include "nodes/CXLabelTTF.h"
#include "nodes/CYLabelTTF.h"

using engine::Color3B;
using engine::Color4B;
using engine::Point;
using engine::Size;
using nodes_test::near;
using nodes_test::pixelAt;

namespace {

// Frames are cleared to this colour, which is why a half-transparent line ends up at half its
// brightness.
const Color4B kBlack(0, 0, 0, 255);

class LabelsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test draws without a GL
    // context.
    void SetUp() override {
        ASSERT_TRUE(nodes_test::useScreen(640, 960)) << "no headless GL context";
    }

    void TearDown() override { nodes_test::endScene(); }

    // Must come before renderFrame in a pixel test, since that draws whatever scene the director
    // has running. The node needs no other parent, because it is added to a new scene.
    void show(engine::Node* node) {
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(node);
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->mainLoop();
    }

    // How many pixels of the row, between x0 and x1, are near the colour.
    static int countInRow(const engine::Image& frame, int y, int x0, int x1,
                          const Color4B& colour) {
        int count = 0;
        // The range is half open, so x1 itself is not read: 100 to 300 covers 200 pixels. A pixel
        // counts when red, green and blue are each within 16; near ignores alpha.
        for (int x = x0; x < x1; ++x) count += near(pixelAt(frame, x, y), colour, 16) ? 1 : 0;
        return count;
    }
};

// A label of a fixed box, anchored at its bottom left at (100, 300): its
// bottom edge is frame row 300.
CYLabelTTF* boxedLabel(const std::string& text, float width, float height) {
    // Text aligned to the top keeps the lowest rows of a tall enough box free of glyphs. With size
    // 24 text in a box 40 high, the rows around 300 can then show the underline alone.
    CYLabelTTF* label =
        CYLabelTTF::create(text, "", 24, Size(width, height), engine::TextAlignment::LEFT,
                           engine::VerticalTextAlignment::TOP);
    label->setAnchorPoint(Point(0, 0));
    label->setPosition(100, 300);
    return label;
}

// The expected value is the colour after blending over the black frame, not the colour given to
// the label.
struct UnderlineCase {
    const char* name;
    Color3B colour;
    uint8_t opacity;
    Color4B expected;
};

TEST_F(LabelsTest, TheUnderlineRunsUnderTheTextInTheLabelsColourAtDrawTime) {
    CYLabelTTF* label = boxedLabel("Hello", 200, 40);
    show(label);
    const int left = 100, right = 300;
    // The bottom rows of the box are below the glyphs: nothing there yet.
    engine::Image frame = nodes_test::renderFrame();
    int bare = 0;
    // The line may fall on either side of the box's edge at 300, so four rows are searched and the
    // fullest one is judged.
    for (int y = 298; y <= 301; ++y)
        bare = std::max(bare, countInRow(frame, y, left, right, Color4B(255, 255, 255, 255)));
    EXPECT_EQ(bare, 0) << "no line without the underline";

    // Enabled once, before the loop. The cases change only colour and opacity afterwards, so a
    // line that kept the colour from this moment would fail the second case.
    label->enableUnderline(true);
    EXPECT_TRUE(label->m_underlineEnabled);
    // In the last case green is 255 * 128 / 255 = 128 over black, and red and blue stay 0.
    const UnderlineCase cases[] = {
        {"white", Color3B(255, 255, 255), 255, Color4B(255, 255, 255, 255)},
        {"red", Color3B(255, 0, 0), 255, Color4B(255, 0, 0, 255)},
        {"green at half opacity", Color3B(0, 255, 0), 128, Color4B(0, 128, 0, 255)},
    };
    for (const UnderlineCase& c : cases) {
        label->setColor(c.colour);
        label->setOpacity(c.opacity);
        frame = nodes_test::renderFrame();
        int best = 0;
        for (int y = 298; y <= 301; ++y)
            best = std::max(best, countInRow(frame, y, left, right, c.expected));
        // At least 180 of the 200 pixels must match in a single row, which leaves some room for
        // the ends of the line.
        EXPECT_GE(best, (right - left) * 9 / 10) << c.name << ": a line across the label's width";
        // Row 296 is four below the box's edge, so a thick line or a second one beneath the first
        // would be found here.
        EXPECT_EQ(countInRow(frame, 296, left, right, c.expected), 0)
            << c.name << ": one line only";
        // The larger of two counts being 0 means both rows are empty. The search starts at column
        // 302, so an end that spills over by a pixel or two is accepted.
        EXPECT_LE(std::max(countInRow(frame, 299, right + 2, right + 40, c.expected),
                           countInRow(frame, 300, right + 2, right + 40, c.expected)),
                  0)
            << c.name << ": not past the label's width";
    }
}

// A text definition can switch the underline on but not off: one without it, or a null one, leaves
// the flag alone. Only disableUnderline clears the flag, and it does so whatever its argument is.
TEST_F(LabelsTest, UnderlineSwitchesAndDefinitions) {
    CYLabelTTF* label = CYLabelTTF::create("Quit", "", 20);
    ASSERT_NE(label, nullptr);
    cyFontDefinition on, off;
    on.m_underline = true;
    label->setCyTextDefinition(&on);
    EXPECT_TRUE(label->m_underlineEnabled);
    label->setCyTextDefinition(&off);
    EXPECT_TRUE(label->m_underlineEnabled) << "a definition without the underline keeps it";
    label->setCyTextDefinition(nullptr);
    EXPECT_TRUE(label->m_underlineEnabled);
    label->disableUnderline(true);
    EXPECT_FALSE(label->m_underlineEnabled);
    label->disableUnderline(false);
    EXPECT_FALSE(label->m_underlineEnabled);

    // Made with new rather than create, so the test owns the reference and gives it up with
    // release at the end. The size comes from the engine's font definition and the underline from
    // the second one.
    CYLabelTTF* fresh = new CYLabelTTF();
    engine::FontDefinition font;
    font.m_fontSize = 30;
    ASSERT_TRUE(fresh->initWithStringAndCyTextDefinition("Title", font, &on));
    EXPECT_TRUE(fresh->m_underlineEnabled);
    EXPECT_EQ(fresh->getString(), "Title");
    EXPECT_EQ(fresh->getFontSize(), 30);
    EXPECT_NE(fresh->getTexture(), nullptr);
    fresh->release();
}

// Covers the defaults of the shorter creators, centred and at the top, and then a copy made from a
// label that was changed after its creation.
TEST_F(LabelsTest, CreatorsAndTheCopy) {
    CYLabelTTF* plain = CYLabelTTF::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->m_underlineEnabled);
    CYLabelTTF* three = CYLabelTTF::create("abc", "", 18);
    EXPECT_EQ(three->getHorizontalAlignment(), engine::TextAlignment::CENTER);
    EXPECT_EQ(three->getVerticalAlignment(), engine::VerticalTextAlignment::TOP);
    CYLabelTTF* five =
        CYLabelTTF::create("abc", "", 18, Size(50, 30), engine::TextAlignment::RIGHT);
    EXPECT_EQ(five->getHorizontalAlignment(), engine::TextAlignment::RIGHT);
    EXPECT_EQ(five->getVerticalAlignment(), engine::VerticalTextAlignment::TOP);
    EXPECT_EQ(five->getDimensions(), Size(50, 30));

    // The argument false does not mean off: the flag is set all the same, as the check on the copy
    // shows.
    five->enableUnderline(false);
    // Unusual values, so that a copy with default colour or opacity cannot pass by chance.
    five->setColor(Color3B(1, 2, 3));
    five->setOpacity(99);
    CYLabelTTF* copy = CYLabelTTF::create(*five);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, five);
    EXPECT_EQ(copy->getString(), "abc");
    EXPECT_EQ(copy->getDimensions(), Size(50, 30));
    EXPECT_TRUE(copy->m_underlineEnabled);
    EXPECT_EQ(copy->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(copy->getOpacity(), 99);
}

// The texture is the label's box plus the stroke on both sides, then held to 32..640 wide and
// 32..960 high. A 100 x 20 box with stroke 2 gives 104 x 24, and the height is raised to 32; 700
// wide gives 704, cut to 640.
struct StrokeSizeCase {
    const char* name;
    float width, height, stroke;
    int expectedWidth, expectedHeight;
};

// Text and box are set before the definition is applied, because the stroke is built from the
// label as it is at that moment. The returned node is not retained.
CXLabelTTF* strokedLabel(const std::string& text, const Size& box, float stroke,
                         const Color3B& colour) {
    CXLabelTTF* node = CXLabelTTF::create();
    CYLabelTTF* label = node->createLabel();
    label->setString(text);
    // An empty Size leaves the label to take its size from its text.
    if (box.width > 0) label->setDimensions(box);
    cxFontDefinition definition;
    definition.m_stroke.m_strokeEnabled = true;
    definition.m_stroke.m_strokeColor = colour;
    definition.m_stroke.m_strokeSize = stroke;
    node->initWithCxTextDefinition(&definition);
    return node;
}

TEST_F(LabelsTest, StrokeTexturesAreTheLabelPlusTheStrokeWithinTheirBounds) {
    const StrokeSizeCase cases[] = {
        {"height raised to the minimum", 100, 20, 2, 104, 32},
        {"width cut to the maximum", 700, 20, 2, 640, 32},
        {"within the bounds", 200, 40, 3, 206, 46},
        {"height cut to the maximum", 100, 1000, 2, 104, 960},
        {"width raised to the minimum", 10, 50, 1, 32, 52},
    };
    for (const StrokeSizeCase& c : cases) {
        CXLabelTTF* node = strokedLabel("x", Size(c.width, c.height), c.stroke, Color3B(255, 0, 0));
        // Confirms that the label's own texture has exactly the box's size, since the expected
        // stroke sizes are worked out from it.
        ASSERT_EQ(node->getLabel()->getTexture()->getContentSize(), Size(c.width, c.height))
            << c.name;
        engine::RenderTexture* stroke = node->getStrokeTexture();
        ASSERT_NE(stroke, nullptr) << c.name;
        EXPECT_EQ(stroke->getSprite()->getTexture()->getPixelsWide(), c.expectedWidth) << c.name;
        EXPECT_EQ(stroke->getSprite()->getTexture()->getPixelsHigh(), c.expectedHeight) << c.name;
        EXPECT_EQ(stroke->getParent(), node) << c.name;
        EXPECT_EQ(stroke->getZOrder(), CXLabelTTF::kStrokeZOrder) << c.name;
        EXPECT_EQ(node->getLabel()->getParent(), node) << c.name;
        EXPECT_EQ(node->getLabel()->getZOrder(), CXLabelTTF::kLabelZOrder) << c.name;
    }
}

// Position, colour and blend function are given values of their own before the stroke is built.
// The stroke colour differs from the label's, so one left behind on the label would show up in the
// checks.
TEST_F(LabelsTest, StrokeLeavesTheLabelsPositionColourAndBlendAsTheyWere) {
    CXLabelTTF* node = CXLabelTTF::create();
    CYLabelTTF* label = node->createLabel();
    label->setString("Keep");
    label->setPosition(5, 7);
    label->setColor(Color3B(10, 20, 30));
    label->setBlendFunc(engine::kBlendStraightAlpha);
    cxFontDefinition definition;
    definition.m_stroke = {true, Color3B(200, 0, 0), 2};
    node->initWithCxTextDefinition(&definition);
    ASSERT_NE(node->getStrokeTexture(), nullptr);
    EXPECT_EQ(label->getPosition(), Point(5, 7));
    EXPECT_EQ(label->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(label->getBlendFunc(), engine::kBlendStraightAlpha);
}

TEST_F(LabelsTest, UpdateReplacesOrRemovesTheStroke) {
    CXLabelTTF* node = strokedLabel("Up", Size(), 2, Color3B(255, 0, 0));
    engine::RenderTexture* first = node->getStrokeTexture();
    ASSERT_NE(first, nullptr);
    // Without this reference the old texture could be freed by update. Reading its parent would
    // then be invalid, and a new texture at the same address would look like the old one.
    first->retain();
    node->update();
    EXPECT_NE(node->getStrokeTexture(), nullptr);
    EXPECT_NE(node->getStrokeTexture(), first) << "taken again";
    EXPECT_EQ(first->getParent(), nullptr) << "the old one left the node";
    EXPECT_EQ(node->getChildrenCount(), 2u);

    engine::RenderTexture* second = node->getStrokeTexture();
    second->retain();
    // A definition as constructed has no stroke, so the update after it removes the texture and
    // builds no other.
    cxFontDefinition off;
    node->setCxTextDefinition(&off);
    node->update();
    EXPECT_EQ(node->getStrokeTexture(), nullptr);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 1u) << "only the label";
    first->release();
    second->release();

    // Without a label nothing is built.
    CXLabelTTF* bare = CXLabelTTF::create();
    cxFontDefinition on;
    on.m_stroke = {true, Color3B(1, 1, 1), 2};
    // Having no label is not a failure: the call still returns true, with no stroke texture and no
    // children.
    EXPECT_TRUE(bare->initWithCxTextDefinition(&on));
    EXPECT_EQ(bare->getStrokeTexture(), nullptr);
    EXPECT_EQ(bare->getChildrenCount(), 0u);
}

TEST_F(LabelsTest, DestroyingTheNodeLetsGoOfItsLabel) {
    CXLabelTTF* node = strokedLabel("Bye", Size(), 2, Color3B(255, 0, 0));
    node->retain();
    // Drops the pool's references, so that the test's own retain is the last one on the node and
    // the release below destroys it.
    engine::AutoreleasePool::current()->clear();
    CYLabelTTF* label = node->getLabel();
    label->retain();
    // Counts the test's reference as well as the two that must go with the node. If it is 3 here,
    // 1 has to remain, which the final release gives back.
    const unsigned int held = label->getReferenceCount();
    node->release();
    EXPECT_EQ(label->getParent(), nullptr);
    EXPECT_EQ(label->getReferenceCount(), held - 2)
        << "neither the child list nor the node holds it";
    label->release();
}

// Grows around the pixels it is given. It starts inside out, with the minimum above the maximum,
// so the first add sets all four edges; until then the edges mean nothing, and count must be
// checked first.
struct Box {
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN, count = 0;
    void add(int x, int y) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        ++count;
    }
};

// Stroke-coloured pixels surround the glyphs, and the label's own colour stays on top.
TEST_F(LabelsTest, TheStrokeSurroundsTheGlyphsUnderTheLabel) {
    // Run for two anchors, because the stroke has to line up with the glyphs wherever the label's
    // anchor places them.
    for (Point anchor : {Point(0.5f, 0.5f), Point(0, 0)}) {
        CXLabelTTF* node = CXLabelTTF::create();
        CYLabelTTF* label = node->createLabel();
        label->setFontSize(48);
        label->setString("HI");
        label->setAnchorPoint(anchor);
        cxFontDefinition definition;
        definition.m_stroke = {true, Color3B(255, 0, 0), 3};
        node->initWithCxTextDefinition(&definition);
        node->setPosition(300, 500);
        show(node);
        engine::Image frame = nodes_test::renderFrame();
        Box white, red;
        // A window of 300 x 200 pixels around the node at (300, 500), large enough to hold the
        // text and its stroke.
        for (int y = 400; y < 600; ++y) {
            for (int x = 150; x < 450; ++x) {
                Color4B p = pixelAt(frame, x, y);
                if (near(p, Color4B(255, 255, 255, 255), 24)) white.add(x, y);
                // Blended edge pixels should count for neither box: a half-and-half (255, 128,
                // 128) is too far from white and has too much green and blue for the stroke.
                if (p.r > 200 && p.g < 40 && p.b < 40) red.add(x, y);
            }
        }
        const std::string name = anchor.x > 0 ? "centred label" : "label at its corner";
        ASSERT_GT(white.count, 100) << name << ": the glyphs show in the label's colour";
        ASSERT_GT(red.count, 100) << name << ": the stroke shows";
        // The stroke reaches about 3 pixels beyond the glyphs on every side.
        EXPECT_NEAR(red.minX, white.minX - 3, 2) << name;
        EXPECT_NEAR(red.maxX, white.maxX + 3, 2) << name;
        EXPECT_NEAR(red.minY, white.minY - 3, 2) << name;
        EXPECT_NEAR(red.maxY, white.maxY + 3, 2) << name;
        // Ending the scene takes the view from the director and drains the pool, so node and label
        // are not to be used after this. SetUp then gives the view back for the second anchor.
        TearDown();
        SetUp();
    }
}

}  // namespace
