// The update screen in one process, without a JVM: the self-update's test
// stand-in for the device (files on disk, every question answered yes a frame
// later), the demo's first release as the app package, its update-server
// folder served on 127.0.0.1, and the frame read back from the headless GL view.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "../nodes/NodesTestSupport.h"
#include "../update/TestHost.h"
#include "DemoReleases.h"
#include "app/GameApplication.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/nodes/LabelTTF.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "nodes/WallpaperLayer.h"
#include "qev/BuildSettings.h"
#include "storage/CZFileUtils.h"
#include "storage/FilePacker.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "update/AutoUpdateController.h"
#include "update/GameStartReport.h"
#include "screen/NetworkLoadingForm.h"
#include "screen/UpgradeLayer.h"
#include "update/UpdateScreenDefaults.h"
#include "screen/UpgradeScene.h"

using engine::Color4B;
using nodes_test::pixelAt;

namespace {

// Reads bytes unchanged, which the binary packages need. A file that cannot be opened gives an
// empty string, so a comparison with expected content fails in the test itself.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo's English texts, as the screen should show them.
Json::Value englishTexts() {
    // Taken from the source tree, not from the packed release, so the expected texts do not pass
    // through the archive code under test.
    const std::string text =
        readFile(std::string(QEV_SOURCE_DIR) + "/demo/src/common/config/language/english.json");
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    return root;
}

// Each lookup reads and parses the file again. A key the file lacks gives an empty string.
std::string text(const char* key) {
    return englishTexts()[key].asString();
}

// Builds the expected status line. The first argument is the amount still to come, not the amount
// received: 1024 of 4096 bytes received is downloading(3072, ...). The language text is the format
// itself and must take a string and then a floating-point number, in that order.
std::string downloading(int bytes, float percent) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, text("Upgrade_Downloading").c_str(),
                  AutoUpdateController::getFormatedDownloadSize(bytes).c_str(), percent);
    return buffer;
}

class UpdateScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One server for the whole suite, because its port is written into the releases and those
        // are built once.
        server_ = new testing_support::TestHttpServer(
            testing_support::TestHttpServer::Options{"", "[]", 300});
    }
    // Takes the server's work folder with it.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        // Comes first, since the next line needs the server's port.
        ASSERT_TRUE(server_->isRunning()) << server_->error();
        static screen_test::DemoReleases releases(server_->port());
        ASSERT_FALSE(releases.root().empty()) << "the demo releases could not be built";
        // Points at the function's static object, which the fixture does not own. It must be set
        // before serveDemo(), which reads the server folder through it.
        releases_ = &releases;
        // Drops the rules of the test before and serves the demo's folder as built.
        serveDemo("[]");
        ASSERT_TRUE(nodes_test::useScreen(640, 960)) << "no headless GL context";
        platform_.assetsRoot = releases.release("1.0.0.0");
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(releases.release("1.0.0.0"));
        files->setWritablePath(writable_.path() + "/");
        // A test that updated has moved the search paths and the main archive.
        files->setSearchPaths({});
        // The name has no folder in it, so the resource root and the search paths are put back
        // before the archive is loaded.
        CZFileUtils::shareFileUtils()->reloadFilePacker("rvqapzd.bat");
    }

    void TearDown() override {
        engine::Director* director = engine::Director::getInstance();
        director->setOpenGLView(nullptr);
        // Tests that use only an idle layer have no running scene and skip the shutdown. For the
        // others the main loop runs once more to carry out the end that was asked for.
        if (director->getRunningScene()) {
            director->end();
            director->mainLoop();
        }
        // Objects still waiting in the pool are released here, while the members of the fixture
        // are alive.
        engine::AutoreleasePool::current()->clear();
    }

    // The server folder is served through rules, since it is built after the
    // server has started (the releases need its port).
    void serveDemo(const std::string& extraRules) {
        const std::string dir = releases_->server();
        // Cuts off the closing bracket so that more rules can follow: "[]" becomes "[", and
        // "[{...}]" becomes "[{...}". The argument must therefore be a JSON array that ends
        // exactly with its bracket.
        std::string rules = extraRules.substr(0, extraRules.size() - 1);
        // More than one character left means that there is a rule to separate from the next.
        if (rules.size() > 1) rules += ",";
        // The extra rules stand before these. Tests use that to replace the answer for ver.txt,
        // which is in this list too.
        for (const char* file : {"ver.txt", "verdetail.txt", "1_0_0_1.dat", "1_0_0_2.dat"}) {
            std::string body = readFile(dir + "/qevdemo/" + file);
            std::string hex;
            char pair[3];
            // Bytes go out as two hex digits, since the packages are not text that JSON could
            // hold; a newline becomes 0a. The loop variable is unsigned because a negative char
            // would be widened to eight digits and cut to the wrong two.
            for (unsigned char c : body) {
                std::snprintf(pair, sizeof pair, "%02x", c);
                hex += pair;
            }
            rules += std::string("{\"path\": \"/qevdemo/") + file + "\", \"body_hex\": \"" + hex +
                     "\"},";
        }
        // The last rule left a comma behind; turning it into the bracket closes the array.
        rules.back() = ']';
        server_->setRules(rules);
    }

    // A layer that is not in the running scene: nothing starts by itself.
    UpgradeLayer* idleLayer() {
        // The frame lists the scene loads before it makes its layer.
        engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
        frames->addSpriteFramesWithFile("img/ui/loadingform.plist");
        frames->addSpriteFramesWithFile("img/effect/loading.plist");
        frames->addSpriteFramesWithFile("img/ui/netloadingform.plist");
        // No callback is given, as the tests that use this layer do not go on to start a game.
        UpgradeLayer* layer = UpgradeLayer::create(nullptr);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_NE(layer, nullptr);
        EXPECT_NE(layer->getController(), nullptr) << "the demo release sets the update up";
        return layer;
    }

    // Looks at the direct children by type instead of asking the layer, so a second overlay would
    // be seen even if the layer kept just one pointer.
    static int overlaysOn(UpgradeLayer* layer) {
        int count = 0;
        for (engine::Node* child : layer->getChildren()) {
            count += dynamic_cast<NetworkLoadingForm*>(child) != nullptr;
        }
        return count;
    }

    // Frames until the condition holds, at most a bounded number.
    template <class Condition>
    bool runFramesUntil(Condition done) {
        // A condition that already holds runs no frame. Otherwise the sleeps alone add up to 6
        // seconds before the loop gives up.
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            engine::Director::getInstance()->mainLoop();
            ::usleep(2000);
        }
        // Asked once more, for a condition that the last frame fulfilled.
        return done();
    }

    static testing_support::TestHttpServer* server_;
    screen_test::DemoReleases* releases_ = nullptr;
    testing_support::TempDir writable_;
    // New for each test, so its list of message boxes starts empty and tests can expect exact
    // counts.
    update_testing::TestHost platform_;
};

testing_support::TestHttpServer* UpdateScreenTest::server_ = nullptr;

