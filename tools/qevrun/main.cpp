// qevrun: runs a game script on the desktop runtime, headless, for tests in CI.
//
// The core boots as in the app (JVM with the desktop JavaTools, a GL context,
// the file layer with the assets' main archive, CZLuaEngine with the whole game
// API), then the script runs from disk instead of the update screen. Frames go
// on while call-backs can still arrive. Exit codes: the script's os.exit code;
// 0 when the script ends and nothing is pending; 1 on a script error (also one
// inside a call-back, unless the script reports those itself through
// __G__TRACKBACK__) or when the time limit passes; 2 on misuse.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DesktopJava.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"
#include "engine/platform/EGLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/scheduler/Scheduler.h"
#include "app/AppHost.h"
#include "nodes/DesignResolution.h"
#include "script/CZLuaEngine.h"
#include "util/CZScriptEngineManager.h"
#include "storage/CZFileUtils.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: qevrun [--assets DIR] [--writable DIR] [--answers yes,no,...] [--timeout SECONDS]\n"
    "              SCRIPT.lua [ARGS...]\n"
    "  --assets DIR      the app's assets folder (main archive rvqapzd.bat); default: .\n"
    "  --writable DIR    the writable folder; default: a new temporary folder, removed at exit\n"
    "  --answers LIST    message-box answers in order (yes, no, ok, cancel, retry, 1, 2)\n"
    "  --timeout SECONDS the time limit of the whole run; default: 30\n";

struct Options {
    std::string assets = ".";
    std::string writable;
    std::string answers;
    double timeout = 30;
    std::string script;
    std::vector<std::string> arguments;
};

std::string temporaryWritable;
std::string handlerError;

[[noreturn]] void finish(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (!temporaryWritable.empty()) {
        std::error_code ignored;
        fs::remove_all(temporaryWritable, ignored);
    }
    // The JVM's threads are still running: leave without static destructors.
    _exit(code);
}

[[noreturn]] void misuse(const std::string& message) {
    std::fprintf(stderr, "qevrun: %s\n%s", message.c_str(), usage);
    finish(2);
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "qevrun: %s\n", message.c_str());
    finish(1);
}

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc) misuse(std::string(name) + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::fputs(usage, stdout);
            finish(0);
        } else if (word == "--assets") {
            options.assets = value("--assets");
        } else if (word == "--writable") {
            options.writable = value("--writable");
        } else if (word == "--answers") {
            options.answers = value("--answers");
        } else if (word == "--timeout") {
            const std::string text = value("--timeout");
            char* end = nullptr;
            options.timeout = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end || !(options.timeout > 0)) {
                misuse("--timeout takes a positive number of seconds, not '" + text + "'");
            }
        } else if (word.size() > 1 && word[0] == '-') {
            misuse("unknown option '" + word + "'");
        } else {
            break;
        }
    }
    if (i >= argc) misuse("no script given");
    options.script = argv[i++];
    for (; i < argc; ++i) options.arguments.push_back(argv[i]);
    return options;
}

// Ends the run when the time limit passes even if a script never returns.
class Watchdog {
public:
    explicit Watchdog(double seconds) : seconds_(seconds) {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds_ + 1);
            if (!condition_.wait_until(lock, deadline, [this] { return stopped_; })) {
                std::fprintf(stderr, "qevrun: the time limit of %g s passed while a script ran\n",
                             seconds_);
                finish(1);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        condition_.notify_all();
        thread_.join();
    }

private:
    double seconds_;
    std::mutex mutex_;
    std::condition_variable condition_;
    bool stopped_ = false;
    std::thread thread_;
};

int tracebackOf(lua_State* state) {
    const char* message = lua_tostring(state, 1);
    luaL_traceback(state, state, message ? message : "(error object is not a string)", 1);
    return 1;
}

// The default __G__TRACKBACK__: a call-back's error fails the run.
int reportCallbackError(lua_State* state) {
    tracebackOf(state);
    const char* text = lua_tostring(state, -1);
    std::fprintf(stderr, "[LUA ERROR] %s\n", text);
    if (handlerError.empty()) handlerError = text;
    return 0;
}

int exitFromScript(lua_State* state) {
    int code = 0;
    if (lua_isboolean(state, 1)) {
        code = lua_toboolean(state, 1) ? 0 : 1;
    } else {
        code = static_cast<int>(luaL_optinteger(state, 1, 0));
    }
    finish(code);
}

void prepareState(lua_State* state, const Options& options) {
    lua_pushcfunction(state, reportCallbackError);
    lua_setglobal(state, "__G__TRACKBACK__");
    lua_getglobal(state, "os");
    lua_pushcfunction(state, exitFromScript);
    lua_setfield(state, -2, "exit");
    lua_pop(state, 1);
    lua_createtable(state, static_cast<int>(options.arguments.size()), 1);
    lua_pushstring(state, options.script.c_str());
    lua_rawseti(state, -2, 0);
    for (size_t i = 0; i < options.arguments.size(); ++i) {
        lua_pushstring(state, options.arguments[i].c_str());
        lua_rawseti(state, -2, static_cast<int>(i + 1));
    }
    lua_setglobal(state, "arg");
}

