/*
 * Tests CZBattleFog, a grid of cells that each hold a kind, drawn as one textured quad per cell
 * from a shared atlas. Tests build a small texture with one colour per tile image, tell the fog
 * where each kind's image lies, set cells, and then look at the quads or at pixels of a rendered
 * frame. Cell (x, y) belongs to quad y * columns + x, and most expected numbers follow from that.
 * Upload and draw counts come from the atlas statistics, which are reset just before the frame to
 * be measured. The fixture also collects assertion messages, so refused input can be checked
 * without stopping the run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "NodesTestSupport.h"
#include "engine/base/Assert.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "nodes/CZBattleFog.h"

using engine::Color4B;
using engine::Point;
using engine::TextureAtlas;
using nodes_test::near;
using nodes_test::pixelAt;

namespace {

// One quad's size serves both the byte comparisons and the expected upload sizes.
constexpr size_t kQuadBytes = sizeof(engine::V3F_C4B_T2F_Quad);

// A texture of square tile images side by side in rows of `perRow`, each `tile`
// pixels, kind k in colours[k]; returned autoreleased.
engine::Texture2D* makeTileTexture(const std::vector<Color4B>& colours, int tile, int perRow) {
    // Rounds up so that a partly filled last row still gets its space: 4 colours in rows of 2 give
    // 2 rows, and 5 would give 3. perRow must not be 0.
    const int rows = (static_cast<int>(colours.size()) + perRow - 1) / perRow;
    const int w = tile * perRow, h = tile * rows;
    // Places without a colour stay zero, which means fully transparent.
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4, 0);
    for (size_t k = 0; k < colours.size(); ++k) {
        // Left and top pixel of image k. With 32-pixel tiles in rows of 2, k = 3 gives 32 and 32.
        const int ox = static_cast<int>(k) % perRow * tile,
                  oy = static_cast<int>(k) / perRow * tile;
        for (int y = oy; y < oy + tile; ++y) {
            for (int x = ox; x < ox + tile; ++x) {
                unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = colours[k].r, p[1] = colours[k].g, p[2] = colours[k].b, p[3] = colours[k].a;
            }
        }
    }
    engine::Image image;
    image.initWithRawData(rgba.data(), w, h, false);
    auto* texture = new engine::Texture2D();
    texture->initWithImage(&image);
    // The creation reference goes to the autorelease pool, so whoever needs the texture for longer
    // has to retain it.
    texture->autorelease();
    return texture;
}

// Uses the same layout as makeTileTexture(), so kind k shows colours[k] when both get the same
// tile and perRow. The division has to stay in integers before the cast: k = 3 in rows of 2 is row
// 1, not 1.5.
void placeTileImages(CZBattleFog* fog, int count, int tile, int perRow) {
    for (int k = 0; k < count; ++k) {
        fog->setTileSpritePos(k, static_cast<float>(k % perRow * tile),
                              static_cast<float>(k / perRow * tile));
    }
}

const std::vector<Color4B> kTileColours = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255),
                                           Color4B(0, 0, 255, 255), Color4B(255, 255, 255, 255)};

class BattleFogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running without a GL context.
        ASSERT_TRUE(nodes_test::useScreen(640, 960)) << "no headless GL context";
        // The handler captures the fixture, so TearDown() has to remove it before the fixture is
        // destroyed.
        engine::setAssertHandler([this](const char* message) {
            asserts_.push_back(message);
            return true;
        });
    }

    void TearDown() override {
        engine::setAssertHandler(nullptr);
        engine::Director* director = engine::Director::getInstance();
        // The scale factor and the index setting below are shared by the whole process. Left
        // changed by one test, they would alter texture coordinates and draw counts in the next.
        director->setContentScaleFactor(1);
        TextureAtlas::setForceShortIndices(false);
        nodes_test::endScene();
    }

    // A scene holding the fog, made the running one.
    void show(CZBattleFog* fog) {
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(fog);
        engine::Director::getInstance()->runWithScene(scene);
        // One pass of the main loop is made before any frame is measured, so the work of starting
        // the scene is not counted in it.
        engine::Director::getInstance()->mainLoop();
    }

    // The tile argument sets the cell size alone; the texture images stay 32 pixels wide, in a 64
    // by 64 texture. The initialisation is checked without a fatal assertion because GoogleTest
    // allows those in void functions only.
    CZBattleFog* grid(int columns, int rows, int tile) {
        CZBattleFog* fog = CZBattleFog::create();
        EXPECT_TRUE(
            fog->initWithTexture(makeTileTexture(kTileColours, 32, 2), columns, rows, tile, tile));
        placeTileImages(fog, 4, 32, 2);
        return fog;
    }

    std::vector<std::string> asserts_;
};

// The sizes follow from the arguments: 4 * 32 = 128 wide, 3 * 32 = 96 high, and 4 * 3 = 12 quads,
// all present from the start.
TEST_F(BattleFogTest, InitialisingGivesAGridOfKindZeroCells) {
    CZBattleFog* fog = grid(4, 3, 32);
    EXPECT_FLOAT_EQ(fog->getContentSize().width, 128);
    EXPECT_FLOAT_EQ(fog->getContentSize().height, 96);
    EXPECT_EQ(fog->getTextureAtlas()->getTotalQuads(), 12u);
    EXPECT_EQ(fog->getQuadsToDraw(), 12u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(fog->getTile(x, y), 0) << x << "," << y;
    }
}

// The index is row * 4 + column for the 4 by 3 grid used here, so Point(3, 2) is 2 * 4 + 3 = 11.
// Fractions are dropped first: Point(0.25, 1.75) is column 0, row 1, index 4.
struct SetTileCase {
    const char* name;
    Point point;
    int index;  // -1: nothing changes
};

TEST_F(BattleFogTest, SetTileWritesTheCellAndItsQuadOrIgnoresPointsOffTheGrid) {
    const SetTileCase cases[] = {
        {"last cell", Point(3, 2), 11},
        {"first cell", Point(0, 0), 0},
        {"second row", Point(1, 1), 5},
        {"column past the grid", Point(4, 0), -1},
        {"row below the grid", Point(0, -1), -1},
        {"row past the grid", Point(0, 3), -1},
        {"column before the grid", Point(-0.5f, 1), -1},
        // A fractional point changes the cell that holds it, and only that one.
        {"fraction in the first row", Point(1.5f, 0.5f), 1},
        {"fraction in the second row", Point(0.25f, 1.75f), 4},
        {"fraction in the last cell", Point(3.5f, 2.9f), 11},
        {"column not a number", Point(NAN, 1), -1},
        {"row not a number", Point(1, NAN), -1},
    };
    for (const SetTileCase& c : cases) {
        // Every case starts from a new grid, so a cell written by one case cannot hide a mistake
        // in the next.
        CZBattleFog* fog = grid(4, 3, 32);
        // Kind 5 gets an image away from kind 0's at (0, 0). Otherwise writing it could leave the
        // quad's bytes the same and the comparison would see no change.
        fog->setTileSpritePos(5, 32, 32);
        // A copy is needed because setTile() rewrites the atlas array in place.
        std::vector<engine::V3F_C4B_T2F_Quad> before(fog->getTextureAtlas()->getQuads(),
                                                     fog->getTextureAtlas()->getQuads() + 12);
        fog->setTile(5, c.point);
        const engine::V3F_C4B_T2F_Quad* quads = fog->getTextureAtlas()->getQuads();
        for (int i = 0; i < 12; ++i) {
            const bool changed = std::memcmp(&before[i], &quads[i], kQuadBytes) != 0;
            // For the ignored points the index is -1, which equals no i, so all twelve quads and
            // cells must be unchanged.
            EXPECT_EQ(changed, i == c.index) << c.name << ": quad " << i;
            EXPECT_EQ(fog->getTile(i % 4, i / 4), i == c.index ? 5 : 0) << c.name << ": cell " << i;
        }
        if (c.index >= 0) {
            // Turns the index back into a position: 11 gives 11 % 4 * 32 = 96 across and 11 / 4 *
            // 32 = 64 up.
            EXPECT_FLOAT_EQ(quads[c.index].bl.vertices.x, c.index % 4 * 32.0f) << c.name;
            EXPECT_FLOAT_EQ(quads[c.index].bl.vertices.y, c.index / 4 * 32.0f) << c.name;
        }
    }
    // The quad of index 11 in place, with kind 5's image.
    CZBattleFog* fog = grid(4, 3, 32);
    fog->setTileSpritePos(5, 32, 32);
    fog->setTile(5, Point(3, 2));
    const engine::V3F_C4B_T2F_Quad& quad = fog->getTextureAtlas()->getQuads()[11];
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, 96);
    EXPECT_FLOAT_EQ(quad.bl.vertices.y, 64);
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, 128);
    EXPECT_FLOAT_EQ(quad.tr.vertices.y, 96);
    EXPECT_FLOAT_EQ(quad.tl.vertices.x, 96);
    EXPECT_FLOAT_EQ(quad.tl.vertices.y, 96);
    EXPECT_FLOAT_EQ(quad.br.vertices.x, 128);
    EXPECT_FLOAT_EQ(quad.br.vertices.y, 64);
    // The image at (32, 32) in the 64-pixel texture starts at 32 / 64 = 0.5 and ends at 64 / 64 =
    // 1. The v coordinate grows down the image while vertex y grows upwards, so the smaller v
    // belongs to the top corners.
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.5f);
    EXPECT_FLOAT_EQ(quad.br.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(quad.br.texCoords.v, 1.0f);
}

TEST_F(BattleFogTest, TextureCoordinatesFollowTheContentScaleFactor) {
    // With a factor of 2 a 32-point cell covers 64 texture pixels, while the image position counts
    // in pixels already. So u runs from 64 / 256 = 0.25 to 128 / 256 = 0.5, and v from 0 to 64 /
    // 256 = 0.25.
    engine::Director::getInstance()->setContentScaleFactor(2);
    CZBattleFog* fog = CZBattleFog::create();
    ASSERT_TRUE(
        fog->initWithTexture(makeTileTexture({Color4B(9, 9, 9, 255)}, 256, 1), 4, 3, 32, 32));
    fog->setTileSpritePos(2, 64, 0);
    fog->setTile(2, Point(1, 0));
    const engine::V3F_C4B_T2F_Quad& quad = fog->getTextureAtlas()->getQuads()[1];
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 0.25f);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, 0.25f);
    EXPECT_FLOAT_EQ(quad.br.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quad.br.texCoords.v, 0.25f);
}

TEST_F(BattleFogTest, RangesApplyInArrayOrderAndOnlyWhatAllTablesHold) {
    CZBattleFog* fog = grid(4, 3, 32);
    // The first and third entries name the same cell, so order decides. 0x105 is 261, and its low
    // byte is 5.
    const int xs[] = {1, 2, 1}, ys[] = {0, 0, 0}, kinds[] = {3, 4, 0x105};
    fog->setTileRange(3, xs, ys, kinds);
    EXPECT_EQ(fog->getTile(1, 0), 5) << "the later entry wins, masked to a byte";
    EXPECT_EQ(fog->getTile(2, 0), 4);

    // Script tables shorter than the count: only the entries all three hold.
    fog->setTileRange(5, std::vector<int>{0, 1, 2}, std::vector<int>{2, 2},
                      std::vector<int>{7, 8, 9});
    // The count asks for 5 entries but the shortest table has 2, so two are applied and the third
    // kind, 9, is dropped.
    EXPECT_EQ(fog->getTile(0, 2), 7);
    EXPECT_EQ(fog->getTile(1, 2), 8);
    EXPECT_EQ(fog->getTile(2, 2), 0) << "ys has no third entry";
    fog->setTileRange(1, std::vector<int>{3, 3}, std::vector<int>{1, 1}, std::vector<int>{6, 6});
    // Here the count is the smaller number and the tables are longer than needed.
    EXPECT_EQ(fog->getTile(3, 1), 6);
    fog->setTileRange(-2, std::vector<int>{0}, std::vector<int>{0}, std::vector<int>{9});
    EXPECT_EQ(fog->getTile(0, 0), 0) << "a negative count applies nothing";
}

struct RefusedGrid {
    const char* name;
    int columns, rows, tileWidth, tileHeight;
};

TEST_F(BattleFogTest, RefusedSizesKeepTheOldGrid) {
    // The last two cases hit different limits: 100000 * 100000 is ten thousand million, too big
    // for an int, while 4000 * 4000 = 16,000,000 fits one and has to be refused by the quad limit
    // instead.
    const RefusedGrid cases[] = {
        {"no columns", 0, 3, 32, 32},
        {"negative rows", 4, -1, 32, 32},
        {"zero tile width", 4, 3, 0, 32},
        {"negative tile height", 4, 3, 32, -5},
        {"more cells than an int", 100000, 100000, 1, 1},
        {"more quads than one vertex buffer", 4000, 4000, 1, 1},
    };
    for (const RefusedGrid& c : cases) {
        CZBattleFog* fog = grid(4, 3, 32);
        // A marked cell makes the difference between a grid that was kept and one that was cleared
        // and rebuilt at the same size.
        fog->setTile(2, Point(1, 1));
        // Clears earlier messages, so the count below belongs to the refused call alone.
        asserts_.clear();
        EXPECT_FALSE(
            fog->initWithTexture(fog->getTexture(), c.columns, c.rows, c.tileWidth, c.tileHeight))
            << c.name;
        // Each refusal reports exactly once, and the checks after it show that size, atlas and
        // cells were left untouched.
        EXPECT_EQ(asserts_.size(), 1u) << c.name;
        EXPECT_EQ(fog->getColumns(), 4) << c.name;
        EXPECT_EQ(fog->getRows(), 3) << c.name;
        EXPECT_EQ(fog->getTileWidth(), 32) << c.name;
        EXPECT_EQ(fog->getTextureAtlas()->getCapacity(), 12u) << c.name;
        EXPECT_FLOAT_EQ(fog->getContentSize().width, 128) << c.name;
        EXPECT_EQ(fog->getTile(1, 1), 2) << c.name;
    }
    CZBattleFog* fog = CZBattleFog::create();
    EXPECT_FALSE(fog->initWithTexture(nullptr, 4, 3, 32, 32)) << "no texture";
}

TEST_F(BattleFogTest, ReinitialisingClearsTheCellsAndKeepsTheTileImages) {
    CZBattleFog* fog = grid(4, 3, 32);
    fog->setTileSpritePos(7, 10, 20);
    fog->setTile(3, Point(2, 1));
    // The new grid has 2 * 5 = 10 cells and measures 2 * 16 = 32 by 5 * 8 = 40. Column 2 no longer
    // exists in it, so the old marked cell now reads as 0 from outside the grid.
    ASSERT_TRUE(fog->initWithTexture(fog->getTexture(), 2, 5, 16, 8));
    EXPECT_EQ(fog->getTile(2, 1), 0);
    EXPECT_EQ(fog->getTile(1, 1), 0);
    // Image positions belong to the kinds and not to the cells, so they survive the second
    // initialisation.
    EXPECT_FLOAT_EQ(fog->getTileSpritePos(7).x, 10);
    EXPECT_FLOAT_EQ(fog->getTileSpritePos(7).y, 20);
    EXPECT_EQ(fog->getTextureAtlas()->getTotalQuads(), 10u);
    EXPECT_FLOAT_EQ(fog->getContentSize().width, 32);
    EXPECT_FLOAT_EQ(fog->getContentSize().height, 40);
}

TEST_F(BattleFogTest, BadKindsAndIndicesAreReportedAndNothingIsWritten) {
    CZBattleFog* fog = grid(4, 3, 32);
    asserts_.clear();
    // Kinds with an image run from 0 to 15, so 16 and -1 are the nearest values outside on either
    // side.
    fog->setTileSpritePos(16, 5, 5);
    fog->setTileSpritePos(-1, 5, 5);
    EXPECT_EQ(asserts_, (std::vector<std::string>{"index error", "index error"}));
    // Looks through all kinds, so a rejected index that was wrapped or clamped to another kind
    // would be noticed.
    for (int k = 0; k < CZBattleFog::kTileKinds; ++k) {
        EXPECT_NE(fog->getTileSpritePos(k), Point(5, 5)) << k;
    }

    asserts_.clear();
    std::vector<engine::V3F_C4B_T2F_Quad> before(fog->getTextureAtlas()->getQuads(),
                                                 fog->getTextureAtlas()->getQuads() + 12);
    // Twelve quads have the indices 0 to 11, which makes 12 the first one past the end. The cell
    // itself is valid, so the index is the sole reason to refuse.
    fog->updateAtlasValueAt(Point(0, 0), 1, 12);
    fog->updateAtlasValueAt(Point(0, 0), 1, -1);
    EXPECT_EQ(asserts_, (std::vector<std::string>(2, "updateAtlasValueAt: Invalid index")));
    EXPECT_EQ(std::memcmp(before.data(), fog->getTextureAtlas()->getQuads(), 12 * kQuadBytes), 0);
    EXPECT_EQ(fog->getTextureAtlas()->getTotalQuads(), 12u);
}

TEST_F(BattleFogTest, KindsAboveFifteenAreStoredAndShowKindZerosImage) {
    CZBattleFog* fog = grid(4, 3, 32);
    // Kind 0 is moved away from the origin so that its coordinates, 32 / 64 = 0.5, can be told
    // from those of an image position that was never set.
    fog->setTileSpritePos(0, 32, 32);
    fog->setTile(200, Point(1, 0));
    // The cell keeps the full byte value; the replacement by kind 0 affects just the picture.
    EXPECT_EQ(fog->getTile(1, 0), 200);
    const engine::V3F_C4B_T2F_Quad& quad = fog->getTextureAtlas()->getQuads()[1];
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.5f);
}

TEST_F(BattleFogTest, EachCellShowsItsKindsImageInOneDraw) {
    CZBattleFog* fog = grid(4, 3, 32);
    fog->setPosition(100, 200);
    // The kind grows by 1 to the right and by 2 upwards, so direct neighbours differ and a shifted
    // or swapped cell shows a wrong colour.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            fog->setTile(static_cast<uint8_t>((x + 2 * y) % 4), Point(x, y));
    }
    show(fog);
    fog->getTextureAtlas()->resetStatistics();
    engine::Image frame = nodes_test::renderFrame();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Samples the middle of each cell, away from edges: cell (1, 1) is read at 100 + 32 +
            // 16 = 148 and 200 + 32 + 16 = 248.
            EXPECT_TRUE(near(pixelAt(frame, 100 + x * 32 + 16, 200 + y * 32 + 16),
                             kTileColours[(x + 2 * y) % 4]))
                << "cell " << x << "," << y;
        }
    }
    // Eight pixels past the right edge, at 236, the background must show; the next check does the
    // same above the top edge, at 304.
    EXPECT_TRUE(near(pixelAt(frame, 100 + 4 * 32 + 8, 216), Color4B(0, 0, 0, 255)))
        << "right of the grid";
    EXPECT_TRUE(near(pixelAt(frame, 116, 200 + 3 * 32 + 8), Color4B(0, 0, 0, 255)))
        << "above the grid";
    EXPECT_EQ(fog->getTextureAtlas()->getStatistics().drawCalls, 1u);
}

// Over black, a white tile at opacity 128 gives 128, and grey 128 at that opacity gives 128 * 128
// / 255, about 64. Applying the opacity twice would already turn the third case into 64.
struct TintCase {
    const char* name;
    engine::Color3B colour;
    uint8_t opacity;
    Color4B expected;  // of a white tile over black
};

// The node's colour and opacity tint the grid once, as they are at draw time.
TEST_F(BattleFogTest, TheGridIsTintedOnceWithTheColourAndOpacityOfTheFrame) {
    CZBattleFog* fog = grid(4, 3, 32);
    fog->setTile(3, Point(3, 0));  // white
    show(fog);
    const TintCase cases[] = {
        {"untinted", engine::Color3B(255, 255, 255), 255, Color4B(255, 255, 255, 255)},
        {"red", engine::Color3B(255, 0, 0), 255, Color4B(255, 0, 0, 255)},
        {"half opacity", engine::Color3B(255, 255, 255), 128, Color4B(128, 128, 128, 255)},
        {"grey at half opacity", engine::Color3B(128, 128, 128), 128, Color4B(64, 64, 64, 255)},
    };
    for (const TintCase& c : cases) {
        fog->setColor(c.colour);
        fog->setOpacity(c.opacity);
        // The loop variable is a reference into the array, so comparing addresses picks out the
        // third case. The other cases change nothing but the node, which shows that the tint is
        // right with and without rewritten quads.
        if (&c == &cases[2]) fog->updateAtlasValues();  // quads rewritten with the tint or not
        engine::Image frame = nodes_test::renderFrame();
        // The tolerance of 6 leaves room for rounding in blending, yet is far smaller than the
        // error of a doubled tint.
        EXPECT_TRUE(near(pixelAt(frame, 3 * 32 + 16, 16), c.expected, 6))
            << c.name << ": got " << int(pixelAt(frame, 3 * 32 + 16, 16).r) << ","
            << int(pixelAt(frame, 3 * 32 + 16, 16).g) << ","
            << int(pixelAt(frame, 3 * 32 + 16, 16).b);
    }
}

TEST_F(BattleFogTest, AFrameAfterOneSetTileUploadsOneQuad) {
    CZBattleFog* fog = grid(64, 64, 4);
    show(fog);
    TextureAtlas* atlas = fog->getTextureAtlas();
    // This frame takes any upload still pending from building the grid, so the one measured next
    // starts with nothing to send.
    nodes_test::renderFrame();
    atlas->resetStatistics();
    nodes_test::renderFrame();
    EXPECT_EQ(atlas->getStatistics().uploadedBytes, 0u) << "nothing changed";

    struct Step {
        const char* name;
        std::vector<Point> cells;
        size_t bytes;
        unsigned int uploads;
    };
    // Quad indices are row * 64 + column. Cells 3, 4 and 6 of row 5 are quads 323, 324 and 326,
    // sent as one span of four that includes the unchanged 325. The corners are quads 0 and 4095,
    // too far apart to join, so they take two writes.
    const Step steps[] = {
        {"one cell", {Point(10, 20)}, kQuadBytes, 1},
        {"neighbours in a row go up together",
         {Point(3, 5), Point(4, 5), Point(6, 5)},
         4 * kQuadBytes,
         1},
        {"two cells far apart go up each alone", {Point(0, 0), Point(63, 63)}, 2 * kQuadBytes, 2},
        {"the same cell twice is one quad", {Point(7, 7), Point(7, 7)}, kQuadBytes, 1},
    };
    for (const Step& step : steps) {
        for (const Point& p : step.cells) fog->setTile(1, p);
        // Changing cells only marks quads and the upload comes with the frame, so resetting after
        // setTile() loses nothing.
        atlas->resetStatistics();
        nodes_test::renderFrame();
        EXPECT_EQ(atlas->getStatistics().uploadedBytes, step.bytes) << step.name;
        EXPECT_EQ(atlas->getStatistics().uploads, step.uploads) << step.name;
        EXPECT_EQ(atlas->getStatistics().drawCalls, 1u) << step.name;
    }
    // Many scattered changes (20 cells two rows apart): one write of the span
    // they cover, not twenty calls and not the whole grid.
    for (int k = 0; k < 20; ++k) fog->setTile(2, Point(0, static_cast<float>(2 * k + 1)));
    atlas->resetStatistics();
    nodes_test::renderFrame();
    EXPECT_EQ(atlas->getStatistics().uploads, 1u);
    // The changed cells are in column 0 of rows 1 to 39, so the span runs from quad 64 to quad 39
    // * 64 = 2496: 2433 quads with both ends counted.
    EXPECT_EQ(atlas->getStatistics().uploadedBytes, (39 * 64 - 64 + 1) * kQuadBytes);
}

struct BigGridCase {
    const char* name;
    bool forceShortIndices;
    unsigned int drawCalls;
};

// 65,536 cells: past what 16-bit indices address in one draw.
TEST_F(BattleFogTest, A256By256GridDrawsEveryCellWhereItBelongs) {
    // Each quad has 4 vertices and 16-bit indices reach 65,536 of them, so one draw covers 16,384
    // quads and 65,536 cells need 4 draws.
    const BigGridCase cases[] = {
        {"32-bit indices", false, 1},
        {"16-bit chunks", true, 4},
    };
    for (const BigGridCase& c : cases) {
        // Without support for 32-bit indices a single draw is impossible, so that case is skipped
        // and the chunked one still runs.
        if (!c.forceShortIndices && !TextureAtlas::hasUintIndices()) continue;
        // The setting is chosen before the fog is made, so its atlas is built under the index size
        // being tested.
        TextureAtlas::setForceShortIndices(c.forceShortIndices);
        CZBattleFog* fog = CZBattleFog::create();
        // 2-pixel tile images: each fragment samples its own texel centre.
        ASSERT_TRUE(fog->initWithTexture(makeTileTexture(kTileColours, 2, 2), 256, 256, 2, 2));
        placeTileImages(fog, 4, 2, 2);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x)
                fog->setTile(static_cast<uint8_t>((x / 8 + y / 8) % 4), Point(x, y));
        }
        // The grid is 512 pixels on each side, so from (50, 100) it ends at (562, 612) and fits
        // the 640 by 960 screen.
        fog->setPosition(50, 100);
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(fog);
        engine::Director* director = engine::Director::getInstance();
        // The second case finds the first one's scene still running and has to replace it; the
        // director is started just once.
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        director->mainLoop();
        fog->getTextureAtlas()->resetStatistics();
        engine::Image frame = nodes_test::renderFrame();
        EXPECT_EQ(fog->getTextureAtlas()->getStatistics().drawCalls, c.drawCalls) << c.name;
        // The corners cover the first and last quads, and the inner cells fall in different
        // 16,384-quad chunks. Mirrored pairs such as (200, 13) and (13, 200) are both read.
        const Point cells[] = {Point(0, 0),    Point(255, 255), Point(200, 13), Point(13, 200),
                               Point(128, 64), Point(64, 128),  Point(255, 0),  Point(0, 255)};
        for (const Point& cell : cells) {
            const int x = static_cast<int>(cell.x), y = static_cast<int>(cell.y);
            // Cells are 2 pixels wide here, so cell (200, 13) is read at 50 + 400 + 1 = 451 and
            // 100 + 26 + 1 = 127. Its kind is (25 + 1) % 4 = 2, which is blue.
            EXPECT_TRUE(near(pixelAt(frame, 50 + 2 * x + 1, 100 + 2 * y + 1),
                             kTileColours[(x / 8 + y / 8) % 4]))
                << c.name << ": cell " << x << "," << y;
        }
    }
}

}  // namespace