TEST_F(UpdateScreenTest, TheLayerHasEveryChildWhereItBelongs) {
    UpgradeLayer* layer = idleLayer();
    ASSERT_NE(layer->getBackground(), nullptr);
    EXPECT_EQ(layer->getBackground()->getZOrder(), -1);
    EXPECT_EQ(layer->getBackground()->getAnchorPoint(), engine::Point(0, 0));

    engine::LabelTTF* status = layer->getStatusLabel();
    ASSERT_NE(status, nullptr);
    // With the height of 50 the label covers y 70 to 120 across the full width. The read-back test
    // scans this same band for changed pixels.
    EXPECT_EQ(status->getPosition(), engine::Point(0, 70));
    EXPECT_EQ(status->getDimensions(), engine::Size(640, 50));
    EXPECT_EQ(status->getHorizontalAlignment(), engine::TextAlignment::CENTER);
    EXPECT_EQ(status->getVerticalAlignment(), engine::VerticalTextAlignment::CENTER);
    const engine::FontDefinition& look = status->getTextDefinition();
    EXPECT_TRUE(look.m_stroke.m_strokeEnabled);
    EXPECT_EQ(look.m_stroke.m_strokeColor, engine::Color3B(96, 96, 96));
    EXPECT_FLOAT_EQ(look.m_stroke.m_strokeSize, 1);
    EXPECT_TRUE(look.m_shadow.m_shadowEnabled);
    EXPECT_EQ(look.m_shadow.m_shadowOffset, engine::Size(-1, -1));
    EXPECT_FLOAT_EQ(look.m_shadow.m_shadowBlur, 1);
    // The fill is white while the node's colour, checked two lines down, is black. The contrast
    // test takes the text colour from the node.
    EXPECT_EQ(look.m_fontFillColor, engine::Color3B::WHITE);
    EXPECT_EQ(look.m_fontSize, 25);
    EXPECT_EQ(status->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(status->getFontName(), "font/hbgz.TTF");

    ASSERT_NE(layer->getProgressBackground(), nullptr);
    EXPECT_EQ(layer->getProgressBackground()->getPosition(), engine::Point(10, 5));
    EXPECT_FALSE(layer->getProgressBackground()->isVisible());
    engine::ProgressTimer* bar = layer->getProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPosition(), engine::Point(32, 16));
    EXPECT_EQ(bar->getType(), engine::ProgressTimer::Type::BAR);
    // The bar grows along x alone, from its left end. The read-back test checks this in pixels,
    // with the left part filled and the right part empty.
    EXPECT_EQ(bar->getMidpoint(), engine::Point(0, 0));
    EXPECT_EQ(bar->getBarChangeRate(), engine::Point(1, 0));
    EXPECT_EQ(bar->getZOrder(), 1);
    EXPECT_FALSE(bar->isVisible());

    ASSERT_NE(layer->getVersionLabel(), nullptr);
    EXPECT_EQ(layer->getVersionLabel()->getString(), "1.0.0.0");
    // 920 is 40 units below the top of the 960 high design area.
    EXPECT_EQ(layer->getVersionLabel()->getPosition(), engine::Point(20, 920));
}

