// Drawing nodes rendered headless and read back: where sprites land, how frames
// are cut from textures, batches, atlases, render textures, labels, bars, and
// the frame the director draws.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/nodes/AtlasNode.h"
#include "engine/nodes/LabelTTF.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/RenderTexture.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteBatchNode.h"
#include "engine/platform/EGLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/actions/Animate.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

using engine::Color4B;
using engine::Point;
using engine::Rect;
using engine::Size;
using render_test::beginFrame;
using render_test::pixelAt;
using render_test::readFrame;

namespace {

// Black doubles as the background of a cleared frame, so the tests below expect kBlack where
// nothing may have been drawn.
const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255),
    kWhite(255, 255, 255, 255), kBlack(0, 0, 0, 255), kYellow(255, 255, 0, 255);

// Gives each test a fresh frame and a directory of its own with three small images, which tests
// load by bare file name because that directory is the resource root.
class NodeRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        beginFrame();
        // The directory carries the test's name, so the same file name has another full path in
        // each test. File names are appended directly, so the path must end with a separator.
        dir_ = render_test::makeTempDir(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        engine::FileUtils::getInstance()->setResourceRoot(dir_);
        render_test::writeSolidPNG(dir_ + "red.png", 10, 10, kRed);
        render_test::writeSolidPNG(dir_ + "white.png", 20, 10, kWhite);
        render_test::writeQuadrantPNG(dir_ + "quadrants.png", 16, 16);
    }
    void TearDown() override {
        // The caches are shared by the whole process, so they are emptied here lest the next test
        // find frames or textures of this one. The pool goes last and lets go of the nodes the
        // test made.
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::current()->clear();
    }
    // Counts the pixels of a colour inside a rectangle of the frame.
    static int countNear(const engine::Image& frame, const Rect& area, const Color4B& color,
                         int tolerance = 60) {
        int count = 0;
        // The lower edge is included and the upper one is not: Rect(43, 41, 6, 6) covers x 43 to
        // 48 and y 41 to 46, 36 pixels. An area of no width counts 0.
        for (int y = static_cast<int>(area.getMinY()); y < area.getMaxY(); ++y) {
            for (int x = static_cast<int>(area.getMinX()); x < area.getMaxX(); ++x) {
                // The area may reach past the frame, as a label's box can; those positions are
                // skipped instead of read.
                if (x < 0 || y < 0 || x >= frame.getWidth() || y >= frame.getHeight()) continue;
                if (render_test::colorNear(pixelAt(frame, x, y), color, tolerance)) ++count;
            }
        }
        return count;
    }
    std::string dir_;
};

// The expected corner is the position less the anchor times the size: anchor (1, 1) at (12, 50)
// gives (12 - 10, 50 - 10) = (2, 40).
struct PlacementCase {
    Point anchor;
    Point position;
    Rect expected;  // where the 10 × 10 red square must land
};

TEST_F(NodeRenderTest, DrawsASpriteWhereItsPositionAndAnchorSay) {
    const PlacementCase cases[] = {
        {Point(0, 0), Point(20, 30), Rect(20, 30, 10, 10)},
        {Point(0.5f, 0.5f), Point(40, 40), Rect(35, 35, 10, 10)},
        {Point(1, 1), Point(12, 50), Rect(2, 40, 10, 10)},
    };
    for (const PlacementCase& c : cases) {
        // Each case needs a cleared frame, otherwise the squares of earlier cases would add to the
        // count of red pixels below.
        beginFrame();
        engine::Sprite* sprite = engine::Sprite::create("red.png");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size(10, 10));
        sprite->setAnchorPoint(c.anchor);
        sprite->setPosition(c.position);
        sprite->visit();
        engine::Image frame = readFrame();
        const Rect& r = c.expected;
        SCOPED_TRACE(::testing::Message() << "anchor " << c.anchor.x << "," << c.anchor.y);
        EXPECT_COLOR_NEAR(pixelAt(frame, r.getMinX() + 1, r.getMinY() + 1), kRed);
        EXPECT_COLOR_NEAR(pixelAt(frame, r.getMaxX() - 1, r.getMaxY() - 1), kRed);
        // From here the probes lie just outside the left, right and top edges, so a square that is
        // shifted or too large is noticed.
        EXPECT_COLOR_NEAR(pixelAt(frame, r.getMinX() - 2, r.getMidY()), kBlack);
        EXPECT_COLOR_NEAR(pixelAt(frame, r.getMaxX() + 1, r.getMidY()), kBlack);
        EXPECT_COLOR_NEAR(pixelAt(frame, r.getMidX(), r.getMaxY() + 1), kBlack);
        // Exactly 10 × 10 pixels in the whole frame: the square is neither scaled nor drawn a
        // second time elsewhere.
        EXPECT_EQ(countNear(frame, Rect(0, 0, 64, 64), kRed, 8), 100);
    }
}

