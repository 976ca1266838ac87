/*
 * Sets up and cleans up sprite tests that load generated PNGs from the fixture's own directory,
 * and compares colours within a tolerance. SetUp copies the shaders there and makes it the
 * resource root, so files from writePNG can be loaded by bare name. TearDown empties the
 * process-wide caches between tests.
 */
#include "SpriteTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine_render/RenderTestSupport.h"

namespace sprite_test {

void SpriteTest::SetUp() {
    // Nodes take their scheduler and action manager from the director.
    engine::Director::getInstance();
    render_test::beginFrame();
    ASSERT_FALSE(dir_.path().empty());
    std::filesystem::copy(QEV_SHADER_DIR, dir_ / "shader",
                          std::filesystem::copy_options::recursive);
    engine::FileUtils::getInstance()->setResourceRoot(dir_.path());
    // Lookups remembered under a previous test's root must not answer for this one.
    engine::FileUtils::getInstance()->purgeCachedEntries();
}

void SpriteTest::TearDown() {
    // The pool goes first, so autoreleased objects drop their references before the caches are
    // emptied.
    engine::AutoreleasePool::current()->clear();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
}

void SpriteTest::writePNG(const std::string& name, int w, int h, const PixelFunction& pixel) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            engine::Color4B c = pixel(x, y);
            // Rows are packed from y = 0: with w = 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4
            // = 36.
            unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    engine::Image image;
    // A failed assertion returns only from writePNG; the calling test carries on.
    ASSERT_TRUE(image.initWithRawData(rgba.data(), w, h, false));
    ASSERT_TRUE(image.saveToPNG(dir_ / name));
}

void SpriteTest::writeSolidPNG(const std::string& name, int w, int h, engine::Color4B colour) {
    writePNG(name, w, h, [colour](int, int) { return colour; });
}

::testing::AssertionResult rgbNear(const engine::Color4B& a, const engine::Color4B& e,
                                   int tolerance) {
    // Alpha is not compared. The bound is inclusive: 250 against 253 passes with tolerance 3.
    if (std::abs(a.r - e.r) <= tolerance && std::abs(a.g - e.g) <= tolerance &&
        std::abs(a.b - e.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << int(a.r) << ", " << int(a.g) << ", " << int(a.b) << "), expected ("
           << int(e.r) << ", " << int(e.g) << ", " << int(e.b) << ") within " << tolerance;
}

}  // namespace sprite_test