namespace {

// WCAG 2 relative luminance of an sRGB colour.
double luminance(unsigned char r, unsigned char g, unsigned char b) {
    // Undoes the gamma curve of one channel. 0 gives 0 and 255 gives 1, and the three weights
    // below add up to 1, so the result runs from 0 for black to 1 for white.
    auto linear = [](unsigned char c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The order of the arguments does not matter. Equal colours give 1 and black on white gives 1.05 /
// 0.05 = 21; the added 0.05 also keeps black from dividing by zero.
double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

// Guards against a default background as dark as the status line's black text.
TEST_F(UpdateScreenTest, TheDefaultBackgroundGivesTheStatusTextAReadableContrast) {
    UpgradeLayer* layer = idleLayer();
    const engine::Color3B text = layer->getStatusLabel()->getColor();
    const double textLight = luminance(text.r, text.g, text.b);
    // Above the highest possible contrast of 21, so the first row replaces it.
    double lowest = 100;
    for (int row = 0; row < UpdateScreenDefaults::backgroundRows(); ++row) {
        const UpdateScreenDefaults::Rgba c = UpdateScreenDefaults::backgroundColour(row);
        lowest = std::min(lowest, contrast(textLight, luminance(c.r, c.g, c.b)));
    }
    // With black text the limit means a row luminance of at least 0.175, as (0.175 + 0.05) / 0.05
    // is 4.5.
    EXPECT_GE(lowest, 4.5) << "the lowest contrast of the text on any row of the background";
}

TEST_F(UpdateScreenTest, TwoBusyPeriodsShowOneOverlayUntilBothEndOrAnErrorEndsThem) {
    UpgradeLayer* layer = idleLayer();
    layer->networkLoadingBegan();
    layer->networkLoadingBegan();
    EXPECT_EQ(overlaysOn(layer), 1);
    layer->networlLoadingEnded(false);
    EXPECT_EQ(overlaysOn(layer), 1) << "one period is still open";
    layer->networlLoadingEnded(false);
    EXPECT_EQ(overlaysOn(layer), 0);
    // The layer must drop its pointer along with the overlay, or it would keep pointing at a form
    // that has left it.
    EXPECT_EQ(layer->getLoadingForm(), nullptr);

    // Two periods are opened again so that the error has to take the count from 2 to 0 in one
    // step; ending a single period would leave 1.
    layer->networkLoadingBegan();
    layer->networkLoadingBegan();
    layer->notifyOnError("broken");
    ASSERT_EQ(platform_.boxes.size(), 1u);
    EXPECT_EQ(platform_.boxes[0].text, "broken");
    EXPECT_EQ(platform_.boxes[0].title, text("Upgrade_FailedMsg"));
    EXPECT_EQ(overlaysOn(layer), 0);
    EXPECT_EQ(layer->getLoadingCount(), 0);
    EXPECT_TRUE(layer->isStopped());
    EXPECT_EQ(layer->getStatusLabel()->getString(), text("Upgrade_FailedInfo"));
}

TEST_F(UpdateScreenTest, TheOverlayRunsTheLoadingAnimationOfTheEffectsFile) {
    UpgradeLayer* layer = idleLayer();
    layer->networkLoadingBegan();
    NetworkLoadingForm* form = layer->getLoadingForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isTouchInside());
    // The form leaves its animation in the shared cache under this name, where it outlives the
    // form. The next test has to remove it for that reason.
    engine::Animation* animation =
        engine::AnimationCache::getInstance()->animationByName("loading");
    ASSERT_NE(animation, nullptr);
    // Effects.json of the demo: 8 frames, 0.08 s each; frames are 64 x 64, the background 160 x
    // 160.
    EXPECT_EQ(animation->getFrames().size(), 8u);
    EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.08f);
    // The positions are lower left corners that centre each picture on 640 x 960: (640 - 64) / 2 =
    // 288 and (960 - 64) / 2 = 448, and for the background 240 and 400.
    EXPECT_EQ(form->getAnimatedSprite()->getPosition(), engine::Point(288, 448));
    EXPECT_EQ(form->getAnimatedSprite()->numberOfRunningActions(), 1u);
    EXPECT_EQ(form->getBackground()->getPosition(), engine::Point(240, 400));
}

// Guards against jsoncpp's exceptions, which ended the app with an abort: an
// effects file of the wrong shape is named and the overlay goes without animation.
TEST_F(UpdateScreenTest, AnEffectsFileOfTheWrongShapeIsNamedAndTheOverlayStillShows) {
    // The error is the start of the expected message, so the nesting case can leave out the limit
    // that follows it.
    struct Case {
        std::string json;
        std::string error;
    };
    // The cases cover a wrong type for either field, a number that fits an int but is out of
    // range, an array in place of the object, 2001 nested arrays, and a whole text that is a plain
    // number.
    const Case cases[] = {
        {R"({"loading": {"frameCount": "eight", "interval": 0.08}})",
         "config/Effects.json: loading.frameCount is a string; a number expected"},
        {R"({"loading": {"frameCount": 8, "interval": "slow"}})",
         "config/Effects.json: loading.interval is a string; a number expected"},
        {R"({"loading": {"frameCount": 2147483647, "interval": 0.08}})",
         "config/Effects.json: loading.frameCount is 2147483647; 0 to 9999 expected"},
        {R"({"loading": [8, 0.08]})",
         "config/Effects.json: loading is an array; an object expected"},
        {"[" + std::string(2000, '[') + std::string(2000, ']') + "]",
         "config/Effects.json: nested deeper than"},
        {"8", "config/Effects.json: the whole text is a number; an object expected"},
    };
    // Called for the frame lists it loads; the forms below are created without a layer.
    idleLayer();
    FilePacker* archive = CZFileUtils::shareFileUtils()->getFilePacker();
    for (const Case& c : cases) {
        // Changes the archive that is loaded as the main one. SetUp loads it afresh before the
        // next test.
        ASSERT_TRUE(archive->RewriteFile("config/Effects.json",
                                         reinterpret_cast<const unsigned char*>(c.json.data()),
                                         static_cast<unsigned int>(c.json.size())));
        // With an animation left under this name, the overlay could move without the broken file
        // being read.
        engine::AnimationCache::getInstance()->removeAnimationByName("loading");
        // The capture spans the creation alone and is closed before the assertions, so their own
        // output is not swallowed.
        testing::internal::CaptureStderr();
        NetworkLoadingForm* form = NetworkLoadingForm::create();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(form, nullptr) << c.json;
        EXPECT_NE(form->getBackground(), nullptr) << c.json;
        // The picture is there but stands still; with a good file one action runs, as the test
        // above shows.
        EXPECT_EQ(form->getAnimatedSprite()->numberOfRunningActions(), 0u) << c.json;
        EXPECT_NE(log.find("E/qev: " + c.error), std::string::npos) << c.json << "\n" << log;
    }
    // The cache is shared by the process, so nothing from the broken files may stay for a later
    // test.
    engine::AnimationCache::getInstance()->removeAnimationByName("loading");
}

TEST_F(UpdateScreenTest, DownloadProgressShowsThePercentageAndTheBytesLeft) {
    UpgradeLayer* layer = idleLayer();
    layer->notifyBeginDownloadPackages(4096);
    EXPECT_TRUE(layer->getProgressBar()->isVisible());
    EXPECT_TRUE(layer->getProgressBackground()->isVisible());
    EXPECT_FLOAT_EQ(layer->getProgressBar()->getPercentage(), 0);
    // Nothing has been received yet, so the amount left is the full 4096.
    EXPECT_EQ(layer->getStatusLabel()->getString(), downloading(4096, 0));

    layer->notifyUpgradeTotalDownload(4096, 1024);
    char total[256];
    // The expected size is what is left, 4096 - 1024 = 3072.
    std::snprintf(total, sizeof total, text("Upgrade_UpgradeTotalPackageSize").c_str(),
                  AutoUpdateController::getFormatedDownloadSize(3072).c_str());
    EXPECT_EQ(layer->getStatusLabel()->getString(), total);

    // The bar and the text use different pairs of these numbers. 1024 of 2048 gives the 50
    // percent, while 4096 - 1024 gives the 3072 bytes left; 1024 of 4096 would put the bar at 25.
    layer->notifyHttpFileReceiving(1024, 4096, 1024, 2048);
    EXPECT_FLOAT_EQ(layer->getProgressBar()->getPercentage(), 50);
    EXPECT_EQ(layer->getStatusLabel()->getString(), downloading(3072, 50));

    layer->notifyUpgrade();
    EXPECT_FALSE(layer->getProgressBar()->isVisible());
    EXPECT_EQ(layer->getStatusLabel()->getString(), text("Upgrade_UpdateLibrary"));
    // Installing opens a busy period, and the report that the local version is complete closes it.
    EXPECT_EQ(layer->getLoadingCount(), 1);
    layer->notifyUpdateLocalVersionComplete();
    EXPECT_EQ(layer->getLoadingCount(), 0);
}

TEST_F(UpdateScreenTest, StopsShowTheirTextAndWaitForATouch) {
    UpgradeLayer* layer = idleLayer();
    layer->notifyOnCancel("cancelled for a reason");
    EXPECT_TRUE(layer->isStopped());
    EXPECT_EQ(layer->getStatusLabel()->getString(), "cancelled for a reason");

    layer->notifyUpdateLocalVersionError(10);
    // Exactly one box: the cancel above showed its reason in the status line and raised none.
    ASSERT_EQ(platform_.boxes.size(), 1u);
    EXPECT_EQ(platform_.boxes[0].text, text("Upgrade_FailedUpgrade")) << "whatever the code";
    EXPECT_TRUE(layer->isStopped());
    EXPECT_EQ(layer->getStatusLabel()->getString(), text("Upgrade_FailedInfo"));
}

// The flow the running scene starts ends at once on a refused version check, so
// that no answer is left in flight for a later test of this process.
constexpr const char* kNoServer = R"([{"path": "/qevdemo/ver.txt", "status": 404}])";

TEST_F(UpdateScreenTest, ReadBackShowsStatusProgressAndOverlay) {
    serveDemo(kNoServer);
    UpgradeScene* scene = UpgradeScene::create(nullptr);
    ASSERT_NE(scene, nullptr);
    UpgradeLayer* layer = scene->getLayer();
    // Unlike an idle layer, this one is in the running scene, so the update flow starts by itself.
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->mainLoop();
    // The scene has started the flow; these calls stand in for its reports.
    layer->networlLoadingEnded(true);
    layer->setStatusText("");
    // The reference frame, without status text, bar or overlay. The later frames are compared with
    // it.
    const engine::Image quiet = nodes_test::renderFrame();

    layer->setStatusText("STATUS 1234567890");
    const engine::Image withStatus = nodes_test::renderFrame();
    int changed = 0;
    // Scans the status label's band, 50 rows of 640 pixels. A pixel counts once it differs by more
    // than the tolerance of 30, and 200 of the 32000 are enough to show text.
    for (int y = 70; y < 120; ++y) {
        for (int x = 0; x < 640; ++x) {
            changed += !nodes_test::near(pixelAt(quiet, x, y), pixelAt(withStatus, x, y), 30);
        }
    }
    EXPECT_GT(changed, 200) << "the status line is drawn";

    layer->notifyBeginDownloadPackages(4096);
    layer->notifyHttpFileReceiving(1024, 4096, 1024, 2048);
    const engine::Image half = nodes_test::renderFrame();
    const Color4B barColour(80, 200, 120, 255);
    // The bar starts at x 32 and is 576 wide, so half full it ends at 320. The samples at 176 and
    // 464 lie in the middle of each half. The match allows 20 and the mismatch demands more than
    // 60, so a colour in between fails one of them.
    EXPECT_TRUE(nodes_test::near(pixelAt(half, 32 + 576 / 4, 25), barColour, 20)) << "filled part";
    EXPECT_FALSE(nodes_test::near(pixelAt(half, 32 + 576 * 3 / 4, 25), barColour, 60))
        << "the rest is empty";

    // This point lies inside the overlay's background, which spans 240 to 400 by 400 to 560, but
    // below the animated picture, which starts at y 448. The frame of the animation therefore does
    // not affect it.
    const Color4B before = pixelAt(quiet, 320, 430);
    layer->networkLoadingBegan();
    const engine::Image busy = nodes_test::renderFrame();
    const Color4B shaded = pixelAt(busy, 320, 430);
    EXPECT_LT(shaded.r + shaded.g + shaded.b, before.r + before.g + before.b - 30)
        << "the overlay darkens the middle";
    layer->networlLoadingEnded(false);
    const engine::Image after = nodes_test::renderFrame();
    // Compared with the frame from before the overlay, with a small tolerance of 6.
    EXPECT_TRUE(nodes_test::near(pixelAt(after, 320, 430), before, 6)) << "the overlay is gone";
    // Runs until the refused check has been reported, so the flow does not outlast the test.
    EXPECT_TRUE(runFramesUntil([&] { return layer->isStopped(); }));
}

TEST_F(UpdateScreenTest, OnAWideFrameTheWallpaperFillsBesideTheDesignArea) {
    serveDemo(kNoServer);
    // Replaces the 640 x 960 frame of SetUp. It has to come before the scene is created, because
    // the layer's position, checked before the scene runs, depends on the frame.
    ASSERT_TRUE(nodes_test::useScreen(1280, 720));
    UpgradeScene* scene = UpgradeScene::create(nullptr);
    ASSERT_NE(scene, nullptr);
    // The height sets the scale, 720 / 960 = 0.75. The frame is then 1280 / 0.75 = 1706.67 units
    // wide, and half of what 640 leaves over is 533.33.
    EXPECT_NEAR(scene->getLayer()->getPositionX(), 533.33f, 0.01f);
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->mainLoop();
    const engine::Image frame = nodes_test::renderFrame();
    // The design area spans pixels 400 to 880; the wallpaper is dark grey, the
    // background a blue to purple gradient.
    for (int x : {100, 300, 1000, 1200}) {
        const Color4B c = pixelAt(frame, x, 360);
        // Dark in all channels, and blue less than 8 above red, which tells the grey wallpaper
        // from the bluish background.
        EXPECT_TRUE(c.r < 60 && c.g < 60 && c.b < 60 && c.r + 8 > c.b) << "bar at x " << x;
    }
    const Color4B middle = pixelAt(frame, 640, 360);
    EXPECT_GT(middle.b, middle.g + 10) << "the background shows in the design area";
    EXPECT_TRUE(runFramesUntil([&] { return scene->getLayer()->isStopped(); }));
}

TEST_F(UpdateScreenTest, TheWholeFlowUpdatesToTheNewestReleaseAndStartsItsGame) {
    GameApplication app;
    // The callback does the same hand-over as the real app. It ends the update phase, which is
    // what the loop below waits for.
    UpgradeScene* scene = UpgradeScene::create([&app] { app.onEnterGameAfterUpgrade(); });
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    // The label is read only if the wait fails, as gtest evaluates the message just for a failed
    // assertion.
    ASSERT_TRUE(runFramesUntil([&] { return !app.isInUpgradeScene(); }))
        << scene->getLayer()->getStatusLabel()->getString();
    EXPECT_EQ(readFile(writable_ / "demo_mark.txt"), "1.0.0.2\n");
    // Just the seven characters of the version are compared; the file may hold more after them.
    EXPECT_EQ(readFile(writable_ / "qevdemo/version.txt").substr(0, 7), "1.0.0.2");
    const auto paths = engine::FileUtils::getInstance()->getSearchPaths();
    ASSERT_FALSE(paths.empty());
    // With this folder in front, an updated file is found before the one of the same name in the
    // package.
    EXPECT_NE(paths.front().find("qevdemo"), std::string::npos) << "the document folder first";
}

TEST_F(UpdateScreenTest, WithNothingNewerTheGameStartsOnTheAppsOwnResources) {
    serveDemo(
        R"([{"path": "/qevdemo/ver.txt", "body": "{\"ver\": \"1.0.0.0\", \"min\": \"1.0.0.0\"}"}])");
    // Taken before the flow runs, to show at the end that a check without an update moves no
    // search path.
    const auto pathsBefore = engine::FileUtils::getInstance()->getSearchPaths();
    GameApplication app;
    UpgradeScene* scene = UpgradeScene::create([&app] { app.onEnterGameAfterUpgrade(); });
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    ASSERT_TRUE(runFramesUntil([&] { return !app.isInUpgradeScene(); }))
        << scene->getLayer()->getStatusLabel()->getString();
    EXPECT_EQ(readFile(writable_ / "demo_mark.txt"), "1.0.0.0\n");
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), pathsBefore);
}

