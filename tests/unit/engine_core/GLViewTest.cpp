/*
 * Checks how a view fits a design resolution into a pixel frame and converts points between the
 * two. One parameterized test runs a portrait frame through five policies and compares scale,
 * viewport and visible area. The remaining tests cover exact point conversion, a view without a
 * design size, and a design size set before the frame. No director is involved; each test holds
 * its own reference to its view.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/GLView.h"

using namespace engine;

namespace {

struct PolicyCase {
    const char* name;
    ResolutionPolicy policy;
    // The design size after the policy has been applied; the two fixed policies keep one side of
    // 640 x 960 and recompute the other.
    Size design;
    // Frame pixels for each design unit.
    float scaleX, scaleY;
    // In frame pixels; it may start below zero and reach past the frame when the design is larger
    // than the surface.
    Rect viewPort;
    // In design units, as is the origin below: the part of the design that the frame really shows.
    Size visible;
    Point visibleOrigin;
};

// A 720 x 1280 portrait surface showing a 640 x 960 design.
class GLViewPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(GLViewPolicyTest, FitsTheDesignIntoTheFrame) {
    const PolicyCase& c = GetParam();
    GLView* view = GLView::create();
    view->retain();
    view->setFrameSize(720, 1280);
    view->setDesignResolutionSize(640, 960, c.policy);
    EXPECT_EQ(view->getResolutionPolicy(), c.policy);
    EXPECT_EQ(view->getDesignResolutionSize(), c.design);
    // Scales are compared more tightly than the rectangles, whose expected values are written with
    // three decimals at most.
    EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4);
    EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4);
    const Rect& vp = view->getViewPortRect();
    EXPECT_NEAR(vp.origin.x, c.viewPort.origin.x, 1e-2);
    EXPECT_NEAR(vp.origin.y, c.viewPort.origin.y, 1e-2);
    EXPECT_NEAR(vp.size.width, c.viewPort.size.width, 1e-2);
    EXPECT_NEAR(vp.size.height, c.viewPort.size.height, 1e-2);
    EXPECT_NEAR(view->getVisibleSize().width, c.visible.width, 1e-2);
    EXPECT_NEAR(view->getVisibleSize().height, c.visible.height, 1e-2);
    EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleOrigin.x, 1e-2);
    EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, 1e-2);
    // Screen and GL coordinates convert both ways.
    Point screen(100, 200);
    // The round trip must hold for every policy, so both directions have to apply the same scale,
    // viewport offset and vertical flip.
    Point back = view->convertToUI(view->convertToGL(screen));
    EXPECT_NEAR(back.x, screen.x, 1e-3);
    EXPECT_NEAR(back.y, screen.y, 1e-3);
    view->release();
}

// The side ratios are 720 / 640 = 1.125 and 1280 / 960 = 1.33333. NO_BORDER takes the larger: the
// design is 853.333 pixels wide, sticks out by 66.667 on either side and shows 720 / 1.33333 = 540
// units from x 50. SHOW_ALL takes the smaller and leaves (1280 - 1080) / 2 = 100 pixels above and
// below. FIXED_WIDTH turns 1137.78 into 1138, which makes the viewport 1280.25 high and its origin
// -0.125.
INSTANTIATE_TEST_SUITE_P(Policies, GLViewPolicyTest,
                         ::testing::Values(PolicyCase{"exact_fit",
                                                      ResolutionPolicy::EXACT_FIT,
                                                      {640, 960},
                                                      1.125f,
                                                      1.33333f,
                                                      {0, 0, 720, 1280},
                                                      {640, 960},
                                                      {0, 0}},
                                           PolicyCase{"no_border",
                                                      ResolutionPolicy::NO_BORDER,
                                                      {640, 960},
                                                      1.33333f,
                                                      1.33333f,
                                                      {-66.667f, 0, 853.333f, 1280},
                                                      {540, 960},
                                                      {50, 0}},
                                           PolicyCase{"show_all",
                                                      ResolutionPolicy::SHOW_ALL,
                                                      {640, 960},
                                                      1.125f,
                                                      1.125f,
                                                      {0, 100, 720, 1080},
                                                      {640, 960},
                                                      {0, 0}},
                                           PolicyCase{"fixed_height",
                                                      ResolutionPolicy::FIXED_HEIGHT,
                                                      {540, 960},
                                                      1.33333f,
                                                      1.33333f,
                                                      {0, 0, 720, 1280},
                                                      {540, 960},
                                                      {0, 0}},
                                           PolicyCase{"fixed_width",
                                                      ResolutionPolicy::FIXED_WIDTH,
                                                      {640, 1138},
                                                      1.125f,
                                                      1.125f,
                                                      {0, -0.125f, 720, 1280.25f},
                                                      {640, 1138},
                                                      {0, 0}}),
                         [](const ::testing::TestParamInfo<PolicyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(GLViewTest, ScreenPixelsBecomeDesignPointsFromTheBottomLeft) {
    GLView* view = GLView::create();
    view->retain();
    view->setFrameSize(720, 1280);
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
    // 100 pixel bars above and below the design area.
    EXPECT_EQ(view->convertToGL(Point(0, 100)), Point(0, 960));
    // Screen y grows downwards and design y upwards, so the lower edge at 1280 - 100 = 1180
    // becomes 0. In the centre, (640 - 100) / 1.125 = 480 from the top leaves 960 - 480 = 480.
    EXPECT_EQ(view->convertToGL(Point(720, 1180)), Point(640, 0));
    EXPECT_EQ(view->convertToGL(Point(360, 640)), Point(320, 480));
    view->release();
}

TEST(GLViewTest, WithoutADesignResolutionAPointIsAPixel) {
    GLView* view = GLView::create();
    view->retain();
    view->setFrameSize(480, 800);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(480, 800));
    EXPECT_EQ(view->getVisibleSize(), Size(480, 800));
    // The scale is 1, but y is still flipped: the top row of the screen is 800.
    EXPECT_EQ(view->convertToGL(Point(10, 0)), Point(10, 800));
    view->release();
}

TEST(GLViewTest, AFrameSetLaterAppliesTheDesignAndUnknownIsIgnored) {
    GLView* view = GLView::create();
    view->retain();
    // There is no frame to scale to yet, so the view has to keep this request until setFrameSize.
    // The UNKNOWN call after it must not replace it with 100 x 100.
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
    view->setDesignResolutionSize(100, 100, ResolutionPolicy::UNKNOWN);
    view->setFrameSize(1280, 720);
    // Wider than the design: the width fixes the scale (2), the height follows.
    EXPECT_EQ(view->getDesignResolutionSize(), Size(640, 360));
    EXPECT_FLOAT_EQ(view->getScaleY(), 2);
    view->release();
}

}  // namespace
