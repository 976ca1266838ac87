// Angles, points, rectangles, colours and float comparisons.
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/platform/GLView.h"
#include "engine/nodes/Node.h"
#include "util/CGameUtility.h"
#include "util/CommonFunctions.h"

using engine::Point;
using engine::Rect;
using engine::Size;

// Pins down the conventions of the geometry helpers with small numbers: headings that grow
// clockwise from up, rectangles given by origin and size, colours with alpha in the top byte, and
// float comparisons with a tolerance. Groups of similar inputs are tables of case structs, with
// printers that name the failing input; the rest are single tests. Two tests create engine objects
// and keep an autorelease pool around them. The touch test also lends its view to the shared
// director and takes it back at the end.
struct DegreeCase {
    float in;
    float out;
};

void PrintTo(const DegreeCase& c, std::ostream* out) {
    *out << "Degree360(" << c.in << ")";
}

class Degree360Test : public ::testing::TestWithParam<DegreeCase> {};

TEST_P(Degree360Test, ReducesIntoZeroTo360) {
    EXPECT_FLOAT_EQ(CGameUtility::Degree360(GetParam().in), GetParam().out);
}

// The range includes 0 but not 360, so a full turn gives 0. Negative angles are brought up by
// whole turns: -725 + 3 * 360 = 355.
INSTANTIATE_TEST_SUITE_P(Cases, Degree360Test,
                         ::testing::Values(DegreeCase{-30, 330}, DegreeCase{725, 5},
                                           DegreeCase{360, 0}, DegreeCase{0, 0},
                                           DegreeCase{-360, 0}, DegreeCase{-725, 355},
                                           DegreeCase{359.5f, 359.5f}));

struct HeadingCase {
    Point from;
    Point to;
    float degrees;
};

void PrintTo(const HeadingCase& c, std::ostream* out) {
    *out << "(" << c.from.x << "," << c.from.y << ")->(" << c.to.x << "," << c.to.y << ")";
}

class GetDegreeTest : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(GetDegreeTest, GivesTheHeadingClockwiseFromUp) {
    const HeadingCase& c = GetParam();
    EXPECT_NEAR(CGameUtility::GetDegree(c.from, c.to), c.degrees, 1e-4);
}

// Left is 270, not -90, so headings here are not negative. Two equal points have no direction and
// give 0. The last row starts away from the origin to show that the difference between the points
// counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetDegreeTest,
    ::testing::Values(HeadingCase{{0, 0}, {0, 1}, 0}, HeadingCase{{0, 0}, {1, 0}, 90},
                      HeadingCase{{0, 0}, {0, -1}, 180}, HeadingCase{{0, 0}, {-1, 0}, 270},
                      HeadingCase{{0, 0}, {1, 1}, 45}, HeadingCase{{5, 5}, {5, 5}, 0},
                      HeadingCase{{2, 3}, {2, 10}, 0}));

// The three values fit 90 minus the angle in degrees: angle 0 points right, which is heading 90,
// and a quarter turn anticlockwise points up, which is heading 0.
TEST(GeometryTest, RadianToDegreeTurnsMathAnglesIntoHeadings) {
    EXPECT_FLOAT_EQ(CGameUtility::RadianToDegree(0), 90);
    EXPECT_NEAR(CGameUtility::RadianToDegree(3.14159265f / 2), 0, 1e-4);
    EXPECT_NEAR(CGameUtility::RadianToDegree(-3.14159265f / 2), 180, 1e-4);
}

// The origin stands for "no point", and one nonzero coordinate is enough to be valid. Code that
// asks this cannot use (0, 0) as a real position.
TEST(GeometryTest, PointsAndColours) {
    EXPECT_FALSE(CGameUtility::IsValidPoint(Point(0, 0)));
    EXPECT_TRUE(CGameUtility::IsValidPoint(Point(0, 1)));
    EXPECT_TRUE(CGameUtility::IsValidPoint(Point(-1, 0)));
    EXPECT_TRUE(CGameUtility::isEqualCCC3(engine::Color3B(1, 2, 3), engine::Color3B(1, 2, 3)));
    EXPECT_FALSE(CGameUtility::isEqualCCC3(engine::Color3B(1, 2, 3), engine::Color3B(1, 2, 4)));
}

TEST(GeometryTest, RectanglesMoveAndUnite) {
    Rect r(1, 2, 3, 4);
    // The rectangle is changed in place: 1 + 10 = 11 and 2 - 2 = 0, while the size stays.
    CGameUtility::OffsetRect(r, Point(10, -2));
    EXPECT_FLOAT_EQ(r.origin.x, 11);
    EXPECT_FLOAT_EQ(r.origin.y, 0);
    EXPECT_FLOAT_EQ(r.size.width, 3);

    // Together they reach from -1 to 2 across and from 0 to 6 upwards, hence 3 by 6. Adding up the
    // sizes would give 4 by 7.
    Rect u = CGameUtility::UnionRect(Rect(0, 0, 2, 2), Rect(-1, 1, 2, 5));
    EXPECT_FLOAT_EQ(u.origin.x, -1);
    EXPECT_FLOAT_EQ(u.origin.y, 0);
    EXPECT_FLOAT_EQ(u.size.width, 3);
    EXPECT_FLOAT_EQ(u.size.height, 6);
}