TEST_F(NodeRenderTest, SpriteColourOpacityAndTransformOfTheParent) {
    engine::Node* parent = engine::Node::create();
    parent->setPosition(Point(10, 10));
    parent->setScale(2);
    engine::Sprite* sprite = engine::Sprite::create("white.png");
    sprite->setAnchorPoint(Point(0, 0));
    sprite->setPosition(Point(5, 5));  // lands at 10 + 2 × 5 = 20, 40 × 20 large
    sprite->setColor(engine::Color3B(0, 255, 0));
    sprite->setOpacity(128);
    parent->addChild(sprite);
    parent->visit();
    engine::Image frame = readFrame();
    // Opacity 128 over black: half green, premultiplied as the texture is.
    EXPECT_COLOR_NEAR(pixelAt(frame, 21, 21), Color4B(0, 128, 0, 255));
    // The parent's scale doubles the 20 × 10 image, so the sprite spans 20..60 by 20..40. This
    // probe is near its far corner; the next two lie just past the right and the top edge.
    EXPECT_COLOR_NEAR(pixelAt(frame, 58, 38), Color4B(0, 128, 0, 255));
    EXPECT_COLOR_NEAR(pixelAt(frame, 61, 30), kBlack);
    EXPECT_COLOR_NEAR(pixelAt(frame, 30, 41), kBlack);
}

// The colours expected in the drawn square's corners. The case without a flip gives the file's own
// layout, and the others swap it by columns, rows or both.
struct FlipCase {
    bool flipX, flipY;
    Color4B topLeft, topRight, bottomLeft, bottomRight;
};

TEST_F(NodeRenderTest, FlipsTheImageAlongEachAxis) {
    const FlipCase cases[] = {
        {false, false, kRed, kGreen, kBlue, kWhite},
        {true, false, kGreen, kRed, kWhite, kBlue},
        {false, true, kBlue, kWhite, kRed, kGreen},
        {true, true, kWhite, kBlue, kGreen, kRed},
    };
    for (const FlipCase& c : cases) {
        beginFrame();
        engine::Sprite* sprite = engine::Sprite::create("quadrants.png");
        sprite->setPosition(Point(32, 32));  // covers 24..40 both ways
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        sprite->visit();
        engine::Image frame = readFrame();
        SCOPED_TRACE(::testing::Message() << "flipX " << c.flipX << " flipY " << c.flipY);
        // The quadrants meet at 32, so 28 and 36 are their middles. The frame's y grows upwards,
        // which makes 36 the top row.
        EXPECT_COLOR_NEAR(pixelAt(frame, 28, 36), c.topLeft);
        EXPECT_COLOR_NEAR(pixelAt(frame, 36, 36), c.topRight);
        EXPECT_COLOR_NEAR(pixelAt(frame, 28, 28), c.bottomLeft);
        EXPECT_COLOR_NEAR(pixelAt(frame, 36, 28), c.bottomRight);
    }
}

TEST_F(NodeRenderTest, RotatesTheSpriteClockwiseAroundItsAnchor) {
    engine::Sprite* sprite = engine::Sprite::create("quadrants.png");
    sprite->setPosition(Point(32, 32));
    // The square turns about its centre and still covers 24..40 both ways, so the same four probes
    // serve and only the colours move round.
    sprite->setRotation(90);
    sprite->visit();
    engine::Image frame = readFrame();
    // A quarter turn clockwise brings the top-left quadrant to the top right.
    EXPECT_COLOR_NEAR(pixelAt(frame, 36, 36), kRed);
    EXPECT_COLOR_NEAR(pixelAt(frame, 36, 28), kGreen);
    EXPECT_COLOR_NEAR(pixelAt(frame, 28, 36), kBlue);
    EXPECT_COLOR_NEAR(pixelAt(frame, 28, 28), kWhite);
}

// The atlas holds, at (0, 0), the 16 × 8 quadrant image turned a quarter
// clockwise (so 8 × 16 in the atlas), and at (20, 0) a 6 × 6 yellow square
// trimmed out of a 10 × 10 image, one pixel right of and one below its centre.
void writeFrameAtlas(const std::string& dir) {
    const int width = 32, height = 32;
    // Everything outside the two frames is transparent, so a frame cut from the wrong place shows
    // the background instead of its colours.
    std::vector<Color4B> pixels(width * height, Color4B(0, 0, 0, 0));
    const int w = 16, h = 8;
    // Walks the upright image and stores each pixel at its turned place. Red's corner (0, 0) goes
    // to column 7, row 0, the top right of the 8 × 16 area; white's corner (15, 7) goes to column
    // 0, row 15.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool top = y < h / 2, left = x < w / 2;
            Color4B c = top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
            pixels[x * width + (h - 1 - y)] = c;  // stored (h - 1 - y, x)
        }
    }
    for (int y = 0; y < 6; ++y) {
        for (int x = 20; x < 26; ++x) pixels[y * width + x] = kYellow;
    }
    std::vector<unsigned char> rgba;
    for (const Color4B& c : pixels) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    engine::Image image;
    image.initWithRawData(rgba.data(), width, height, false);
    // ASSERT_TRUE needs a function that returns void; when the save fails it leaves before the
    // list is written.
    ASSERT_TRUE(image.saveToPNG(dir + "frames.png"));
    // The rotated frame states its upright size, 16 × 8, though it takes 8 × 16 in the atlas. For
    // the trimmed one, centring would put the square at (3, 3) less the offset, that is (2, 2)
    // counted from the top left; the offset's y points up, so one pixel lower is -1.
    std::ofstream(dir + "frames.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
        <key>turned.png</key>
        <dict>
            <key>frame</key><string>{{0,0},{16,8}}</string>
            <key>offset</key><string>{0,0}</string>
            <key>rotated</key><true/>
            <key>sourceColorRect</key><string>{{0,0},{16,8}}</string>
            <key>sourceSize</key><string>{16,8}</string>
        </dict>
        <key>trimmed.png</key>
        <dict>
            <key>frame</key><string>{{20,0},{6,6}}</string>
            <key>offset</key><string>{1,-1}</string>
            <key>rotated</key><false/>
            <key>sourceColorRect</key><string>{{3,3},{6,6}}</string>
            <key>sourceSize</key><string>{10,10}</string>
        </dict>
    </dict>
    <key>metadata</key>
    <dict>
        <key>format</key><integer>2</integer>
        <key>size</key><string>{32,32}</string>
        <key>textureFileName</key><string>frames.png</string>
    </dict>
</dict>
</plist>
)";
}