// Guards against "game started" with no game: a main script that is missing or
// does not compile used to be logged and then handed over as a success.
TEST_F(UpdateScreenTest, AMainScriptThatCannotRunIsReportedAsAGameThatDidNotStart) {
    struct Case {
        const char* name;
        const char* mainScript;  // null: no main script in the archive
        // Compared as the start of the reported reason, since the compile error goes on with
        // details.
        const char* reason;
    };
    for (const Case& c :
         {Case{"does not compile", "this is ( not lua", "the main script failed: "},
          Case{"missing", nullptr, "luaScript/main.lua: not in the main archive"}}) {
        // The reason is kept for the whole process. An old one would end the wait below before
        // this case had run.
        GameStartReport::clear();
        serveDemo(
            R"([{"path": "/qevdemo/ver.txt", "body": "{\"ver\": \"1.0.0.0\", \"min\": \"1.0.0.0\"}"}])");
        // A separate copy of the main archive is changed and saved to the writable folder. The
        // release itself is shared by the suite and must stay as built.
        FilePacker archive(qev::settings::kMainArchiveKey, std::string());
        ASSERT_TRUE(archive.Load(releases_->release("1.0.0.0") + "/rvqapzd.bat"));
        if (c.mainScript) {
            ASSERT_TRUE(archive.RewriteFile(
                "luaScript/main.lua", reinterpret_cast<const unsigned char*>(c.mainScript),
                static_cast<unsigned int>(std::string(c.mainScript).size())));
        } else {
            ASSERT_TRUE(archive.RemoveFile("luaScript/main.lua"));
        }
        const std::string path = writable_ / "app.bat";
        ASSERT_TRUE(archive.Save(path));
        // Makes the changed copy the main archive, so the game start looks for its main script
        // there.
        ASSERT_TRUE(CZFileUtils::shareFileUtils()->reloadFilePacker(path.c_str()));

        GameApplication app;
        UpgradeScene* scene = UpgradeScene::create([&app] { app.onEnterGameAfterUpgrade(); });
        ASSERT_NE(scene, nullptr);
        engine::Director::getInstance()->runWithScene(scene);
        EXPECT_TRUE(runFramesUntil([&] { return !GameStartReport::reason().empty(); })) << c.name;
        // A result of 0 from find means that the reason begins with the expected text; finding it
        // further on is not enough.
        EXPECT_EQ(GameStartReport::reason().find(c.reason), 0u)
            << c.name << ": " << GameStartReport::reason();
        GameStartReport::clear();
        // Ends this case's scene and restores paths, rules and archive, so the next case starts
        // like a new test. The fixture's members stay the same: app.bat is overwritten in the same
        // folder.
        TearDown();
        SetUp();
    }
}

