// The resolution choice and the services that never reach the Java side.
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "app/CZProfiler.h"
#include "app/DebugInfo.h"
#include "app/DeceiveStatus.h"

using engine::ResolutionPolicy;

// One screen size and what the calculation must give for it. The offset is in design units, not
// pixels: the bar left on one side, divided by the scale.
struct ResolutionCase {
    int width, height;
    ResolutionPolicy policy;
    float scale;
    float offsetX, offsetY;
};

// gtest finds this by argument-dependent lookup, so a failing case is reported as its screen size
// instead of a dump of the struct's bytes.
void PrintTo(const ResolutionCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height;
}

class ResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ResolutionTest, FitsThePortraitDesignArea) {
    const ResolutionCase& c = GetParam();
    float scale = 0, designWidth = 0, designHeight = 0;
    // No case expects UNKNOWN, so a calculation that forgets to set the policy fails instead of
    // passing by luck.
    ResolutionPolicy policy = ResolutionPolicy::UNKNOWN;
    engine::Point offset;
    engine::Size designSize;
    DeceiveStatus::shareDeceiveStatus()->calcDeceiveResolutionSize(
        c.width, c.height, scale, designWidth, designHeight, policy, offset, designSize);
    EXPECT_EQ(policy, c.policy);
    EXPECT_FLOAT_EQ(scale, c.scale);
    // For 720x1280 the scale is 720 / 640 = 1.125, the design covers 960 * 1.125 = 1080 pixels,
    // and 200 are left over: 100 on each side, or about 88.89 design units.
    EXPECT_NEAR(offset.x, c.offsetX, 1e-3);
    EXPECT_NEAR(offset.y, c.offsetY, 1e-3);
    EXPECT_FLOAT_EQ(designSize.width, 640);
    EXPECT_FLOAT_EQ(designSize.height, 960);
    EXPECT_FLOAT_EQ(designWidth, 640);
    EXPECT_FLOAT_EQ(designHeight, 960);

    // The viewpoint is worked out by a separate call, yet must agree with the offset above for the
    // same screen.
    engine::Point viewpoint =
        DeceiveStatus::shareDeceiveStatus()->calcDeceiveViewpoint(c.width, c.height);
    EXPECT_FLOAT_EQ(viewpoint.x, offset.x);
    EXPECT_FLOAT_EQ(viewpoint.y, offset.y);
}

// What decides is the ratio to 640x960, not the orientation: 1536x2048 is upright but wider than
// 2:3, so it gets a fixed height and an offset of 40 design units on x.
INSTANTIATE_TEST_SUITE_P(
    Screens, ResolutionTest,
    ::testing::Values(
        // Taller than the design: fixed width, bars above and below.
        ResolutionCase{720, 1280, ResolutionPolicy::FIXED_WIDTH, 1.125f, 0, 200 * 0.5f / 1.125f},
        // Wider than tall: fixed height, bars left and right.
        ResolutionCase{1280, 720, ResolutionPolicy::FIXED_HEIGHT, 0.75f, 800 * 0.5f / 0.75f, 0},
        ResolutionCase{640, 960, ResolutionPolicy::SHOW_ALL, 1, 0, 0},
        ResolutionCase{1280, 1920, ResolutionPolicy::SHOW_ALL, 2, 0, 0},
        ResolutionCase{1536, 2048, ResolutionPolicy::FIXED_HEIGHT, 2048.0f / 960,
                       (1536 - 2048.0f / 960 * 640) * 0.5f / (2048.0f / 960), 0}));

TEST(SmallServicesTest, DebugSwitchesAndProfilerAnswerAsThisPlatformDoes) {
    EXPECT_FALSE(DebugInfo::sharedDebugInfo()->IsInDebug());
    EXPECT_TRUE(DebugInfo::sharedDebugInfo()->AllowAutoUpgrade());
    EXPECT_EQ(DebugInfo::sharedDebugInfo(), DebugInfo::sharedDebugInfo());

    testing_support::TempDir dir;
    std::string path = dir / "profile.log";
    EXPECT_TRUE(CZProfiler::saveLogToFile(path.c_str()));
    // Saving reports success without creating the file, so callers cannot take true as proof that
    // a log exists.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(DeceiveStatus::shareDeceiveStatus()->getMacAddress(), "");
}