void runScript(lua_State* state, const Options& options) {
    lua_pushcfunction(state, tracebackOf);
    const int handler = lua_gettop(state);
    if (luaL_loadfile(state, options.script.c_str()) != 0) {
        fail(std::string("cannot load the script: ") + lua_tostring(state, -1));
    }
    for (const std::string& argument : options.arguments) lua_pushstring(state, argument.c_str());
    if (lua_pcall(state, static_cast<int>(options.arguments.size()), 0, handler) != 0) {
        fail(std::string("script error: ") + lua_tostring(state, -1));
    }
    lua_settop(state, handler - 1);
}

void setUpEngine() {
    engine::Director* director = engine::Director::getInstance();
    engine::EGLView* view = engine::EGLView::create(640, 960);
    if (view) {
        engine::EGLView::setSharedView(view);
        director->setOpenGLView(view);
        float scale = 0, designWidth = 0, designHeight = 0;
        engine::ResolutionPolicy policy = engine::ResolutionPolicy::UNKNOWN;
        engine::Point offset;
        engine::Size designSize;
        calcDesignResolution(640, 960, scale, designWidth, designHeight, policy, offset,
                             designSize);
        view->setDesignResolutionSize(designWidth, designHeight, policy);
    } else {
        std::fprintf(stderr, "qevrun: no GL context could be made; nothing is drawn\n");
    }
    engine::HttpClient::getInstance()->setTimeoutForConnect(15);
    engine::HttpClient::getInstance()->setTimeoutForRead(15);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    // Where the app shows its update screen: scripts replace or push from here.
    director->runWithScene(engine::Scene::create());
    director->startAnimation();
}

// What the engine was already doing before the script ran; only more counts.
struct Baseline {
    size_t updates = 0;
    size_t timers = 0;
};

size_t runningActions(const engine::Node* node) {
    size_t count = node->numberOfRunningActions();
    for (const engine::Node* child : node->getChildren()) count += runningActions(child);
    return count;
}

// Empty when nothing can call the scripts any more.
std::string pendingWork(const Baseline& baseline) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scheduler* scheduler = director->getScheduler();
    std::string pending;
    auto add = [&pending](size_t count, const char* what) {
        if (count == 0) return;
        if (!pending.empty()) pending += ", ";
        pending += std::to_string(count) + " " + what;
    };
    add(engine::HttpClient::getInstance()->getPendingCount(), "HTTP request(s)");
    add(scheduler->scriptTimerCount(), "scheduled script function(s)");
    const size_t timers = scheduler->timerCount();
    add(timers > baseline.timers ? timers - baseline.timers : 0, "timer(s)");
    const size_t updates = scheduler->updateCount();
    add(updates > baseline.updates ? updates - baseline.updates : 0, "per-frame update(s)");
    if (engine::Scene* scene = director->getRunningScene()) {
        add(runningActions(scene), "running action(s)");
    }
    return pending;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options = parse(argc, argv);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeout);

    std::error_code error;
    if (!fs::is_regular_file(options.script, error)) {
        misuse("cannot read the script '" + options.script + "'");
    }
    if (!fs::is_directory(options.assets, error)) {
        misuse("the assets folder '" + options.assets + "' does not exist");
    }
    options.assets = fs::absolute(options.assets).string();
    if (options.writable.empty()) {
        std::string pattern = (fs::temp_directory_path() / "qevrun-XXXXXX").string();
        if (!mkdtemp(pattern.data())) fail("cannot make a temporary writable folder");
        temporaryWritable = options.writable = pattern;
    } else if (!fs::create_directories(options.writable, error) && error) {
        misuse("cannot make the writable folder '" + options.writable + "': " + error.message());
    }
    options.writable = fs::absolute(options.writable).string();

    engine::FileUtils::getInstance()->setResourceRoot(options.assets);
    engine::FileUtils::getInstance()->setWritablePath(options.writable);

    std::string javaError;
    if (!DesktopJava::start({options.assets, options.writable, options.answers}, &javaError)) {
        fail("cannot start the Java side: " + javaError);
    }
    // The scripts reach the desktop Java side as the app's do.
    AppHost::install();
    setUpEngine();
    CZFileUtils::shareFileUtils();
    CZLuaEngine* scripts = CZLuaEngine::defaultEngine();
    CZScriptEngineManager::sharedManager()->setScriptEngine(scripts);
    lua_State* state = scripts->getLuaState();
    prepareState(state, options);

    engine::Director* director = engine::Director::getInstance();
    Baseline baseline{director->getScheduler()->updateCount(),
                      director->getScheduler()->timerCount()};
    {
        Watchdog watchdog(options.timeout);
        runScript(state, options);
    }

    const auto frame = std::chrono::microseconds(
        static_cast<long long>(director->getAnimationInterval() * 1000000));
    Watchdog backstop(options.timeout + 2);
    // At least one frame, so that answers and responses already due arrive; then
    // until two frames in a row find nothing pending.
    int idleFrames = 0;
    while (idleFrames < 2) {
        const auto next = std::chrono::steady_clock::now() + frame;
        director->mainLoop();
        DesktopJava::deliverAnswers();
        if (!handlerError.empty()) fail("script error in a call-back: " + handlerError);
        if (director->isEnded() || DesktopJava::isExitRequested()) finish(0);
        const std::string pending = pendingWork(baseline);
        idleFrames = pending.empty() ? idleFrames + 1 : 0;
        if (!pending.empty() && std::chrono::steady_clock::now() > deadline) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", options.timeout);
            fail(std::string("the time limit of ") + limit +
                 " s passed with work pending: " + pending);
        }
        std::this_thread::sleep_until(next);
    }
    finish(0);
}
