// Shared by the effect sprite and nine-slice tests: a resource folder with the
// game's effect shaders and images written at test time, on the 64 x 64
// headless frame of the render tests.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/Color.h"
#include "support/TempDir.h"

namespace sprite_test {

// Pixel (x, y) of an image, rows from the top.
using PixelFunction = std::function<engine::Color4B(int x, int y)>;

class SpriteTest : public ::testing::Test {
protected:
    // A fresh frame, the shaders below shader/ and the resource root there.
    void SetUp() override;
    // Caches emptied, notification observers gone with their sprites.
    void TearDown() override;

    void writePNG(const std::string& name, int w, int h, const PixelFunction& pixel);
    void writeSolidPNG(const std::string& name, int w, int h, engine::Color4B colour);

    testing_support::TempDir dir_;
};

// Within tolerance on r, g and b.
::testing::AssertionResult rgbNear(const engine::Color4B& actual, const engine::Color4B& expected,
                                   int tolerance);

}  // namespace sprite_test