TEST_F(NodeRenderTest, LoadsAFrameListWithRotatedAndTrimmedFramesAndRemovesIt) {
    // The image and the list must be on disk before the cache is asked to load them.
    writeFrameAtlas(dir_);
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile("frames.plist");
    engine::SpriteFrame* turned = cache->spriteFrameByName("turned.png");
    engine::SpriteFrame* trimmed = cache->spriteFrameByName("trimmed.png");
    ASSERT_NE(turned, nullptr);
    ASSERT_NE(trimmed, nullptr);
    EXPECT_TRUE(turned->isRotated());
    // The rectangle keeps the upright size from the list; only the rotated flag tells that the
    // atlas holds it on its side.
    EXPECT_EQ(turned->getRect(), Rect(0, 0, 16, 8));
    EXPECT_FALSE(trimmed->isRotated());
    EXPECT_EQ(trimmed->getRect(), Rect(20, 0, 6, 6));
    EXPECT_EQ(trimmed->getOffset(), Point(1, -1));
    EXPECT_EQ(trimmed->getOriginalSize(), Size(10, 10));
    EXPECT_EQ(turned->getTexture(),
              engine::TextureCache::getInstance()->textureForKey(dir_ + "frames.png"))
        << "the texture named next to the list";

    engine::Sprite* shown = engine::Sprite::createWithSpriteFrameName("turned.png");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getContentSize(), Size(16, 8));
    shown->setAnchorPoint(Point(0, 0));
    shown->setPosition(Point(10, 10));  // 10..26 × 10..18, upright again
    shown->visit();
    engine::Sprite* square = engine::Sprite::createWithSpriteFrameName("trimmed.png");
    EXPECT_EQ(square->getContentSize(), Size(10, 10)) << "the untrimmed size";
    square->setAnchorPoint(Point(0, 0));
    square->setPosition(Point(40, 40));  // the 6 × 6 square at 40 + 2 + 1, 40 + 2 - 1
    square->visit();
    engine::Image frame = readFrame();
    // The upright image spans 10..26 by 10..18, so its quadrants meet at (18, 14) and each probe
    // falls into another one.
    EXPECT_COLOR_NEAR(pixelAt(frame, 12, 16), kRed);
    EXPECT_COLOR_NEAR(pixelAt(frame, 24, 16), kGreen);
    EXPECT_COLOR_NEAR(pixelAt(frame, 12, 11), kBlue);
    EXPECT_COLOR_NEAR(pixelAt(frame, 24, 11), kWhite);
    EXPECT_EQ(countNear(frame, Rect(43, 41, 6, 6), kYellow, 8), 36);
    // The same 36 pixels in a wider area show that no yellow lies outside the expected square.
    EXPECT_EQ(countNear(frame, Rect(36, 36, 20, 20), kYellow, 8), 36);

    // Removal goes by the list's file name and must take every frame the list brought in.
    cache->removeSpriteFramesFromFile("frames.plist");
    EXPECT_EQ(cache->spriteFrameByName("turned.png"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("trimmed.png"), nullptr);
    ::testing::internal::CaptureStderr();
    // An unknown name gives no sprite and one log message, which is captured so that it can be
    // checked.
    EXPECT_EQ(engine::Sprite::createWithSpriteFrameName("turned.png"), nullptr);
    std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("Invalid spriteFrameName: turned.png"), std::string::npos) << logged;
}

TEST_F(NodeRenderTest, BatchDrawsItsVisibleSpritesAsOneAtlas) {
    // Room for 4 quads is asked for and 12 sprites follow, so the atlas has to grow while the
    // batch is in use.
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create("red.png", 4);
    ASSERT_NE(batch, nullptr);
    batch->setPosition(Point(2, 2));
    std::vector<engine::Sprite*> sprites;
    for (int i = 0; i < 12; ++i) {
        // The sprites take the batch's own texture, which is what lets the batch accept them.
        engine::Sprite* sprite = engine::Sprite::createWithTexture(batch->getTexture());
        sprite->setAnchorPoint(Point(0, 0));
        // Four columns and three rows, 15 apart: number 5 falls on (15, 15) and number 11 on (45,
        // 30). Each sprite is 10 wide, which leaves gaps of 5.
        sprite->setPosition(
            Point(static_cast<float>((i % 4) * 15), static_cast<float>((i / 4) * 15)));
        batch->addChild(sprite);
        sprites.push_back(sprite);
    }
    sprites[5]->setVisible(false);  // the one at (15, 15)
    EXPECT_EQ(sprites[0]->getBatchNode(), batch);

    engine::Sprite* stranger = engine::Sprite::create("white.png");
    ::testing::internal::CaptureStderr();
    batch->addChild(stranger);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(stranger->getParent(), nullptr) << "a sprite of another texture is refused";

    batch->visit();
    EXPECT_EQ(batch->getQuadCount(), 11u) << "one quad a visible sprite, in one atlas";
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 11u) << "the atlas grew past 4";
    engine::Image frame = readFrame();
    EXPECT_COLOR_NEAR(pixelAt(frame, 2 + 3, 2 + 3), kRed);
    EXPECT_COLOR_NEAR(pixelAt(frame, 2 + 45 + 5, 2 + 30 + 5), kRed);
    EXPECT_COLOR_NEAR(pixelAt(frame, 2 + 15 + 5, 2 + 15 + 5), kBlack) << "the hidden one";
    EXPECT_COLOR_NEAR(pixelAt(frame, 2 + 12, 2 + 5), kBlack) << "the gap between sprites";
    // Eleven visible squares of 100 pixels each; none overlap, so the sum is exact.
    EXPECT_EQ(countNear(frame, Rect(0, 0, 64, 64), kRed, 8), 1100);

    // A sprite taken out of the batch draws itself again.
    batch->removeChild(sprites[0], true);
    // The sprite must forget its batch on removal, or it would go on leaving its drawing to a
    // parent it no longer has.
    EXPECT_EQ(sprites[0]->getBatchNode(), nullptr);
}

