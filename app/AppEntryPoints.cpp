// The native methods the Java side calls to drive the app: the renderer's
// (surface, frames, pause and resume, low memory, touches, and the desktop's
// frame read-back and run summary) and the lifecycle ones of JavaTools, with the
// exit flow beside the export that starts it. All of them run on the engine's
// main (GL) thread.
#include <jni.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/AssetCaches.h"
#include "app/DesktopSession.h"
#include "app/DesktopWindow.h"
#include "app/ErrorScreen.h"
#include "app/GameApplication.h"
#include "app/MutualJava.h"
#include "app/ScriptWatcher.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/LabelTTF.h"
#include "engine/nodes/Scene.h"
#include "engine/notification/NotificationCenter.h"
#include "engine/platform/EGLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/Image.h"
#include "engine/script/LuaStack.h"
#include "script/CZLuaEngine.h"
#include "storage/CZFileUtils.h"
#include "update/AutoUpdateServ.h"
#include "update/GameStartReport.h"
#include "update/GameStartGuard.h"
#include "screen/UpgradeLayer.h"
#include "screen/UpgradeScene.h"
#include "update/PlatformConfig.h"
#include "nodes/DesignResolution.h"

extern "C" {
#include <lua.h>
}

namespace {

void runScript(const char* path) {
    CZLuaEngine::defaultEngine()->dofile(path);
}

// The update screen's layer while it is the running scene, else null.
UpgradeLayer* runningUpgradeLayer() {
    auto* scene = dynamic_cast<UpgradeScene*>(engine::Director::getInstance()->getRunningScene());
    return scene ? scene->getLayer() : nullptr;
}

std::string statusText() {
    UpgradeLayer* layer = runningUpgradeLayer();
    return layer && layer->getStatusLabel() ? layer->getStatusLabel()->getString() : std::string();
}

// The screen's status, after the update's own reason when it stopped on one.
std::string stayedText() {
    const std::string& why = GameStartReport::updateStop();
    return "stayed on the update screen" + (why.empty() ? "" : ": " + why) + " (" + statusText() +
           ")";
}

// Empty once the game runs; else why it does not.
std::string startProblem() {
    GameApplication* app = GameApplication::getGameApplication();
    if (!app) return "the app did not launch (no GL context?)";
    if (!GameStartReport::reason().empty()) return GameStartReport::reason();
    if (app->isInUpgradeScene()) return "it " + stayedText();
    return std::string();
}

std::unique_ptr<ScriptWatcher> scriptWatcher;

std::string textOf(JNIEnv* env, jstring value) {
    if (!env || !value) return std::string();
    const char* chars = env->GetStringUTFChars(value, nullptr);
    std::string copy = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(value, chars);
    return copy;
}

// The folder's update server, or "" when it configures none. A platform file
// of the wrong shape also stops the start, naming the file and the value.
std::string updateServerOf(const std::string& folder) {
    std::string bytes;
    if (!CZFileUtils::shareFileUtils()->readArchiveEntry(PlatformConfig::kFileName, bytes)) {
        return "";
    }
    PlatformConfig platform;
    std::string error;
    if (!platform.read(bytes, error)) {
        GameStartReport::fail(folder + "/" + error);
        return "";
    }
    return platform.server;
}

// A changed file or the reload key (`why`, the log line): the game's modules
// are read again and main.lua runs anew.
void reloadGame(const std::string& why) {
    GameApplication* app = GameApplication::getGameApplication();
    if (!app || app->isInUpgradeScene()) return;
    engine::platformLog(engine::LogPriority::Info, "qev", "%s", why.c_str());
    lua_State* state = CZLuaEngine::defaultEngine()->getLuaState();
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "loaded");
    std::vector<std::string> modules;
    for (lua_pushnil(state); lua_next(state, -2) != 0; lua_pop(state, 1)) {
        if (lua_type(state, -2) != LUA_TSTRING) continue;
        const std::string name = lua_tostring(state, -2);
        if (name.rfind("luaScript", 0) == 0) modules.push_back(name);
    }
    for (const std::string& name : modules) {
        lua_pushnil(state);
        lua_setfield(state, -2, name.c_str());
    }
    lua_pop(state, 2);
    ErrorScreen::clear();
    std::string error;
    // A game that could not start gets its chance again.
    if (CZLuaEngine::defaultEngine()->runFile("luaScript/main.lua", &error) &&
        !ErrorScreen::isShown() && !GameStartGuard::isPending()) {
        GameStartReport::clear();
    }
}

