/*
 * Launches the game and reacts to its lifecycle in two phases split by inUpgradeScene. Launch sets
 * up the view, design resolution, time-outs and scenes, then hands the update screen a call-back
 * to onEnterGameAfterUpgrade, which starts the second phase. Until that runs, background and
 * foreground events only stop or start animation and sound, while memory warnings and Uninit do
 * nothing. In the second phase they also run the Lua scripts kept for those events.
 */
#include "app/GameApplication.h"

#include <GLES2/gl2.h>

#include "app/AppHost.h"
#include "app/CApplicationScene.h"
#include "app/DesktopSession.h"
#include "app/MutualJava.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/EGLView.h"
#include "nodes/DesignResolution.h"
#include "script/CZLuaEngine.h"
#include "screen/UpgradeScene.h"

void (*g_pFinishLaunchingDelegate)() = nullptr;

namespace {

void runScript(const char* path) {
    CZLuaEngine::defaultEngine()->dofile(path);
}

}  // namespace

// Null both when no application exists and when the live one is of another class, so callers have
// to check.
GameApplication* GameApplication::getGameApplication() {
    return dynamic_cast<GameApplication*>(engine::Application::getInstance());
}

GameApplication::GameApplication() {
    MutualJava::shareMutualJava()->setIsUpgrageScene(true);
}

// After the bottom scene's shutdown scripts, which may still stop their sounds.
GameApplication::~GameApplication() {
    engine::AudioEngine::getInstance()->end();
}

bool GameApplication::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    engine::EGLView* view = engine::EGLView::getSharedView();
    if (view && view->isOpenGLReady()) {
        // GL calls need a current context, hence the isOpenGLReady test around them.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnableVertexAttribArray(1);
    }
    director->setOpenGLView(view);
    AppHost::install();

    // Has to follow setOpenGLView, as the frame size is read back from the director's view. With
    // no view the design resolution is left unset and the launch goes on.
    if (engine::GLView* glView = director->getOpenGLView()) {
        const engine::Size& frame = glView->getFrameSize();
        float scale = 0, designWidth = 0, designHeight = 0;
        engine::ResolutionPolicy policy = engine::ResolutionPolicy::UNKNOWN;
        engine::Point offset;
        engine::Size designSize;
        // Fills all the variables after the frame's width and height, but just the design width,
        // height and policy are used here.
        calcDesignResolution(static_cast<int>(frame.width), static_cast<int>(frame.height), scale,
                             designWidth, designHeight, policy, offset, designSize);
        glView->setDesignResolutionSize(designWidth, designHeight, policy);
    }

    engine::HttpClient::getInstance()->setTimeoutForConnect(15);
    engine::HttpClient::getInstance()->setTimeoutForRead(15);

    director->setDisplayStats(false);
    // Seconds per frame: 1/60 is about 16.7 ms.
    director->setAnimationInterval(1.0 / 60);

    // Pushed before the update screen is run, so that it lies beneath it on the scene stack.
    if (CApplicationScene* bottom = CApplicationScene::create(this)) director->pushScene(bottom);
    director->setDisplayStats(false);

    // The call-back holds a bare this, so the application must outlive the update screen.
    UpgradeScene* screen = UpgradeScene::create([this] { onEnterGameAfterUpgrade(); });
    if (screen) director->runWithScene(screen);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    engine::Director* director = engine::Director::getInstance();
    director->stopAnimation();
    engine::AudioEngine::getInstance()->pauseForBackground();
    // The game's scripts belong to the second phase; before it, stopping the animation and sound
    // is enough.
    if (inUpgradeScene) return;
    director->pause();
    engine::log("GameApplication::applicationDidEnterBackground");
    runScript("luaScript/enterbackground.lua");
}

// Mirrors applicationDidEnterBackground call for call; keep the two in step, or a pause is left
// without its resume.
void GameApplication::applicationWillEnterForeground() {
    engine::Director* director = engine::Director::getInstance();
    director->startAnimation();
    engine::AudioEngine::getInstance()->resumeFromBackground();
    if (inUpgradeScene) return;
    director->resume();
    engine::log("GameApplication::applicationWillEnterForeground");
    runScript("luaScript/enterforeground.lua");
}

void GameApplication::applicationDidReceiveMemoryWarning() {
    if (inUpgradeScene) return;
    runScript("luaScript/memorywarning.lua");
}

void GameApplication::onEnterGameAfterUpgrade() {
    inUpgradeScene = false;
    // The game's first frame waits for no turn of the update screen's pacing.
    DesktopSession::drawNextFrameAtOnce();
    MutualJava::shareMutualJava()->setIsUpgrageScene(false);
    // Comes last, so the listener finds both the application and the Java bridge already in the
    // second phase.
    if (g_pFinishLaunchingDelegate) g_pFinishLaunchingDelegate();
}

void GameApplication::Uninit() {
    if (inUpgradeScene) return;
    // Emptying the pool before and after quit.lua drops the objects waiting in it, including those
    // the script itself left there, before checkrelease.lua runs.
    engine::AutoreleasePool::current()->clear();
    runScript("luaScript/quit.lua");
    engine::AutoreleasePool::current()->clear();
    runScript("luaScript/checkrelease.lua");
}
