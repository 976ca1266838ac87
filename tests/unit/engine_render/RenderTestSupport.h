// Shared by the render tests: one headless GL view for the whole test binary,
// read-back of the frame, and small image fixtures written at test time.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/base/Color.h"
#include "engine/renderer/Image.h"

namespace render_test {

constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 64;

// Makes the view on first use (frame = design = 64 × 64, EXACT_FIT), resets the
// GL state cache and starts a frame: cleared to opaque black, design projection.
void beginFrame();
// The whole frame, rows top first.
engine::Image readFrame();
// The pixel at design point (x, y), origin bottom left.
engine::Color4B pixelAt(const engine::Image& frame, int x, int y);
// A fresh empty directory under the system's temporary folder.
std::string makeTempDir(const std::string& name);
// Writes a w × h image of one colour (straight alpha).
void writeSolidPNG(const std::string& path, int w, int h, engine::Color4B color);
// Four quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
void writeQuadrantPNG(const std::string& path, int w, int h);
// Progressive: the ten scans of libjpeg's simple progression.
void writeSolidJPEG(const std::string& path, int w, int h, engine::Color3B color,
                    bool progressive = false);

::testing::AssertionResult colorNear(const engine::Color4B& actual, const engine::Color4B& expected,
                                     int tolerance = 8);

}  // namespace render_test

#define EXPECT_COLOR_NEAR(actual, expected) \
    EXPECT_TRUE(::render_test::colorNear((actual), (expected)))