jstring newString(JNIEnv* env, const std::string& text) {
    return env ? env->NewStringUTF(text.c_str()) : nullptr;
}

// Through the gate: the confirmation on the update screen, the exit-menu script
// in the game. The gate stays shut until the answer or a store reopens it.
void CallExitDelay() {
    MutualJava* bridge = MutualJava::shareMutualJava();
    if (!bridge->getexitController()) return;
    bridge->setexitController(false);
    if (bridge->getIsUpgrageScene()) {
        bridge->ShowExitGameMessageBox();
    } else {
        runScript("luaScript/exitmenu.lua");
    }
}

// From the main loop, 0.05 s later, when a scene runs.
void CallExit() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) {
        CallExitDelay();
        return;
    }
    scene->runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(0.05f), engine::CallFunc::create([] { CallExitDelay(); })));
}

}  // namespace

extern "C" {

// The desktop's stand-ins for the app package and the app's writable folder;
// before the first native init.
JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeSetPaths(JNIEnv* env, jclass,
                                                                         jstring assets,
                                                                         jstring writable) {
    if (!env) return;
    auto text = [env](jstring value) {
        if (!value) return std::string();
        const char* chars = env->GetStringUTFChars(value, nullptr);
        std::string copy = chars ? chars : "";
        if (chars) env->ReleaseStringUTFChars(value, chars);
        return copy;
    };
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string root = text(assets);
    std::string folder = text(writable);
    if (!root.empty()) files->setResourceRoot(root);
    if (!folder.empty()) {
        if (folder.back() != '/') folder += '/';
        files->setWritablePath(folder);
        // The console shows info and above; the whole trace stays here.
        std::error_code ignored;
        std::filesystem::create_directories(folder + "logs", ignored);
        engine::setLogFile(folder + "logs/engine.log");
    }
}

// First surface: the view, the application and its launch. A later call means
// the context was lost and re-created: every GL object is rebuilt.
JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeInit(JNIEnv*, jclass, jint width,
                                                                     jint height) {
    engine::Director* director = engine::Director::getInstance();
    if (director->getOpenGLView()) {
        engine::FrameRenderer::reloadGLObjects();
        engine::NotificationCenter::getInstance()->postNotification("event_come_to_foreground",
                                                                    nullptr);
        engine::FrameRenderer::setGLDefaults();
        return;
    }
    engine::EGLView* view = engine::EGLView::getSharedView();
    if (!view) {
        view = DesktopSession::createView(width, height);
        if (!view) {
            engine::log("nativeInit: no GL context for a %dx%d surface", width, height);
            return;
        }
        engine::EGLView::setSharedView(view);
    }
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    engine::FrameRenderer::setGLDefaults();
    DesktopWindow::setReload([] { reloadGame("reload key; luaScript/main.lua runs again"); });
    if (DesktopWindow::isConfigured()) ErrorScreen::install(view);
    // The application lives until the process ends, as on the device.
    auto* app = new GameApplication();
    app->run();
}

// The desktop's --mute: sound runs, into SDL's dummy driver.
JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeSetMuted(JNIEnv*, jclass,
                                                                         jboolean muted) {
    engine::AudioEngine::getInstance()->setSilentDevice(muted == JNI_TRUE);
}

// A release source folder run directly: scripts and configuration read from
// it, the update check skipped when asked or when it configures no server, and
// with `watch` the game started again on a change of a script or of a file it
// loads, which the engine's caches forget. Before the
// first native init.
JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeSetGame(JNIEnv* env, jclass,
                                                                        jstring folder,
                                                                        jboolean offline,
                                                                        jboolean watch) {
    const std::string game = textOf(env, folder);
    if (game.empty()) return;
    CZFileUtils::shareFileUtils()->setLooseFolder(game);
    bool skip = offline == JNI_TRUE;
    if (!skip && updateServerOf(game).empty()) {
        engine::platformLog(engine::LogPriority::Info, "qev",
                            "%s/config/platform.json names no update server: no update check",
                            game.c_str());
        skip = true;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    if (!skip && !fs::is_regular_file(fs::path(game) / "version.txt", error)) {
        // A source folder carries no release version for the update check to compare.
        GameStartReport::fail(game +
                              ": a game folder has no version.txt for the update check; add "
                              "--offline to run it without one");
    }
    UpgradeLayer::setOffline(skip);
    DesktopSession::setWatching(watch == JNI_TRUE);
    if (watch == JNI_TRUE) {
        scriptWatcher = std::make_unique<ScriptWatcher>();
        if (!scriptWatcher->start(game)) scriptWatcher.reset();
    }
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeRender(JNIEnv*, jclass) {
    {
        DesktopSession::FrameWatch watch;
        engine::Director::getInstance()->mainLoop();
    }
    std::vector<std::string> changed;
    if (!scriptWatcher || !scriptWatcher->poll(&changed)) return;
    std::string asset;  // the line names one, before any script
    for (const std::string& name : changed) {
        if (name.rfind("luaScript/", 0) == 0) continue;
        AssetCaches::dropChanged(name);
        if (asset.empty()) asset = name;
    }
    if (asset.empty()) {
        reloadGame("watch: " + changed.front() + " changed; luaScript/main.lua runs again");
        return;
    }
    const std::size_t more = changed.size() - 1;
    if (more > 0) {
        asset += " and " + std::to_string(more) + (more == 1 ? " more file" : " more files");
    }
    reloadGame(asset + " changed: reloading");
}

JNIEXPORT jboolean JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeIsEnded(JNIEnv*, jclass) {
    return engine::Director::getInstance()->isEnded() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeOnPause(JNIEnv*, jclass) {
    if (engine::Application* app = engine::Application::getInstance()) {
        app->applicationDidEnterBackground();
    }
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeOnResume(JNIEnv*, jclass) {
    if (engine::Application* app = engine::Application::getInstance()) {
        app->applicationWillEnterForeground();
    }
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeOnLowMemory(JNIEnv*, jclass) {
    if (engine::Application* app = engine::Application::getInstance()) {
        app->applicationDidReceiveMemoryWarning();
    }
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeTouchesBegin(JNIEnv*, jclass,
                                                                             jint id, jfloat x,
                                                                             jfloat y) {
    const int ids[] = {id};
    const float xs[] = {x}, ys[] = {y};
    engine::Director::getInstance()->getTouchDispatcher()->handleTouchesBegin(1, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint id,
                                                                           jfloat x, jfloat y) {
    const int ids[] = {id};
    const float xs[] = {x}, ys[] = {y};
    engine::Director::getInstance()->getTouchDispatcher()->handleTouchesEnd(1, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeTouchesMove(JNIEnv*, jclass,
                                                                            jint id, jfloat x,
                                                                            jfloat y) {
    const int ids[] = {id};
    const float xs[] = {x}, ys[] = {y};
    engine::Director::getInstance()->getTouchDispatcher()->handleTouchesMove(1, ids, xs, ys);
}

// The surface has a new size (a window resized, a phone rotated): the design
// resolution and its policy are worked out again for it.
JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeOnSurfaceChanged(JNIEnv*, jclass,
                                                                                 jint width,
                                                                                 jint height) {
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (!view || width < 1 || height < 1) return;
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    float scale = 0, designWidth = 0, designHeight = 0;
    engine::ResolutionPolicy policy = engine::ResolutionPolicy::UNKNOWN;
    engine::Point offset;
    engine::Size designSize;
    calcDesignResolution(width, height, scale, designWidth, designHeight, policy, offset,
                         designSize);
    view->setDesignResolutionSize(designWidth, designHeight, policy);
}

// qevdesktop's window (none when `headless`), shown `scale` times the
// surface's size under `title`; before the first native init.
JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeSetWindow(JNIEnv* env, jclass,
                                                                          jboolean headless,
                                                                          jfloat scale,
                                                                          jstring title) {
    DesktopWindow::Options options;
    options.headless = headless == JNI_TRUE;
    options.scale = scale;
    options.title = textOf(env, title);
    DesktopWindow::configure(options);
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeSetStrict(JNIEnv*, jclass,
                                                                          jboolean strict) {
    DesktopSession::setStrict(strict == JNI_TRUE);
}

JNIEXPORT jboolean JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeHasWindow(JNIEnv*, jclass) {
    return DesktopWindow::isOpen() ? JNI_TRUE : JNI_FALSE;
}

// The window's message box; 1 or 2 for the button pressed, 0 when none could be shown.
JNIEXPORT jint JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeShowMessageBox(JNIEnv* env, jclass,
                                                                               jstring buttons,
                                                                               jstring title,
                                                                               jstring text) {
    return DesktopWindow::showMessageBox(textOf(env, buttons), textOf(env, title),
                                         textOf(env, text));
}

// Draws the running scene again and writes the frame to a PNG.
JNIEXPORT jboolean JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeSaveFrame(JNIEnv* env, jclass,
                                                                              jstring path) {
    if (!path) return JNI_FALSE;
    return DesktopSession::saveFrame(textOf(env, path)) ? JNI_TRUE : JNI_FALSE;
}

// The update screen's status line, or "" once the game runs.
JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeStatus(JNIEnv* env, jclass) {
    return newString(env, statusText());
}

// Lines of "key: value": how the update went, the version running, the
// scripts' errors, the log folder.
JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeSummary(JNIEnv* env, jclass) {
    GameApplication* app = GameApplication::getGameApplication();
    const std::string problem = startProblem();
    std::string outcome;
    if (problem.empty()) {
        outcome = "finished, game started";
    } else if (app && app->isInUpgradeScene() && GameStartReport::reason().empty()) {
        outcome = stayedText();
    } else {
        outcome = "the game did not start: " + problem;
    }
    std::string version = "unknown";
    if (AutoUpdateServ::getInstance()->getEnvironment()) {
        bool reset = false;
        version = AutoUpdateServ::getInstance()->getClientVersionInfo(reset).toString();
    }
    std::string errors = std::to_string(engine::LuaStack::errorCount());
    if (engine::LuaStack::errorCount() > 0) {
        errors += " (first: " + engine::LuaStack::firstError() + ")";
    }
    const std::string logs = engine::FileUtils::getInstance()->getWritablePath() + "logs";
    const std::string& rollback = AutoUpdateServ::getInstance()->rollbackNote();
    return newString(env, "update: " + outcome + "\nversion: " + version +
                              (rollback.empty() ? "" : "\nrollback: " + rollback) +
                              "\nlua errors: " + errors + "\nlogs: " + logs + "\n");
}

// What stopped the way into the game for good; empty while nothing has.
JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeStartFailure(JNIEnv* env,
                                                                                jclass) {
    return newString(env, GameStartReport::reason());
}

// Empty once the game runs; else why it does not, in one line.
JNIEXPORT jstring JNICALL Java_com_quorvan_qevxy_QevRenderer_nativeStartProblem(JNIEnv* env,
                                                                                jclass) {
    return newString(env, startProblem());
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_JavaTools_Enterbackground(JNIEnv*, jclass) {
    engine::log("Java_com_quorvan_qev_JavaTools_Enterbackground");
    engine::Director::getInstance()->stopAnimation();
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_JavaTools_Enterforeground(JNIEnv*, jclass) {
    engine::log("Java_com_quorvan_qev_JavaTools_Enterforeground");
    engine::Director::getInstance()->startAnimation();
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_JavaTools_Quit(JNIEnv*, jclass) {
    engine::log("Java_com_quorvan_qev_JavaTools_Quit");
    runScript("luaScript/quit.lua");
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_JavaTools_SensorBegan(JNIEnv*, jclass) {
    runScript("luaScript/shakeit_begin.lua");
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_JavaTools_SensorEnded(JNIEnv*, jclass) {
    runScript("luaScript/shakeit_end.lua");
}

JNIEXPORT void JNICALL Java_com_quorvan_qevxy_JavaTools_ExitMenu(JNIEnv*, jclass) {
    engine::log("JNIEXPORT_EXITMENU");
    CallExit();
}

}  // extern "C"