TEST_F(UpdateScreenTest, ATouchRestartsOnlyAStoppedFlowWithNoBusyPeriod) {
    // The restarted check is held at the server: its answer must not reach a
    // later test of this process after the layer has gone.
    serveDemo(R"([{"path": "/qevdemo/*", "wait_for": "never"}])");
    UpgradeLayer* layer = idleLayer();
    // A marker text. A restart would replace it with the text of the version check.
    layer->setStatusText("running");
    layer->ccTouchesEnded({}, nullptr);
    EXPECT_EQ(layer->getStatusLabel()->getString(), "running") << "a running flow ignores touches";

    layer->notifyOnCancel("stopped");
    // The flow is now stopped and busy at once, so the ignored touch can only be due to the busy
    // period.
    layer->networkLoadingBegan();
    layer->ccTouchesEnded({}, nullptr);
    EXPECT_TRUE(layer->isStopped()) << "a touch under the overlay does nothing";
    layer->networlLoadingEnded(true);

    layer->ccTouchesEnded({}, nullptr);
    EXPECT_FALSE(layer->isStopped());
    EXPECT_EQ(layer->getStatusLabel()->getString(), text("Upgrade_CheckNewVersion"));
    // Stays at 1 because the server holds its answer back, so the period cannot end between the
    // touch and this check.
    EXPECT_EQ(layer->getLoadingCount(), 1) << "the version check is under way";
}

TEST_F(UpdateScreenTest, ATouchAfterAnErrorAsksTheTestModeQuestionAgain) {
    // The marker file puts the flow in test mode; the test version list is refused.
    serveDemo(R"([{"path": "/qevdemo/ver_test.txt", "status": 404}])");
    // Must exist before the scene runs and starts the flow. The temporary stream closes the file
    // at the end of this statement.
    std::ofstream(writable_ / "upgradetest.dat") << "1";
    auto testChecks = [] {
        int count = 0;
        for (const std::string& line : server_->requestLog()) {
            // The quotes around the path keep a longer path that contains this one from being
            // counted.
            count += line.find("\"/qevdemo/ver_test.txt\"") != std::string::npos;
        }
        return count;
    };
    UpgradeScene* scene = UpgradeScene::create(nullptr);
    ASSERT_NE(scene, nullptr);
    UpgradeLayer* layer = scene->getLayer();
    engine::Director::getInstance()->runWithScene(scene);
    ASSERT_TRUE(runFramesUntil([&] { return layer->isStopped(); }));
    // The log goes on growing, so the restart is measured against the count reached here.
    const int before = testChecks();
    EXPECT_GE(before, 1) << "the question was answered yes: the test list was asked for";

    layer->ccTouchesEnded({}, nullptr);
    EXPECT_FALSE(layer->isStopped());
    ASSERT_TRUE(runFramesUntil([&] { return layer->isStopped(); }));
    EXPECT_EQ(testChecks(), before + 1) << "the restart went through the question again";
}

}  // namespace