// A sprite that asks its batch to draw it through the texture × colour × u_color
// program, tinted by its own colour uniform.
class TintSprite : public engine::Sprite {
public:
    // Returns an autoreleased sprite, so a caller that wants to keep it beyond the pool must
    // retain it. The tint is set before anyone can draw with it.
    static TintSprite* create(engine::Texture2D* texture, const Color4B& tint) {
        auto* sprite = new TintSprite();
        sprite->initWithTexture(texture);
        sprite->tint_ = tint;
        sprite->autorelease();
        return sprite;
    }
    // Answers with the shared program from the cache, so sprites of this class name the same
    // program object and the batch can compare them.
    engine::GLProgram* getBatchProgram() const override {
        return engine::ShaderCache::getInstance()->programForKey(
            engine::kShaderPositionTextureColorUColor);
    }
    void setProgramUniforms(engine::GLProgram* program) const override {
        // Scales the channels from 0..255 to the 0..1 a shader expects. Alpha is fixed at 1, so
        // the tint's own alpha has no effect.
        program->setUniformLocationWith4f(program->getUniformLocationForName(engine::kUniformColor),
                                          tint_.r / 255.f, tint_.g / 255.f, tint_.b / 255.f, 1);
    }
    // A uniform holds one value for a whole draw call, so only sprites of equal tint can share
    // one. A plain sprite fails the cast and answers false.
    bool drawsLike(const engine::Sprite* other) const override {
        auto* tinted = dynamic_cast<const TintSprite*>(other);
        return tinted && tinted->tint_ == tint_;
    }

private:
    Color4B tint_;
};

TEST_F(NodeRenderTest, BatchDrawsWithTheSpritesCommonProgramOnlyWhenAllDrawAlike) {
    // White is expected wherever the batch falls back to its own program: the tints are then not
    // applied and the plain white texture shows.
    const struct {
        const char* name;
        Color4B first, second;
        bool plainSecond;
        Color4B expected;  // both sprites
    } cases[] = {
        {"both tinted alike: the sprites' program", kGreen, kGreen, false, kGreen},
        {"tints that differ: the batch's own", kGreen, kBlue, false, kWhite},
        {"a plain sprite among them: the batch's own", kGreen, kGreen, true, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame();
        engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create("white.png", 2);
        engine::Sprite* first = TintSprite::create(batch->getTexture(), c.first);
        engine::Sprite* second = c.plainSecond
                                     ? engine::Sprite::createWithTexture(batch->getTexture())
                                     : TintSprite::create(batch->getTexture(), c.second);
        first->setAnchorPoint(Point(0, 0));
        second->setAnchorPoint(Point(0, 0));
        first->setPosition(Point(2, 2));
        second->setPosition(Point(30, 30));
        batch->addChild(first);
        batch->addChild(second);
        // The counter runs on through the process, so only the difference across the visit says
        // anything.
        const unsigned long calls = engine::RenderCounters::drawCalls();
        batch->visit();
        EXPECT_EQ(engine::RenderCounters::drawCalls() - calls, 1u) << "one call either way";
        engine::Image frame = readFrame();
        // The sprites cover 2..22 by 2..12 and 30..50 by 30..40, so each probe lies inside one of
        // them.
        EXPECT_COLOR_NEAR(pixelAt(frame, 5, 5), c.expected);
        EXPECT_COLOR_NEAR(pixelAt(frame, 35, 35), c.expected);
    }
}

// A sprite draws from vertex arrays in its own memory: after a batch has drawn
// from its GL buffers, the sprite must find no buffer bound.
TEST_F(NodeRenderTest, ASpriteDrawnAfterABatchReadsItsOwnVertices) {
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create("red.png", 4);
    ASSERT_NE(batch, nullptr);
    engine::Sprite* inBatch = engine::Sprite::createWithTexture(batch->getTexture());
    inBatch->setAnchorPoint(Point(0, 0));
    inBatch->setPosition(Point(2, 2));
    batch->addChild(inBatch);
    engine::Sprite* alone = engine::Sprite::create("white.png");
    alone->setAnchorPoint(Point(0, 0));
    alone->setPosition(Point(30, 2));
    // Two rounds, so that the batch also draws with the GL state a lone sprite has left behind.
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        beginFrame();
        batch->visit();
        alone->visit();
        // Starts at a value no buffer has, so a query that writes nothing cannot pass for "none
        // bound".
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        // The cache must agree with GL itself: if it remembered another buffer, a later bind could
        // be skipped wrongly.
        EXPECT_EQ(engine::GLStateCache::boundArrayBuffer(), 0u);
        engine::Image frame = readFrame();
        SCOPED_TRACE(::testing::Message() << "frame " << frameNumber);
        // The batch's square gives 10 × 10 red pixels and the lone sprite 20 × 10 white ones, with
        // no overlap.
        EXPECT_EQ(countNear(frame, Rect(0, 0, 64, 32), kRed, 8), 100);
        EXPECT_EQ(countNear(frame, Rect(0, 0, 64, 32), kWhite, 8), 200);
    }
}

