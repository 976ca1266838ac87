// The outline helpers drawn into a real headless GL frame.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "util/CGameUtility.h"

using engine::Color4B;
using render_test::pixelAt;

// Draws one shape per test into a fresh frame, reads the frame back, and checks single pixels on
// the shape and beside it, with rows counted from the bottom.
TEST(OutlineRenderTest, DrawRectDrawsTheClosedOutlineInItsColour) {
    render_test::beginFrame();
    // The halves put the sides through pixel centres, so they do not fall between two pixels. The
    // right side lies at 10.5 + 40 = 50.5, which is column 50, and the top at 40.5, which is row
    // 40.
    CGameUtility::DrawRect(engine::Rect(10.5f, 10.5f, 40, 30), Color4B(0, 255, 0, 255), true);
    engine::Image frame = render_test::readFrame();
    const Color4B green(0, 255, 0, 255), black(0, 0, 0, 255);
    EXPECT_COLOR_NEAR(pixelAt(frame, 30, 10), green);  // bottom
    EXPECT_COLOR_NEAR(pixelAt(frame, 30, 40), green);  // top
    EXPECT_COLOR_NEAR(pixelAt(frame, 10, 25), green);  // left
    EXPECT_COLOR_NEAR(pixelAt(frame, 50, 25), green);  // right
    EXPECT_COLOR_NEAR(pixelAt(frame, 30, 25), black) << "an outline, not filled";
    EXPECT_COLOR_NEAR(pixelAt(frame, 55, 45), black);
}

TEST(OutlineRenderTest, DrawLineDrawsBetweenItsPointsInItsColour) {
    render_test::beginFrame();
    CGameUtility::drawLine(engine::Point(0, 20.5f), engine::Point(32, 20.5f),
                           Color4B(255, 0, 0, 255));
    engine::Image frame = render_test::readFrame();
    EXPECT_COLOR_NEAR(pixelAt(frame, 16, 20), Color4B(255, 0, 0, 255));
    EXPECT_COLOR_NEAR(pixelAt(frame, 48, 20), Color4B(0, 0, 0, 255)) << "past the end point";
}
