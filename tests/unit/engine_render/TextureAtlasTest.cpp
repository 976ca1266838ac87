/*
 * Draws textured quads through a texture atlas and checks its capacity limits, the bytes each draw
 * uploads and the pixels that large batches leave in the frame. The fixture loads one white
 * texture, and its draw helper selects the shader program before the atlas issues its calls.
 * Upload and draw-call counts come from the atlas's statistics, which add up until reset, so the
 * tests reset them just before the draw they measure. A static switch forces 16-bit indices; it
 * outlives a single atlas and is turned off again after each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "RenderTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"

using engine::Color4B;
using engine::TextureAtlas;
using engine::V3F_C4B_T2F_Quad;
using render_test::pixelAt;

namespace {

constexpr size_t kQuad = sizeof(V3F_C4B_T2F_Quad);

// A white square of `side` design points with its bottom-left corner at (x, y).
V3F_C4B_T2F_Quad square(float x, float y, float side) {
    // Starts uninitialised, so each corner needs its position, texture coordinates and colour set
    // below. A side of 0 puts all corners on one point: the quad takes a slot but covers no
    // pixels.
    V3F_C4B_T2F_Quad quad;
    quad.bl.vertices = {x, y, 0};
    quad.br.vertices = {x + side, y, 0};
    quad.tl.vertices = {x, y + side, 0};
    quad.tr.vertices = {x + side, y + side, 0};
    // Texture v grows downwards while y grows upwards, so the top corners take v = 0 and the
    // bottom ones v = 1.
    quad.tl.texCoords = {0, 0};
    quad.bl.texCoords = {0, 1};
    quad.tr.texCoords = {1, 0};
    quad.br.texCoords = {1, 1};
    for (auto* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
        v->colors = Color4B(255, 255, 255, 255);
    return quad;
}

class TextureAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        render_test::beginFrame();
        dir_ = render_test::makeTempDir(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        engine::FileUtils::getInstance()->setResourceRoot(dir_);
        render_test::writeSolidPNG(dir_ + "white.png", 4, 4, Color4B(255, 255, 255, 255));
        texture_ = engine::TextureCache::getInstance()->addImage("white.png");
        // A fatal failure here makes googletest skip the test body, so the tests can use
        // `texture_` unchecked.
        ASSERT_NE(texture_, nullptr);
    }
    void TearDown() override {
        TextureAtlas::setForceShortIndices(false);
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::current()->clear();
    }
    // Draws the atlas with the plain textured program.
    static void draw(TextureAtlas* atlas, unsigned int count, unsigned int start) {
        engine::GLProgram* program =
            engine::ShaderCache::getInstance()->programForKey(engine::kShaderPositionTextureColor);
        // Must precede the uniforms, which OpenGL sets on the program in use.
        program->use();
        program->setUniformsForBuiltins();
        atlas->drawNumberOfQuads(count, start);
    }

    std::string dir_;
    engine::Texture2D* texture_ = nullptr;
};

TEST_F(TextureAtlasTest, CapacitiesBeyondOneVertexBufferAreRefused) {
    EXPECT_EQ(TextureAtlas::createWithTexture(texture_, TextureAtlas::kMaxCapacity + 1), nullptr);
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture_, 8);
    ASSERT_NE(atlas, nullptr);
    // A refused resize has to leave the atlas as it was, still with room for 8.
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::kMaxCapacity + 1));
    EXPECT_EQ(atlas->getCapacity(), 8u);
    // 16-bit indices reach 65536 vertices, or 16384 quads at 4 each; 20000 quads need 80000.
    EXPECT_TRUE(atlas->resizeCapacity(20000)) << "past what 16-bit indices address";
    EXPECT_EQ(atlas->getCapacity(), 20000u);
}

// A change to the atlas and the bytes the next draw must send because of it. Steps run in order on
// one atlas, so each starts from the quads and total its predecessor left.
struct UploadStep {
    const char* name;
    std::function<void(TextureAtlas*)> change;
    size_t bytes;
};

TEST_F(TextureAtlasTest, EachDrawUploadsWhatChangedSinceTheLast) {
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture_, 100);
    for (unsigned int i = 0; i < 50; ++i) atlas->updateQuad(square(0, 0, 0), i);
    // Sends the first 50 quads, so that the first step starts with nothing pending.
    draw(atlas, 50, 0);
    const UploadStep steps[] = {
        {"nothing changed", [](TextureAtlas*) {}, 0},
        {"one quad written", [](TextureAtlas* a) { a->updateQuad(square(1, 1, 1), 7); }, kQuad},
        {"one quad written in place",
         [](TextureAtlas* a) {
             // A write through the raw array goes unnoticed by the atlas; the index has to be
             // marked by hand or the quad would not be sent.
             a->getQuads()[9] = square(2, 2, 1);
             a->markQuadDirty(9);
         },
         kQuad},
        {"an insert shifts every quad", [](TextureAtlas* a) { a->insertQuad(square(0, 0, 1), 3); },
         51 * kQuad},
        {"a removal too", [](TextureAtlas* a) { a->removeQuadAtIndex(0); }, 50 * kQuad},
        {"shrinking sends nothing", [](TextureAtlas* a) { a->setTotalQuads(40); }, 0},
        {"growing sends all", [](TextureAtlas* a) { a->setTotalQuads(45); }, 45 * kQuad},
        {"a write past the total grows it",
         [](TextureAtlas* a) { a->updateQuad(square(0, 0, 1), 60); }, 61 * kQuad},
        {"marked clean",
         [](TextureAtlas* a) {
             // The order matters: clearing the flag after the write discards the pending upload,
             // so this draw sends 0 bytes although quad 1 has changed.
             a->updateQuad(square(0, 0, 1), 1);
             a->setDirty(false);
         },
         0},
    };
    for (const UploadStep& step : steps) {
        step.change(atlas);
        // Reset after the change and before the draw, so that only this draw is counted.
        atlas->resetStatistics();
        draw(atlas, atlas->getTotalQuads(), 0);
        EXPECT_EQ(atlas->getStatistics().uploadedBytes, step.bytes) << step.name;
        EXPECT_EQ(atlas->getStatistics().drawCalls, 1u) << step.name;
        EXPECT_FALSE(atlas->isDirty()) << step.name;
    }
}

struct ChunkCase {
    const char* name;
    bool forceShort;
    unsigned int count, start, drawCalls;
};

// Quad 0 and the last quad are squares in opposite corners; the others have no area.
TEST_F(TextureAtlasTest, QuadsPastSixteenBitIndicesDrawWhereTheyBelong) {
    constexpr unsigned int kQuads = 20000;
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture_, kQuads);
    for (unsigned int i = 0; i < kQuads; ++i) atlas->updateQuad(square(0, 0, 0), i);
    // The squares span 2 to 10 and 50 to 58 on both axes, so the pixels read below, 6 and 54, are
    // their middles.
    atlas->updateQuad(square(2, 2, 8), 0);
    atlas->updateQuad(square(50, 50, 8), kQuads - 1);
    // With 16-bit indices one call reaches 16384 quads, so 20000 take two. The 4000 from quad
    // 16000 take one although they run past 16384: chunks are counted from the start of the draw,
    // not from quad 0.
    const ChunkCase cases[] = {
        {"32-bit indices", false, kQuads, 0, 1},
        {"16-bit chunks", true, kQuads, 0, 2},
        {"16-bit chunks from an offset", true, kQuads - 16000, 16000, 1},
        {"16-bit chunks across the boundary", true, 500, kQuads - 500, 1},
    };
    for (const ChunkCase& c : cases) {
        // The unforced case expects a single call, which needs 32-bit indices; it is left out
        // where they are not available.
        if (!c.forceShort && !TextureAtlas::hasUintIndices()) continue;
        TextureAtlas::setForceShortIndices(c.forceShort);
        // A new frame for each case, so that a square drawn by the previous one can't satisfy the
        // pixel checks.
        render_test::beginFrame();
        atlas->resetStatistics();
        draw(atlas, c.count, c.start);
        engine::Image frame = render_test::readFrame();
        EXPECT_EQ(atlas->getStatistics().drawCalls, c.drawCalls) << c.name;
        EXPECT_TRUE(render_test::colorNear(pixelAt(frame, 54, 54), Color4B(255, 255, 255, 255)))
            << c.name << ": the last quad";
        // Checks both ways: the first square must show when the draw starts at 0 and must not show
        // when it starts later.
        EXPECT_EQ(render_test::colorNear(pixelAt(frame, 6, 6), Color4B(255, 255, 255, 255)),
                  c.start == 0)
            << c.name << ": the first quad only when drawn";
    }
}

}  // namespace