struct DrawCheckCase {
    const char* name;
    bool checks;
    bool logged;  // the pending error is reported by the sprite's draw
};

TEST_F(NodeRenderTest, ADrawChecksForGLErrorsOnlyWhileDrawChecksAreOn) {
    const DrawCheckCase cases[] = {{"on", true, true}, {"off", false, false}};
    // The switch holds for the whole process, so its value is kept here and put back after the
    // loop.
    const bool before = engine::drawErrorChecks();
    for (const DrawCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame();
        engine::Sprite* sprite = engine::Sprite::create("red.png");
        ASSERT_NE(sprite, nullptr);
        engine::setDrawErrorChecks(c.checks);
        // The error is raised after the sprite has been made and just before its draw, so loading
        // the texture cannot be what reports it.
        glEnable(0x7fff);  // not a capability: GL_INVALID_ENUM
        ::testing::internal::CaptureStderr();
        sprite->visit();
        std::string logged = ::testing::internal::GetCapturedStderr();
        // glGetError also clears the error it returns, so the next case starts without one.
        GLenum left = glGetError();
        EXPECT_EQ(
            logged.find("OpenGL error 0x0500 in engine/nodes/Sprite draw") != std::string::npos,
            c.logged)
            << logged;
        // With checks on, the draw has already fetched the error and none is left; with checks off
        // it is still waiting.
        EXPECT_EQ(left, c.logged ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_ENUM));
    }
    engine::setDrawErrorChecks(before);
}

// Three quads over a white texture; the node tints them and draws two.
class ThreeTileAtlas : public engine::AtlasNode {
public:
    // Sets up tiles of 8 × 8 with room for three quads. The quads have no content until
    // updateAtlasValues is called.
    static ThreeTileAtlas* create(engine::Texture2D* texture) {
        auto* node = new ThreeTileAtlas();
        node->initWithTexture(texture, 8, 8, 3);
        node->autorelease();
        return node;
    }
    void updateAtlasValues() override {
        for (unsigned int i = 0; i < 3; ++i) {
            // The tiles start at x = 4, 24 and 44 and are 8 wide, which leaves 12 clear pixels
            // between them.
            float x = 4.f + 20.f * i;
            engine::V3F_C4B_T2F_Quad quad;
            quad.bl.vertices = {x, 4, 0};
            quad.br.vertices = {x + 8, 4, 0};
            quad.tl.vertices = {x, 12, 0};
            quad.tr.vertices = {x + 8, 12, 0};
            // The image's top row is at texture coordinate 0, so the bottom corners take 1. Each
            // tile shows the whole texture.
            quad.bl.texCoords = {0, 1};
            quad.br.texCoords = {1, 1};
            quad.tl.texCoords = {0, 0};
            quad.tr.texCoords = {1, 0};
            // White vertices leave the texture unchanged, so the colour seen on screen comes from
            // the node alone.
            for (auto* v : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) v->colors = kWhite;
            getTextureAtlas()->updateQuad(quad, i);
        }
    }
};

TEST_F(NodeRenderTest, AtlasNodeDrawsItsQuadsTintedWithTheNodeColour) {
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage("white.png");
    ThreeTileAtlas* atlas = ThreeTileAtlas::create(texture);
    // Called by hand, since the node's set-up does not fill the quads. Writing them marks the
    // atlas dirty, and the next draw uploads them.
    atlas->updateAtlasValues();
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_TRUE(atlas->getTextureAtlas()->isDirty());
    atlas->setColor(engine::Color3B(0, 0, 255));
    // The third quad stays in the atlas but is not drawn; its tile, 44..52, must stay black.
    atlas->setQuadsToDraw(2);
    atlas->visit();
    EXPECT_FALSE(atlas->getTextureAtlas()->isDirty()) << "uploaded by the draw";
    engine::Image frame = readFrame();
    EXPECT_COLOR_NEAR(pixelAt(frame, 8, 8), kBlue);
    EXPECT_COLOR_NEAR(pixelAt(frame, 28, 8), kBlue);
    EXPECT_COLOR_NEAR(pixelAt(frame, 48, 8), kBlack) << "past the quads to draw";

    beginFrame();
    atlas->setOpacity(128);
    // The third tile now appears without another updateAtlasValues: the number to draw is separate
    // from the stored quads. Opacity 128 over black gives half blue.
    atlas->setQuadsToDraw(3);
    atlas->visit();
    frame = readFrame();
    EXPECT_COLOR_NEAR(pixelAt(frame, 48, 8), Color4B(0, 0, 128, 255));
}

