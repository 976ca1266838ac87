/*
 * Builds rectangles, wallpaper layers, touches, script-call actions and a named component directly
 * in C++, then checks their stored state, their reference counts and, for those that draw, the
 * pixels of a rendered frame. The fixture opens a 1280 x 720 screen and writes a small atlas with
 * its frame list into a temporary folder, which becomes the resource root before a test creates
 * anything. Tests for another screen shape call useScreen again before they create their nodes.
 * Drawing tests put the node in a scene, run one main loop and read the frame back. Touch phases
 * go to a layer that writes them into a string.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "NodesTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "nodes/CZCallFuncNO.h"
#include "nodes/CZExtentInfoComponent.h"
#include "nodes/CZRectangleNode.h"
#include "nodes/CZTouch.h"
#include "nodes/LayerTouchDispatcher.h"
#include "nodes/WallpaperLayer.h"
#include "support/TempDir.h"

using engine::Color4B;
using nodes_test::near;
using nodes_test::pixelAt;

namespace {

const Color4B kHorzColour(0, 200, 0, 255);
const Color4B kVertColour(0, 0, 220, 255);

// Wallpaper fixture: img/ui/wallpaper.png holds a green 64 x 64 horizontal bar
// frame at x 0 and a blue 64 x 64 vertical bar frame at x 64.
class SmallNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal check in SetUp keeps the test body from running, so without a GL context the
        // tests stop here and do not go on to use the missing screen.
        ASSERT_TRUE(nodes_test::useScreen(1280, 720)) << "no headless GL context";
        std::string ui = root_ / "img/ui";
        std::filesystem::create_directories(ui);
        writeAtlas(ui + "/wallpaper.png");
        // Each entry gives a frame's name, x, y, width and height; the last two arguments are the
        // size of the whole atlas, 128 x 64.
        nodes_test::writeFrameList(
            ui + "/wallpaper.plist", "wallpaper.png",
            {{"wallpaper_horz.png", 0, 0, 64, 64}, {"wallpaper_vert.png", 64, 0, 64, 64}}, 128, 64);
        engine::FileUtils::getInstance()->setResourceRoot(root_.path());
        // The root has just changed, so remembered file lookups from an earlier test would point
        // into that test's folder.
        engine::FileUtils::getInstance()->purgeCachedEntries();
    }

    void TearDown() override { nodes_test::endScene(); }

    static void writeAtlas(const std::string& path) {
        std::vector<unsigned char> rgba(128 * 64 * 4);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                const Color4B& c = x < 64 ? kHorzColour : kVertColour;
                // Rows are 128 pixels of 4 bytes each. Pixel (64, 0) starts at byte 256 and is the
                // first one of the blue half.
                unsigned char* p = &rgba[(y * 128 + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        }
        engine::Image image;
        image.initWithRawData(rgba.data(), 128, 64, false);
        image.saveToPNG(path);
    }

    // GoogleTest builds a new fixture object for each test, so every test gets a folder of its
    // own.
    testing_support::TempDir root_;
};

struct RectangleCase {
    const char* name;
    // A plain function pointer accepts only lambdas that capture nothing, which is why the colour
    // they use is a constant at namespace scope.
    CZRectangleNode* (*make)();
    Color4B colour;
    float width, height;
};

const Color4B kSomeColour(10, 20, 30, 40);

TEST_F(SmallNodesTest, RectangleCreatorsStoreColourAndSize) {
    const RectangleCase cases[] = {
        {"no arguments", [] { return CZRectangleNode::create(); }, Color4B(0, 0, 0, 0), 0, 0},
        {"colour", [] { return CZRectangleNode::create(kSomeColour); }, kSomeColour, 0, 0},
        {"colour and size", [] { return CZRectangleNode::create(kSomeColour, 30, 12); },
         kSomeColour, 30, 12},
    };
    for (const RectangleCase& c : cases) {
        CZRectangleNode* node = c.make();
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->getColor(), c.colour) << c.name;
        EXPECT_FLOAT_EQ(node->getContentSize().width, c.width) << c.name;
        EXPECT_FLOAT_EQ(node->getContentSize().height, c.height) << c.name;
    }
}

TEST_F(SmallNodesTest, RectangleColourAndOpacityChangeTheirOwnChannelsOnly) {
    CZRectangleNode* node = CZRectangleNode::create(Color4B(1, 2, 3, 4), 5, 5);
    node->setColor(engine::Color3B(100, 110, 120));
    // A Color3B carries no alpha, so the 4 given at creation must survive setColor; setOpacity
    // then replaces that channel alone.
    EXPECT_EQ(node->getColor(), Color4B(100, 110, 120, 4));
    node->setOpacity(200);
    EXPECT_EQ(node->getColor(), Color4B(100, 110, 120, 200));
}

TEST_F(SmallNodesTest, RectangleDrawsItsOutlineAndLeavesTheInsideEmpty) {
    // At 640 x 960 the scale is 1, so design units equal pixels and the node's coordinates can be
    // used to read the frame.
    ASSERT_TRUE(nodes_test::useScreen(640, 960));
    engine::Scene* scene = engine::Scene::create();
    CZRectangleNode* node = CZRectangleNode::create(Color4B(255, 0, 0, 255), 200, 100);
    // The rectangle covers x 100 to 300 and y 300 to 400. The points tested below are the middles
    // of its four edges, and (200, 350) is its centre.
    node->setPosition(100, 300);
    scene->addChild(node);
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->mainLoop();
    engine::Image frame = nodes_test::renderFrame();

    // A thin line may land on the pixel to either side of its exact position, so a 3 x 3 block
    // around the point is searched.
    auto redNear = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (near(pixelAt(frame, x + dx, y + dy), Color4B(255, 0, 0, 255), 40)) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(redNear(100, 350)) << "left edge";
    EXPECT_TRUE(redNear(300, 350)) << "right edge";
    EXPECT_TRUE(redNear(200, 300)) << "bottom edge";
    EXPECT_TRUE(redNear(200, 400)) << "top edge";
    EXPECT_TRUE(near(pixelAt(frame, 200, 350), Color4B(0, 0, 0, 255))) << "inside not filled";
}

TEST_F(SmallNodesTest, WallpaperBarsFlankTheDesignAreaOnAWideScreen) {
    WallpaperLayer* layer = WallpaperLayer::create();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getLeftBar(), nullptr);
    // 1280 x 720: scale 0.75, so the design area starts (1280 - 480) / 2 / 0.75 in.
    const float ox = (1280.0f - 480.0f) / 2 / 0.75f;
    EXPECT_NEAR(layer->getLeftBar()->boundingBox().getMaxX(), ox, 0.01);
    EXPECT_NEAR(layer->getLeftBar()->getPositionY(), 0, 0.01);
    EXPECT_NEAR(layer->getRightBar()->boundingBox().getMinX(), ox + 640, 0.01);
    EXPECT_NEAR(layer->getRightBar()->getPositionY(), 0, 0.01);
    EXPECT_TRUE(layer->getLeftBar()->isFlipX());
    EXPECT_FALSE(layer->getRightBar()->isFlipX());
    EXPECT_TRUE(layer->getBottomBar()->isFlipY());
    EXPECT_FALSE(layer->getTopBar()->isFlipY());
}

TEST_F(SmallNodesTest, WallpaperBarsLieAboveAndBelowOnATallScreen) {
    ASSERT_TRUE(nodes_test::useScreen(720, 1280));
    WallpaperLayer* layer = WallpaperLayer::create();
    ASSERT_NE(layer, nullptr);
    // The width now sets the scale, 720 / 640 = 1.125. The design area takes 1080 of the 1280
    // pixels, which leaves 100 on each side, or 88.89 design units.
    const float oy = (1280.0f - 1.125f * 960) / 2 / 1.125f;
    EXPECT_NEAR(layer->getTopBar()->boundingBox().getMinY(), oy + 960, 0.01);
    EXPECT_NEAR(layer->getBottomBar()->boundingBox().getMaxY(), oy, 0.01);
    EXPECT_NEAR(layer->getTopBar()->getPositionX(), 0, 0.01);
}

TEST_F(SmallNodesTest, WallpaperFramesStayLoadedWhileAnyWallpaperLives) {
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    WallpaperLayer* first = WallpaperLayer::create();
    WallpaperLayer* second = WallpaperLayer::create();
    first->retain();
    second->retain();
    // Clearing the pool leaves each layer with the test's reference only, so each release below
    // destroys its layer at once.
    engine::AutoreleasePool::current()->clear();
    const int before = WallpaperLayer::liveCount();
    ASSERT_NE(frames->spriteFrameByName("wallpaper_horz.png"), nullptr);

    first->release();
    EXPECT_EQ(WallpaperLayer::liveCount(), before - 1);
    EXPECT_NE(frames->spriteFrameByName("wallpaper_horz.png"), nullptr);
    EXPECT_NE(engine::TextureCache::getInstance()->textureForKey("img/ui/wallpaper.png"), nullptr);

    second->release();
    EXPECT_EQ(WallpaperLayer::liveCount(), before - 2);
    // The last layer takes both frames and the atlas texture with it. The checks above show that
    // they stay while second is still alive.
    EXPECT_EQ(frames->spriteFrameByName("wallpaper_horz.png"), nullptr);
    EXPECT_EQ(frames->spriteFrameByName("wallpaper_vert.png"), nullptr);
    EXPECT_EQ(engine::TextureCache::getInstance()->textureForKey("img/ui/wallpaper.png"), nullptr);
}

TEST_F(SmallNodesTest, WallpaperBarsShowBesideTheDesignAreaOfA1280x720Frame) {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(WallpaperLayer::create());
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->mainLoop();
    engine::Image frame = nodes_test::renderFrame();
    // Design units to pixels is x 0.75; the bars are 64 design units square.
    EXPECT_TRUE(near(pixelAt(frame, static_cast<int>((533.3f - 32) * 0.75f), 20), kHorzColour))
        << "left bar";
    EXPECT_TRUE(near(pixelAt(frame, static_cast<int>((1173.3f + 32) * 0.75f), 20), kHorzColour))
        << "right bar";
    EXPECT_TRUE(near(pixelAt(frame, 640, 20), Color4B(0, 0, 0, 255))) << "design area empty";
    EXPECT_TRUE(near(pixelAt(frame, 300, 20), Color4B(0, 0, 0, 255))) << "beyond the bar";
}

TEST_F(SmallNodesTest, CallFuncKeepsItsObjectAliveAndCopiesRetainAgain) {
    engine::Node* payload = engine::Node::create();
    payload->retain();
    engine::AutoreleasePool::current()->clear();
    // The node had the pool's reference and the test's; clearing the pool leaves one, which makes
    // the counts below easy to follow: 2 with the action and 3 with its copy.
    ASSERT_EQ(payload->getReferenceCount(), 1u);
    {
        // The id 7 is only stored and copied here, since neither action is started.
        CZCallFuncNO* action = CZCallFuncNO::create(7, payload);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->getObject(), payload);
        EXPECT_EQ(payload->getReferenceCount(), 2u);
        CZCallFuncNO* copy = action->copy();
        EXPECT_EQ(copy->getObject(), payload);
        EXPECT_EQ(copy->getScriptHandler(), 7);
        EXPECT_EQ(payload->getReferenceCount(), 3u);
    }
    engine::AutoreleasePool::current()->clear();
    EXPECT_EQ(payload->getReferenceCount(), 1u) << "released with the actions";
    payload->release();
    EXPECT_EQ(CZCallFuncNO::create(0, nullptr), nullptr) << "no handler, no action";
}

TEST_F(SmallNodesTest, ExtentInfoIsANamedComponentWithItsOwnDictionaryAndOneReference) {
    CZExtentInfoComponent* component = CZExtentInfoComponent::create();
    // An autoreleased component would lose its reference here, so reading 1 afterwards shows that
    // the reference belongs to the caller.
    engine::AutoreleasePool::current()->clear();
    ASSERT_EQ(component->getReferenceCount(), 1u) << "not autoreleased";
    EXPECT_EQ(component->getName(), "ExtentInfo");
    ASSERT_NE(component->getDictionary(), nullptr);
    EXPECT_EQ(component->getDictionary()->count(), 0u);
    component->getDictionary()->setObject(engine::String::create("v"), "k");

    engine::Node* node = engine::Node::create();
    node->addComponent(component);
    // The node holds its own reference by now, so the creator's can go and the component is still
    // found by name.
    component->release();
    auto* found = dynamic_cast<CZExtentInfoComponent*>(node->getComponent("ExtentInfo"));
    ASSERT_EQ(found, component);
    EXPECT_EQ(found->getDictionary()->valueForKey("k")->getCString(), std::string("v"));
}

TEST_F(SmallNodesTest, ScriptTouchStartsEmpty) {
    CZTouch* touch = CZTouch::create();
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->getId(), 0);
    EXPECT_FLOAT_EQ(touch->getLocationInView().x, 0);
    EXPECT_FLOAT_EQ(touch->getLocationInView().y, 0);
    touch->setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch->getId(), 3);
}

// Records which one-touch handler ran, with which touch and event.
class RecordingLayer : public engine::Layer {
public:
    static RecordingLayer* create(bool claims) {
        auto* layer = new RecordingLayer();
        layer->init();
        layer->claims = claims;
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override {
        note("began", touch, event);
        return claims;
    }
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override {
        note("moved", touch, event);
    }
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override {
        note("ended", touch, event);
    }
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override {
        note("cancelled", touch, event);
    }
    // Adds, for example, "began(touch) " when the touch is the expected one and there is no event.
    // A wrong touch or a non-null event changes the text, so one string comparison covers order,
    // touch and event.
    void note(const char* what, engine::Touch* touch, engine::Event* event) {
        calls += std::string(what) + (touch == expected ? "(touch)" : "(other)") +
                 (event ? "+event " : " ");
    }
    bool claims = false;
    // Compared by pointer; the test must set it before the first phase is sent, otherwise touches
    // are recorded as "(other)".
    engine::Touch* expected = nullptr;
    std::string calls;
};

TEST_F(SmallNodesTest, DispatcherForwardsEachPhaseToTheLayerWithoutAnEvent) {
    // The phases after began are forwarded even when the layer refused the touch: the dispatcher
    // passes back the answer but does not act on it.
    for (bool claims : {true, false}) {
        RecordingLayer* layer = RecordingLayer::create(claims);
        CZTouch* touch = CZTouch::create();
        layer->expected = touch;
        EXPECT_EQ(LayerTouchDispatcher::ccTouchBegan(layer, touch), claims);
        LayerTouchDispatcher::ccTouchMoved(layer, touch);
        LayerTouchDispatcher::ccTouchEnded(layer, touch);
        LayerTouchDispatcher::ccTouchCancelled(layer, touch);
        EXPECT_EQ(layer->calls, "began(touch) moved(touch) ended(touch) cancelled(touch) ");
    }
}

}  // namespace
