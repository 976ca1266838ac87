// Start-up and the lifecycle against a real JVM: the recording JavaTools doubles
// answer the bridge, the demo's first release is the app package, and the
// lifecycle scripts note what ran in "lifecycle.log" of the writable folder.
// Each test runs in its own process (one launch each, as the app has).
#include <jni.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../jni/bridge/JniTest.h"
#include "DemoReleases.h"
#include "app/CApplicationScene.h"
#include "app/GameApplication.h"
#include "app/MutualJava.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/Scene.h"
#include "engine/notification/NotificationCenter.h"
#include "engine/platform/EGLView.h"
#include "engine/platform/FileUtils.h"
#include "support/TempDir.h"
#include "screen/UpgradeLayer.h"
#include "screen/UpgradeScene.h"

extern "C" {
// The tests call these entry points themselves, in place of the Java side. C linkage carries no
// parameter types, so a declaration that drifts from its definition would still link; keep the two
// in step.
void Java_com_quorvan_qevxy_QevRenderer_nativeInit(JNIEnv*, jclass, jint, jint);
void Java_com_quorvan_qevxy_QevRenderer_nativeOnPause(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_QevRenderer_nativeOnResume(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_QevRenderer_nativeOnLowMemory(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_Quit(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_SensorBegan(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_SensorEnded(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_ExitMenu(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_Enterbackground(JNIEnv*, jclass);
void Java_com_quorvan_qevxy_JavaTools_Enterforeground(JNIEnv*, jclass);
}

namespace {

using testing_support::doubleArg;
using testing_support::doubleCallCount;
using testing_support::doubleCallName;

// Counts the notifications it hears.
class Listener : public engine::Ref {
public:
    // Raised by the observer lambda of the context loss test, since the class has no callback of
    // its own.
    int heard = 0;
};

// SetUp leaves the app launched on the update screen with its flow already stopped, and the tests
// start from there. Nothing here ends the director or resets the singletons afterwards, so a
// second test in the same process would begin with what the first one left.
class LifecycleTest : public JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        // Port 9 refuses connections, so the update stops at once with an error.
        static screen_test::DemoReleases releases(9);
        // A failed script shows only as an empty root. A fatal failure in SetUp makes gtest skip
        // the test body.
        ASSERT_FALSE(releases.root().empty()) << "the demo releases could not be built";
        engine::FileUtils* files = engine::FileUtils::getInstance();
        // Both folders are set before nativeInit, so that the launch already sees the demo's
        // release and the temporary folder.
        files->setResourceRoot(releases.release("1.0.0.0"));
        files->setWritablePath(writable_.path() + "/");
        // The frame has the size of the 640 x 960 design area, so one design unit is one pixel and
        // no bars are needed.
        Java_com_quorvan_qevxy_QevRenderer_nativeInit(env(), nullptr, 640, 960);
        app_ = GameApplication::getGameApplication();
        ASSERT_NE(app_, nullptr);
        ASSERT_TRUE(frame());
        // The update stops by itself (no server); wait for that, so that its
        // message box does not cross the ones a test shows.
        auto* screen = dynamic_cast<UpgradeScene*>(director()->getRunningScene());
        ASSERT_NE(screen, nullptr);
        // The stop is checked before each frame. With 5 ms of sleep a turn the loop waits at least
        // 5 seconds before the assertion below gives up.
        for (int i = 0; i < 1000 && !screen->getLayer()->isStopped(); ++i) {
            frame();
            ::usleep(5000);
        }
        ASSERT_TRUE(screen->getLayer()->isStopped());
    }

    JNIEnv* env() { return testing_support::testEnv(); }
    engine::Director* director() { return engine::Director::getInstance(); }

    bool frame() {
        director()->mainLoop();
        return true;
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // What the lifecycle scripts noted, one name a line.
    std::string scriptsRun() const {
        // When no script has run there is no file to open, and the result is an empty string. The
        // tests rely on that to show that nothing ran.
        std::ifstream in(writable_ / "lifecycle.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Counts by title as well as by call name, so a yes/no box with another title is left out. The
    // count covers all calls recorded so far, hence the expected 1 and then 2 in the test of two
    // requests.
    int exitDialogs() const {
        int count = 0;
        for (int i = 0; i < doubleCallCount(); ++i) {
            if (doubleCallName(i) == "MessageBoxBtnYESNO" && doubleArg(i, 0) == u"友情提示")
                ++count;
        }
        return count;
    }

    int callsNamed(const char* name) const {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (int i = 0; i < doubleCallCount(); ++i) count += doubleCallName(i) == name;
        return count;
    }

    // Two exit requests, then frames enough for their 0.05 s delay.
    void requestExitTwice() {
        // Both requests come before any frame runs, so the second arrives while the first is still
        // waiting for its delay.
        Java_com_quorvan_qevxy_JavaTools_ExitMenu(env(), nullptr);
        Java_com_quorvan_qevxy_JavaTools_ExitMenu(env(), nullptr);
        // At 1/60 s a frame the delay lasts three frames; six leave a margin.
        frames(6);
    }

    testing_support::TempDir writable_;
    // Borrowed from getGameApplication(), not owned. The context loss test compares it with the
    // application found after the second nativeInit.
    GameApplication* app_ = nullptr;
};

TEST_F(LifecycleTest, LaunchFixesTheScreenTheTimeOutsAndTheSceneStack) {
    engine::GLView* view = director()->getOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 640);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, 960);
    EXPECT_EQ(engine::HttpClient::getInstance()->getTimeoutForConnect(), 15);
    EXPECT_EQ(engine::HttpClient::getInstance()->getTimeoutForRead(), 15);
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director()->isDisplayStats());
    // The application scene lies at the bottom of the stack and the update screen runs on top of
    // it.
    ASSERT_EQ(director()->getScenes().size(), 2u);
    EXPECT_NE(dynamic_cast<CApplicationScene*>(director()->getScenes()[0]), nullptr);
    EXPECT_NE(dynamic_cast<UpgradeScene*>(director()->getRunningScene()), nullptr);
    // The application and the Java bridge hold this state separately. Both must say the same, here
    // and after the game has been entered.
    EXPECT_TRUE(app_->isInUpgradeScene());
    EXPECT_TRUE(MutualJava::shareMutualJava()->getIsUpgrageScene());
}

TEST_F(LifecycleTest, OnTheUpdateScreenOnlyQuitAndShakesRunScripts) {
    Java_com_quorvan_qevxy_QevRenderer_nativeOnPause(env(), nullptr);
    // Animating and paused are two separate states of the director: on this screen a pause changes
    // the first and leaves the second alone.
    EXPECT_FALSE(director()->isAnimating());
    EXPECT_FALSE(director()->isPaused()) << "the director is not paused on the update screen";
    Java_com_quorvan_qevxy_QevRenderer_nativeOnResume(env(), nullptr);
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_FALSE(director()->isPaused());
    Java_com_quorvan_qevxy_QevRenderer_nativeOnLowMemory(env(), nullptr);
    // Checked before the calls below because the log grows through the whole test. The last
    // expectation can then list exactly three names in call order.
    EXPECT_EQ(scriptsRun(), "") << "no lifecycle script in the first phase";

    Java_com_quorvan_qevxy_JavaTools_Quit(env(), nullptr);
    Java_com_quorvan_qevxy_JavaTools_SensorBegan(env(), nullptr);
    Java_com_quorvan_qevxy_JavaTools_SensorEnded(env(), nullptr);
    EXPECT_EQ(scriptsRun(), "quit\nshakeit_begin\nshakeit_end\n");
}

TEST_F(LifecycleTest, JavaToolsStopAndStartTheAnimation) {
    Java_com_quorvan_qevxy_JavaTools_Enterbackground(env(), nullptr);
    EXPECT_FALSE(director()->isAnimating());
    Java_com_quorvan_qevxy_JavaTools_Enterforeground(env(), nullptr);
    EXPECT_TRUE(director()->isAnimating());
}

TEST_F(LifecycleTest, TwoExitRequestsOnTheUpdateScreenShowOneDialogUntilItIsAnswered) {
    requestExitTwice();
    EXPECT_EQ(exitDialogs(), 1);
    // The gate is shut while the dialog is open, which is why the second request showed none.
    EXPECT_FALSE(MutualJava::shareMutualJava()->getexitController());

    testing_support::pressSecondButton();  // "no"
    EXPECT_TRUE(MutualJava::shareMutualJava()->getexitController())
        << "the answer reopens the gate";
    // Answering "no" must not reach the Java call that ends the app.
    EXPECT_EQ(callsNamed("exitGame"), 0);

    requestExitTwice();
    EXPECT_EQ(exitDialogs(), 2);
    testing_support::pressFirstButton();  // "yes"
    EXPECT_EQ(callsNamed("exitGame"), 1);
}

// At namespace scope, so that the lambda that raises it needs no capture.
int finishedLaunching = 0;

TEST_F(LifecycleTest, InTheGameLifecycleEventsPauseTheDirectorAndRunTheirScripts) {
    // Set before the game is entered, because entering it is what calls the delegate.
    g_pFinishLaunchingDelegate = [] { ++finishedLaunching; };
    // Called directly in place of the update's success, which cannot come without a server.
    app_->onEnterGameAfterUpgrade();
    EXPECT_FALSE(app_->isInUpgradeScene());
    EXPECT_FALSE(MutualJava::shareMutualJava()->getIsUpgrageScene());
    EXPECT_EQ(finishedLaunching, 1) << "the app's other library hears that the game started";

    Java_com_quorvan_qevxy_QevRenderer_nativeOnPause(env(), nullptr);
    EXPECT_TRUE(director()->isPaused());
    EXPECT_FALSE(director()->isAnimating());
    Java_com_quorvan_qevxy_QevRenderer_nativeOnResume(env(), nullptr);
    EXPECT_FALSE(director()->isPaused());
    EXPECT_TRUE(director()->isAnimating());
    Java_com_quorvan_qevxy_QevRenderer_nativeOnLowMemory(env(), nullptr);
    EXPECT_EQ(scriptsRun(), "enterbackground\nenterforeground\nmemorywarning\n");

    requestExitTwice();
    EXPECT_EQ(exitDialogs(), 0) << "the game shows its own exit menu";
    // Two requests add one "exitmenu" line. No dialog is answered here, so the gate stays shut.
    EXPECT_EQ(scriptsRun(), "enterbackground\nenterforeground\nmemorywarning\nexitmenu\n")
        << "the second request waits behind the gate";

    // The request to end is followed by one frame, after which the shutdown scripts are in the
    // log. In the game there are two of them, "quit" and then "checkrelease".
    director()->end();
    frame();
    EXPECT_EQ(scriptsRun(),
              "enterbackground\nenterforeground\nmemorywarning\nexitmenu\nquit\ncheckrelease\n");
}

TEST_F(LifecycleTest, EndingOnTheUpdateScreenRunsNoShutdownScript) {
    director()->end();
    frame();
    EXPECT_TRUE(director()->isEnded());
    // The Quit entry point does run its script on this screen, as an earlier test shows; ending
    // the director here does not.
    EXPECT_EQ(scriptsRun(), "");
}

TEST_F(LifecycleTest, AContextLossReloadsAndTellsTheShaderSpritesWithoutANewApplication) {
    // The test owns the reference that new gives and hands it back with release() at the end.
    Listener* listener = new Listener();
    engine::NotificationCenter::getInstance()->addObserver(
        listener, [listener](engine::Ref*) { ++listener->heard; }, "event_come_to_foreground",
        nullptr);
    auto* view = dynamic_cast<engine::EGLView*>(director()->getOpenGLView());
    ASSERT_NE(view, nullptr);
    // Stands in for Android dropping the GL context. The nativeInit below then meets a director
    // that already has its view and scenes.
    ASSERT_TRUE(view->recreateContext());

    Java_com_quorvan_qevxy_QevRenderer_nativeInit(env(), nullptr, 640, 960);
    EXPECT_EQ(listener->heard, 1);
    // The same pointer shows that the second nativeInit kept the running application.
    EXPECT_EQ(GameApplication::getGameApplication(), app_);
    EXPECT_TRUE(view->isOpenGLReady());
    frame();
    // The observer's lambda holds a bare pointer to the listener, so it has to go before the
    // listener is released.
    engine::NotificationCenter::getInstance()->removeAllObservers(listener);
    listener->release();
}

}  // namespace