TEST_F(NodeRenderTest, RenderTextureShowsWhatWasDrawnIntoIt) {
    engine::RenderTexture* canvas = engine::RenderTexture::create(16, 16);
    ASSERT_NE(canvas, nullptr);
    engine::Sprite* red = engine::Sprite::create("red.png");
    red->setAnchorPoint(Point(0, 0));
    red->setScale(0.8f);  // 8 × 8 in the bottom-left corner of the canvas
    // Drawing goes to the canvas from here until end(), which must come before the frame is read,
    // as that is when the screen is the target again.
    canvas->beginWithClear(0, 0, 0, 0);
    red->visit();
    canvas->end();
    EXPECT_COLOR_NEAR(pixelAt(readFrame(), 4, 4), kBlack) << "nothing reached the screen";

    canvas->setPosition(Point(32, 32));  // the canvas spans 24..40, centred there
    canvas->visit();
    engine::Image frame = readFrame();
    EXPECT_COLOR_NEAR(pixelAt(frame, 26, 26), kRed);
    // The canvas starts at 24 and the red part is 8 wide, so 31 is its last pixel both ways.
    EXPECT_COLOR_NEAR(pixelAt(frame, 31, 31), kRed);
    EXPECT_COLOR_NEAR(pixelAt(frame, 36, 36), kBlack) << "cleared to transparent";
    EXPECT_COLOR_NEAR(pixelAt(frame, 26, 36), kBlack)
        << "upright: the red part stays at the bottom";
    // 8 × 8 pixels: the canvas is shown at its own size, neither stretched nor smeared at the
    // edges.
    EXPECT_EQ(countNear(frame, Rect(0, 0, 64, 64), kRed, 8), 64);
}

TEST_F(NodeRenderTest, LabelRendersGlyphsOfItsFillColourInsideItsContentSize) {
    engine::FontDefinition definition;
    definition.m_fontSize = 20;
    definition.m_fontFillColor = engine::Color3B(0, 255, 0);
    engine::LabelTTF* label = engine::LabelTTF::createWithFontDefinition("Hi", definition);
    ASSERT_NE(label, nullptr);
    Size size = label->getContentSize();
    // Glyph sizes depend on the font, so only lower bounds are checked here and for the pixel
    // counts below.
    EXPECT_GT(size.width, 10);
    EXPECT_GT(size.height, 15);
    EXPECT_EQ(label->getTexture()->getContentSize(), size);
    label->setPosition(Point(32, 32));
    label->visit();
    engine::Image frame = readFrame();
    // The label is centred on its position, so its box reaches half its size to each side.
    Rect box(32 - size.width / 2, 32 - size.height / 2, size.width, size.height);
    int inside = countNear(frame, box, kGreen, 40);
    EXPECT_GT(inside, 20) << "glyph pixels of the fill colour";
    EXPECT_EQ(countNear(frame, Rect(0, 0, 64, 64), kGreen, 40), inside)
        << "nothing outside the content size";
    // If the label's texture were filled behind the glyphs, few black pixels would be left inside
    // the box.
    EXPECT_GT(countNear(frame, box, kBlack, 8), inside) << "between glyphs stays clear";

    // A longer text renders again, wider; a stroke adds its colour around the glyphs.
    label->setString("Hi Hi");
    // The new size must be known before the label is drawn again, since layout may ask for it
    // first.
    EXPECT_GT(label->getContentSize().width, size.width);
    beginFrame();
    label->enableStroke(engine::Color3B(255, 0, 0), 2);
    label->visit();
    frame = readFrame();
    EXPECT_GT(countNear(frame, Rect(0, 0, 64, 64), kRed, 40), 20);
    // The fill must survive beside the stroke: a stroke painted over the glyphs would leave hardly
    // any green.
    EXPECT_GT(countNear(frame, Rect(0, 0, 64, 64), kGreen, 40), 10);
}

// A label's texture exists only in memory; losing the context must not lose it.
TEST_F(NodeRenderTest, LabelAndFileSpritesDrawAgainAfterTheContextIsRecreated) {
    engine::FontDefinition definition;
    definition.m_fontSize = 20;
    definition.m_fontFillColor = engine::Color3B(0, 255, 0);
    engine::LabelTTF* label = engine::LabelTTF::createWithFontDefinition("Hi", definition);
    engine::Sprite* sprite = engine::Sprite::create("red.png");
    label->setPosition(Point(20, 40));
    sprite->setPosition(Point(50, 10));

    // The new context knows none of the old GL objects. They are made again by reloadGLObjects,
    // which has to run before anything is drawn.
    ASSERT_TRUE(engine::EGLView::getSharedView()->recreateContext());
    engine::FrameRenderer::reloadGLObjects();
    beginFrame();
    label->visit();
    sprite->visit();
    engine::Image frame = readFrame();
    // The label's area starts at y = 20 and the sprite ends at 15, so neither can pass for the
    // other. One texture can be read from its file again, the other only from memory.
    EXPECT_GT(countNear(frame, Rect(0, 20, 64, 44), kGreen, 40), 20);
    EXPECT_COLOR_NEAR(pixelAt(frame, 50, 10), kRed);
}