TEST(GeometryTest, GetRectTakesTheNodeAsCentredAndIgnoresScale) {
    engine::AutoreleasePool pool;
    engine::Node* node = engine::Node::create();
    node->setContentSize(Size(40, 20));
    node->setPosition(100, 50);
    // If the scale counted, the width would be 120. The rectangle keeps the content size and
    // starts half of it before the position: 100 - 20 = 80 and 50 - 10 = 40.
    node->setScale(3);
    Rect r = CGameUtility::getRect(node);
    EXPECT_FLOAT_EQ(r.origin.x, 80);
    EXPECT_FLOAT_EQ(r.origin.y, 40);
    EXPECT_FLOAT_EQ(r.size.width, 40);
    EXPECT_FLOAT_EQ(r.size.height, 20);
}

TEST(GeometryTest, GetTouchPointTurnsScreenPixelsIntoDesignPoints) {
    engine::AutoreleasePool pool;
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = engine::GLView::create();
    // The frame is twice the design size on both axes, so pixel (100, 200) lies 50 points from the
    // left and 100 from the top. Design points count upwards from the bottom, which makes y 380.
    view->setFrameSize(640, 960);
    view->setDesignResolutionSize(320, 480, engine::ResolutionPolicy::EXACT_FIT);
    // Has to come before the conversion: the touch holds plain pixels, and GetTouchPoint is given
    // no view to scale them by.
    director->setOpenGLView(view);
    engine::Touch* touch = engine::Touch::create();
    touch->setTouchInfo(1, 100, 200);  // pixels, origin top left
    Point point = CGameUtility::GetTouchPoint(touch);
    EXPECT_FLOAT_EQ(point.x, 50);
    EXPECT_FLOAT_EQ(point.y, 480 - 100);
    // The director outlives this test, so the view is taken out while the pool still exists and
    // later tests do not find it there.
    director->setOpenGLView(nullptr);
}

// Shape does not matter: 2 by 8 and 4 by 4 both cover 16 and count as equal. Then 4 against 16
// gives -1 and 20 against 16 gives 1.
TEST(GeometryTest, CompareSizeComparesAreasWithTheTolerance) {
    EXPECT_EQ(CGameUtility::compareSize(Size(2, 8), Size(4, 4)), 0);
    EXPECT_EQ(CGameUtility::compareSize(Size(2, 2), Size(4, 4)), -1);
    EXPECT_EQ(CGameUtility::compareSize(Size(5, 4), Size(4, 4)), 1);
}

TEST(GeometryTest, BezierAtRunsFromTheFirstToTheLastPointInOneSecond) {
    EXPECT_FLOAT_EQ(CGameUtility::BezierAt(3, 7, -2, 11, 0), 3);
    // The last argument counts milliseconds, not a fraction from 0 to 1, so the curve ends at
    // 1000.
    EXPECT_FLOAT_EQ(CGameUtility::BezierAt(3, 7, -2, 11, 1000), 11);
    // Halfway the weights are 1/8, 3/8, 3/8, 1/8.
    EXPECT_FLOAT_EQ(CGameUtility::BezierAt(8, 16, 0, 8, 500), 1 + 6 + 0 + 1);
}

struct ColorCase {
    unsigned int value;
    int r, g, b, a;
};

void PrintTo(const ColorCase& c, std::ostream* out) {
    *out << std::hex << c.value;
}

class ColorRefTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorRefTest, ReadsAarrggbb) {
    const ColorCase& c = GetParam();
    engine::Color4B color = ccc4Fromcolorref(c.value);
    EXPECT_EQ(color.r, c.r);
    EXPECT_EQ(color.g, c.g);
    EXPECT_EQ(color.b, c.b);
    EXPECT_EQ(color.a, c.a);
}

// The second row has four different bytes and so fixes the order: 0x12 on top is alpha, then come
// red 0x34, green 0x56 and blue 0x78.
INSTANTIATE_TEST_SUITE_P(Cases, ColorRefTest,
                         ::testing::Values(ColorCase{0x80FF0000u, 255, 0, 0, 128},
                                           ColorCase{0x12345678u, 0x34, 0x56, 0x78, 0x12},
                                           ColorCase{0x00000000u, 0, 0, 0, 0},
                                           ColorCase{0xFFFFFFFFu, 255, 255, 255, 255}));

// The sign in compare is that of a against b. In the rows below, equal is true exactly where
// compare is 0, so the two functions have to agree.
struct FloatCase {
    float a, b;
    int compare;
    bool equal;
};

void PrintTo(const FloatCase& c, std::ostream* out) {
    *out << c.a << " vs " << c.b;
}

class FloatCompareTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatCompareTest, UsesATenThousandthTolerance) {
    const FloatCase& c = GetParam();
    EXPECT_EQ(compareFloat(c.a, c.b), c.compare);
    EXPECT_EQ(isEqualFloat(c.a, c.b), c.equal);
}

// 1 and 1.00005 differ by half the tolerance and count as equal; 0 and 0.0002 differ by twice the
// tolerance and do not. No row lies right at 0.0001, where float rounding would decide.
INSTANTIATE_TEST_SUITE_P(Cases, FloatCompareTest,
                         ::testing::Values(FloatCase{1, 1.00005f, 0, true},
                                           FloatCase{1, 2, -1, false}, FloatCase{2, 1, 1, false},
                                           FloatCase{0, 0.0002f, -1, false},
                                           FloatCase{-3, -3, 0, true}));