TEST_F(NodeRenderTest, AnimateShowsEachFrameForItsShareOfTheDuration) {
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage("quadrants.png");
    std::vector<engine::SpriteFrame*> frames = {
        engine::SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8)),   // red
        engine::SpriteFrame::createWithTexture(texture, Rect(8, 0, 8, 8)),   // green
        engine::SpriteFrame::createWithTexture(texture, Rect(0, 8, 8, 8))};  // blue
    // Three frames of half a second each make the 1.5 seconds checked next.
    engine::Animation* animation = engine::Animation::createWithSpriteFrames(frames, 0.5f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 1.5f);
    engine::AnimationCache::getInstance()->addAnimation(animation, "walk");
    EXPECT_EQ(engine::AnimationCache::getInstance()->animationByName("walk"), animation);

    // Starts on the last frame, so the step at t = 0 passes only if the action really sets the
    // first one.
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(frames[2]);
    engine::Animate* animate = engine::Animate::create(animation);
    EXPECT_FLOAT_EQ(animate->getDuration(), 1.5f);
    animate->startWithTarget(sprite);
    const struct {
        float t;
        int frame;
    } steps[] = {{0.f, 0}, {0.3f, 0}, {0.34f, 1}, {0.66f, 1}, {0.67f, 2}, {1.f, 2}};
    for (const auto& step : steps) {
        // The time is a share of the duration, so frames change at 1/3 and 2/3: 0.34 × 3 = 1.02
        // gives frame 1, 0.66 × 3 = 1.98 still frame 1, and 0.67 × 3 = 2.01 frame 2. At t = 1 the
        // product is 3, past the last index, and the last frame must stay.
        animate->update(step.t);
        EXPECT_TRUE(sprite->isFrameDisplayed(frames[step.frame])) << "t = " << step.t;
    }
    // This cache is not emptied by TearDown, so the test removes its own entry.
    engine::AnimationCache::getInstance()->removeAnimationByName("walk");
    EXPECT_EQ(engine::AnimationCache::getInstance()->animationByName("walk"), nullptr);
}

struct BarCase {
    float percentage;
    int filledWidth;  // of 20, filling from the left
};

TEST_F(NodeRenderTest, ProgressBarFillsItsShareOfTheWidth) {
    const BarCase cases[] = {{50, 10}, {100, 20}, {25, 5}, {0, 0}};
    for (const BarCase& c : cases) {
        beginFrame();
        engine::ProgressTimer* bar =
            engine::ProgressTimer::create(engine::Sprite::create("white.png"));
        bar->setType(engine::ProgressTimer::Type::BAR);
        // The midpoint at the left edge with a change rate of (1, 0) makes the bar grow rightwards
        // only, at its full height.
        bar->setMidpoint(Point(0, 0));
        bar->setBarChangeRate(Point(1, 0));
        bar->setPercentage(c.percentage);
        bar->setAnchorPoint(Point(0, 0));
        bar->setPosition(Point(10, 20));  // 20 × 10 at 10..30 × 20..30
        bar->visit();
        engine::Image frame = readFrame();
        SCOPED_TRACE(::testing::Message() << c.percentage << " %");
        // At 25 % the bar is 5 of 20 pixels wide and 10 high, so 50 are white. The same number
        // inside the filled part alone shows that it starts at the left; at 0 % both are 0.
        EXPECT_EQ(countNear(frame, Rect(0, 0, 64, 64), kWhite, 8), c.filledWidth * 10);
        EXPECT_EQ(countNear(frame, Rect(10, 20, c.filledWidth, 10), kWhite, 8), c.filledWidth * 10);
    }
    // A timer needs a sprite to show; without one, create gives none.
    EXPECT_EQ(engine::ProgressTimer::create(nullptr), nullptr);
}

TEST_F(NodeRenderTest, RadialProgressSweepsClockwiseFromTwelve) {
    engine::ProgressTimer* timer = engine::ProgressTimer::create(engine::Sprite::create("red.png"));
    timer->setScale(4);  // 40 × 40 centred at (32, 32)
    timer->setPosition(Point(32, 32));
    timer->setPercentage(25);
    timer->visit();
    engine::Image frame = readFrame();
    // A quarter of the sweep fills just the top right quadrant. The four probes are the quadrants'
    // middles, 10 pixels from the centre each way.
    EXPECT_COLOR_NEAR(pixelAt(frame, 42, 42), kRed);  // top right
    EXPECT_COLOR_NEAR(pixelAt(frame, 22, 42), kBlack);
    EXPECT_COLOR_NEAR(pixelAt(frame, 42, 22), kBlack);
    EXPECT_COLOR_NEAR(pixelAt(frame, 22, 22), kBlack);
    // A quadrant is 20 × 20 = 400 pixels; the margin of 30 allows for the sweep's edges falling
    // differently on the pixel grid.
    EXPECT_NEAR(countNear(frame, Rect(0, 0, 64, 64), kRed, 8), 400, 30);
}

TEST_F(NodeRenderTest, DirectorFrameDrawsSpritesLabelsAndBarsByZOrderAndVisibility) {
    engine::EGLView* view = engine::EGLView::getSharedView();
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(view);
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* under = engine::Sprite::create("white.png");
    engine::Sprite* over = engine::Sprite::create("red.png");
    engine::Sprite* hidden = engine::Sprite::create("quadrants.png");
    under->setPosition(Point(20, 20));
    over->setPosition(Point(20, 20));
    hidden->setPosition(Point(50, 50));
    hidden->setVisible(false);
    // Added before the white sprite but with the higher z-order, so the result shows sorting by z
    // and not by order of adding.
    scene->addChild(over, 2);
    scene->addChild(under, 1);
    scene->addChild(hidden, 3);
    engine::FontDefinition definition;
    definition.m_fontSize = 20;
    definition.m_fontFillColor = engine::Color3B(0, 255, 0);
    engine::LabelTTF* label = engine::LabelTTF::createWithFontDefinition("HI", definition);
    label->setPosition(Point(48, 20));
    scene->addChild(label);
    engine::ProgressTimer* bar = engine::ProgressTimer::create(engine::Sprite::create("white.png"));
    bar->setType(engine::ProgressTimer::Type::BAR);
    bar->setMidpoint(Point(0, 0));
    bar->setBarChangeRate(Point(1, 0));
    bar->setPercentage(50);
    bar->setAnchorPoint(Point(0, 0));
    bar->setPosition(Point(0, 54));  // 10 of its 20 pixels across, 54..64 high
    scene->addChild(bar);
    // The director is shared by the process and may still run a scene of an earlier test; only the
    // first scene is started with runWithScene.
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    glClearColor(0, 0, 1, 1);  // whatever is left from before, the frame clears it
    glClear(GL_COLOR_BUFFER_BIT);
    // Blue is already in the frame and black is the clear colour now, so a pixel no node covers is
    // black only if the main loop clears.
    glClearColor(0, 0, 0, 1);
    director->mainLoop();
    engine::Image frame = readFrame();
    EXPECT_COLOR_NEAR(pixelAt(frame, 20, 20), kRed) << "the higher z-order on top";
    // White spans 10..30 and red only 15..25, so x = 28 shows the lower sprite.
    EXPECT_COLOR_NEAR(pixelAt(frame, 28, 20), kWhite) << "the wider sprite below shows";
    EXPECT_COLOR_NEAR(pixelAt(frame, 50, 50), kBlack) << "hidden";
    EXPECT_COLOR_NEAR(pixelAt(frame, 60, 5), kBlack) << "cleared";
    EXPECT_GT(countNear(frame, Rect(36, 10, 28, 20), kGreen, 40), 10) << "the label";
    // Half of 20 pixels across and 10 high make 100. The other white sprite ends at y = 25, well
    // below this area.
    EXPECT_EQ(countNear(frame, Rect(0, 54, 64, 10), kWhite, 8), 100) << "the bar at 50 %";

    // What the host's screenshots hold.
    ASSERT_TRUE(engine::FrameRenderer::saveFrameToPNG(view, dir_ + "shot.png"));
    engine::Image shot;
    ASSERT_TRUE(shot.initWithImageFile("shot.png"));
    EXPECT_COLOR_NEAR(pixelAt(shot, 20, 20), kRed);
    // The bar lies near the top of the frame, so a screenshot saved upside down would show black
    // here.
    EXPECT_COLOR_NEAR(pixelAt(shot, 5, 58), kWhite);
}

}  // namespace

namespace {

// A node that draws straight through GL, as nodes other than sprites do.
class GreenSquare : public engine::Node {
public:
    static GreenSquare* create() {
        auto* node = new GreenSquare();
        node->init();
        node->autorelease();
        return node;
    }
    // Covers 20..44 both ways and with it the middle of the frame. Since it bypasses the sprites'
    // sharing, sprites visited earlier must reach GL before it or they would end up on top.
    void draw() override {
        engine::DrawPrimitives::drawSolidRect(Point(20, 20), Point(44, 44),
                                              engine::Color4F(0, 1, 0, 1));
    }
};

}  // namespace

// Sprites drawn by themselves share draws while nothing tells them apart, and
// the frame still shows them in tree order: the last one drawn on a place is
// what the place shows.
TEST_F(NodeRenderTest, SpritesDrawnOneByOneShareADrawUntilTheirStateChanges) {
    // The expected calls follow the runs of equal state: red, white, red changes twice and needs
    // 3, while red, red, white changes once and needs 2.
    const struct {
        const char* name;
        std::vector<const char*> children;  // a texture file, "raw" or "added" (red, additive)
        unsigned long calls;
        Color4B center;
    } cases[] = {
        {"one texture", {"red.png", "red.png", "red.png"}, 1, kRed},
        {"a texture between", {"red.png", "white.png", "red.png"}, 3, kRed},
        {"ending on the other texture", {"red.png", "red.png", "white.png"}, 2, kWhite},
        {"a raw draw between", {"red.png", "raw", "red.png"}, 3, kRed},
        {"a raw draw last", {"red.png", "red.png", "raw"}, 2, kGreen},
        {"another blend", {"red.png", "added", "red.png"}, 3, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame();
        engine::Node* root = engine::Node::create();
        for (const char* child : c.children) {
            // Held as a string so that the comparisons below compare text and not pointers.
            const std::string what = child;
            engine::Node* node = nullptr;
            if (what == "raw") {
                node = GreenSquare::create();
            } else {
                // The "added" child uses the red texture too, so the blend function is the only
                // thing that sets it apart from its neighbours.
                engine::Sprite* sprite = engine::Sprite::create(what == "added" ? "red.png" : what);
                ASSERT_NE(sprite, nullptr);
                if (what == "added") sprite->setBlendFunc({GL_ONE, GL_ONE});
                // Each covers the middle of the frame.
                sprite->setScale(4);
                sprite->setPosition(Point(32, 32));
                node = sprite;
            }
            root->addChild(node);
        }
        const unsigned long before = engine::RenderCounters::drawCalls();
        root->visit();
        // Sprites that share a draw may still be waiting after the visit. Ending the frame sends
        // them, so the counter and the pixels are read only after it.
        engine::FrameRenderer::endFrame();
        EXPECT_EQ(engine::RenderCounters::drawCalls() - before, c.calls);
        // All children cover this point, so it shows the last one in tree order.
        EXPECT_COLOR_NEAR(pixelAt(readFrame(), 32, 32), c.center);
    }
}
