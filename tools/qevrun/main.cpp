// qevrun: runs a game script on the desktop runtime, headless, for tests in CI.
//
// The core boots as in the app (JVM with the desktop JavaTools, a GL context,
// the file layer with the assets' main archive, CZLuaEngine with the whole game
// API), then the script runs from disk instead of the update screen. Frames go
// on while call-backs can still arrive (looping animations do not count), and
// only then, or for exactly --frames N frames as fast as the machine goes. Exit
// statuses are in the usage text.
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

#include <CLI/CLI.hpp>

#include "DesktopJava.h"
#include "engine/actions/ActionManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"
#include "engine/platform/EGLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/scheduler/Scheduler.h"
#include "app/AppHost.h"
#include "app/DesktopSession.h"
#include "app/GameApplication.h"
#include "nodes/DesignResolution.h"
#include "script/CZLuaEngine.h"
#include "util/CZScriptEngineManager.h"
#include "storage/CZFileUtils.h"
#include "stores/StoreResults.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace fs = std::filesystem;

namespace {

// parse() fills this, and main() later replaces assets and stores with absolute paths and writable
// with the folder the session really opened, so code that runs before those steps sees the values
// as typed.
struct Options {
    std::string assets = ".";
    std::string game;
    std::string writable;
    bool keep = false;
    bool wait = false;
    std::string answers;
    std::string stores;
    double timeout = 30;
    // Negative means --frames was not given. 0 is a real count, so tests compare with >= 0 rather
    // than for non-zero.
    long frames = -1;
    std::string script;
    std::vector<std::string> arguments;
};

[[noreturn]] void misuse(const std::string& message);

constexpr const char kExitStatuses[] =
    "Options take their value as --opt VALUE or --opt=VALUE.\n"
    "Exit status: 0 done, 1 failed, 2 misuse; else the script's os.exit code.\n"
    "  0: the script ended and nothing is pending, or N frames ran\n"
    "  1: a script error (also one inside a call-back, unless the script reports those itself\n"
    "     through __G__TRACKBACK__), the time limit, another instance using the writable folder\n"
    "  2: a wrong option or value, found before the script runs\n"
    "  130 SIGINT, 143 SIGTERM (a second one ends the run at once)";

// The match is exact and case-sensitive, and an empty string is no answer, which lets parse()
// refuse empty list entries through the same call.
bool isAnswer(const std::string& a) {
    for (const char* known : {"yes", "no", "ok", "cancel", "retry", "1", "2"}) {
        if (a == known) return true;
    }
    return false;
}

// Scheduled input in the order given, whatever the option.
struct Schedule {
    // Each list keeps only the order within its own option; parse() restores the order across the
    // three from CLI11's parse order.
    std::vector<std::string> touches, events, screenshots;
};

// CLI11 keeps references to the variables bound here, so they must outlive app.parse(). The frames
// and timeout values are bound as text, because parse() converts them itself and words its own
// messages.
void defineOptions(CLI::App& app, Options& o, Schedule& input, std::string& frames,
                   std::string& timeout) {
    app.add_option("--assets", o.assets, "the app's release folder (main archive rvqapzd.bat)")
        ->type_name("DIR")
        ->default_str(".");
    app.add_option("--game", o.game,
                   "a release source folder: the assets, its loose scripts and configuration "
                   "found as if archived; SCRIPT defaults to DIR/luaScript/main.lua")
        ->type_name("DIR");
    app.add_option("--writable", o.writable,
                   "the writable folder; default: a new temporary folder, removed at exit")
        ->type_name("DIR");
    app.add_flag("--keep", o.keep, "keep the temporary writable folder and print where it is");
    app.add_flag("--wait", o.wait,
                 "when another instance uses the writable folder, wait for it to end instead of "
                 "failing");
    app.add_option("--answers", o.answers,
                   "message-box answers in order (yes, no, ok, cancel, retry, 1, 2)")
        ->type_name("LIST");
    app.add_option("--stores", o.stores,
                   "the sandbox stores' outcomes, a properties file of NAME.login (ok, cancel, "
                   "fail) and NAME.pay (ok, fail, an error code) lines; NAME: 360, 91, uc, wd, "
                   "dk, dj, mi, yyh, xy; unlisted calls succeed")
        ->type_name("FILE");
    app.add_option("--timeout", timeout, "the time limit of the whole run; default: 30")
        ->type_name("SECONDS");
    app.add_option("--frames", frames,
                   "run exactly N frames as fast as the machine goes (the clock advances 1/60 s "
                   "a frame), then end with status 0 whatever is still scheduled; input "
                   "scheduled beyond them is misuse")
        ->type_name("N");
    // A vector option would otherwise go on taking the words that follow, so "--touch 1,2@3 a.lua"
    // would swallow the script name. One value per occurrence is also what the cursors in parse()
    // count on.
    app.add_option("--touch", input.touches,
                   "a tap at frame FRAME, in screen pixels of the 640x960 surface, origin top "
                   "left, y downwards (as the screen shows it); repeatable")
        ->type_name("X,Y@FRAME")
        ->allow_extra_args(false);
    app.add_option("--event", input.events,
                   "a device event at frame FRAME: pause, resume, lowmemory, background, "
                   "foreground, quit, shakebegin, shakeend, exitmenu; repeatable")
        ->type_name("NAME@FRAME")
        ->allow_extra_args(false);
    app.add_option("--screenshot", input.screenshots,
                   "write the frame drawn at FRAME to FILE (PNG); repeatable")
        ->type_name("FILE@FRAME")
        ->allow_extra_args(false);
}

CLI::App& application() {
    static CLI::App app("qevrun: runs a game script on the desktop runtime, headless, for CI",
                        "qevrun");
    return app;
}

// The script and its arguments are no CLI11 positionals, so the usage says them.
class Usage : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override {
        return "Usage: qevrun [OPTIONS] SCRIPT.lua [ARGS...]\n"
               "       qevrun --game DIR [OPTIONS] [SCRIPT.lua [ARGS...]]\n";
    }
};

// The scene the runner starts with; its own entry is no work of the script's.
engine::Scene* bottomScene = nullptr;
// The first call-back error, or empty if there was none. reportCallbackError() sets it from inside
// Lua, and the loop's before and after hooks turn it into a failed run.
std::string handlerError;

// The way out for results, errors and misuse alike; only --help and --version leave by std::exit.
// A Watchdog calls it from its own thread, so it must not count on being on the main thread.
[[noreturn]] void finish(int code) {
    DesktopSession::end(code);
}

// A signal ends the run between frames; a script it interrupted fails with it.
void endIfStopped() {
    // A status of 0 means no stop was asked for, and the function then simply returns.
    if (DesktopSession::stopStatus() == 0) return;
    std::fprintf(stderr, "qevrun: stopped: %s\n", DesktopSession::stopReason().c_str());
    finish(DesktopSession::stopStatus());
}

[[noreturn]] void misuse(const std::string& message) {
    std::fprintf(stderr, "qevrun: %s\nrun 'qevrun --help' for usage\n", message.c_str());
    finish(2);
}

[[noreturn]] void fail(const std::string& message) {
    // A pending stop wins over the message: if a signal made the script fail, the run ends with
    // the signal's status and not with 1.
    endIfStopped();
    std::fprintf(stderr, "qevrun: %s\n", message.c_str());
    finish(1);
}

// Bad input leaves through misuse(), so a returned Options has passed the checks on values.
// Whether the script and the folders exist is left to main().
Options parse(int argc, char** argv) {
    Options options;
    Schedule input;
    std::string frames, timeout;
    CLI::App& app = application();
    app.set_version_flag("--version", std::string("qevrun ") + QEV_TOOL_VERSION,
                         "the version of this tool");
    app.formatter(std::make_shared<Usage>());
    app.footer(kExitStatuses);
    // The script's own arguments are its, dashes and all.
    app.prefix_command();
    defineOptions(app, options, input, frames, timeout);
    try {
        // The help and version exceptions derive from ParseError, so their handlers have to come
        // before the general one; after it, --help would end as misuse with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        // exit() prints the help text and returns the status. No session has been opened at this
        // point, so leaving directly skips nothing of it.
        std::exit(app.exit(help));
    } catch (const CLI::CallForVersion& version) {
        std::exit(app.exit(version));
    } catch (const CLI::ParseError& error) {
        misuse(error.what());
    }
    // The count lets in an option given with an empty value. It has to be refused by hand below,
    // because strtol would read an empty string as 0 and stop at its end, just as for a valid "0".
    if (!frames.empty() || app.count("--frames")) {
        char* end = nullptr;
        options.frames = std::strtol(frames.c_str(), &end, 10);
        // The conversion must use up the whole text: for "12x" it stops at the x, so *end is not
        // the terminator and the value is refused.
        if (frames.empty() || *end || options.frames < 0) {
            misuse("--frames: '" + frames + "' is not a frame number (0 or more)");
        }
    }
    if (app.count("--timeout")) {
        char* end = nullptr;
        options.timeout = std::strtod(timeout.c_str(), &end);
        // An end still at the start means no number was read. The comparison is negated so that
        // "nan", which strtod accepts, is refused too: NaN > 0 is false, but so is NaN <= 0.
        if (end == timeout.c_str() || *end || !(options.timeout > 0)) {
            misuse("--timeout takes a positive number of seconds, not '" + timeout + "'");
        }
    }
    if (app.count("--answers")) {
        size_t start = 0;
        // The <= makes an empty last entry count. For "yes," the first pass sets start to 4, which
        // equals the size, and the second pass reads an empty answer and refuses it. For "yes,no"
        // start ends at 7, past the size of 6. The list itself stays one string for the Java side;
        // this only checks it.
        while (start <= options.answers.size()) {
            size_t comma = options.answers.find(',', start);
            if (comma == std::string::npos) comma = options.answers.size();
            const std::string a = options.answers.substr(start, comma - start);
            if (!isAnswer(a)) {
                misuse("--answers: '" + a +
                       "' is not an answer (yes, no, ok, cancel, retry, 1, 2)");
            }
            start = comma + 1;
        }
    }
    // Input goes in as given on the command line: one frame's order is the user's.
    size_t next[3] = {0, 0, 0};
    // The parse order has an entry for each occurrence of an option, and next[] remembers how many
    // values of each kind are used up. For "--event pause@5 --touch 1,2@5 --event resume@5" the
    // entries pick events[0], touches[0] and events[1], so frame 5 gets them in that order.
    for (const CLI::Option* option : app.parse_order()) {
        const std::string name = option->get_name();
        const int which = name == "--touch"        ? 0
                          : name == "--event"      ? 1
                          : name == "--screenshot" ? 2
                                                   : -1;
        // Options that schedule nothing are in the parse order as well and must not move a cursor.
        if (which < 0) continue;
        const std::vector<std::string>& values = which == 0   ? input.touches
                                                 : which == 1 ? input.events
                                                              : input.screenshots;
        // An empty string means the entry was accepted; otherwise it is the text for the user.
        const std::string problem = DesktopSession::schedule(name, values[next[which]++]);
        if (!problem.empty()) misuse(problem);
    }
    if (!options.game.empty()) {
        // The count is tested rather than the value, so an explicit "--assets ." is kept although
        // it equals the default.
        if (!app.count("--assets")) options.assets = options.game;
    }
    std::vector<std::string> rest = app.remaining();
    // With prefix_command(), parsing stops at the first word CLI11 does not know, so a mistyped
    // option arrives here as the first leftover and would be taken for the script. Only the first
    // word is looked at, as dashes after the script belong to its arguments. A lone "-" is not
    // treated as an option.
    if (!rest.empty() && rest.front().size() > 1 && rest.front()[0] == '-') {
        misuse("unknown option '" + rest.front() + "'");
    }
    if (rest.empty() && !options.game.empty()) {
        options.script = options.game + "/luaScript/main.lua";
        return options;
    }
    if (rest.empty()) misuse("no script given");
    options.script = rest.front();
    options.arguments.assign(rest.begin() + 1, rest.end());
    return options;
}

// Ends the run when the time limit passes even if a script never returns.
class Watchdog {
public:
    // The thread starts in the constructor's body, when the mutex, the condition and stopped_
    // already exist. It allows one second beyond the given limit: Watchdog(30) fires 31 s after it
    // is made.
    explicit Watchdog(double seconds) : seconds_(seconds) {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds_ + 1);
            // The wait returns false only when the deadline has passed with stopped_ still false;
            // a spurious wake-up just goes back to waiting.
            if (!condition_.wait_until(lock, deadline, [this] { return stopped_; })) {
                std::fprintf(stderr, "qevrun: the time limit of %g s passed while a script ran\n",
                             seconds_);
                finish(1);
            }
        });
    }
    // The flag changes under the mutex, since otherwise the thread could test it, miss the
    // notification and sleep until the deadline while join() blocks. The join is required:
    // destroying a std::thread that is still joinable terminates the process.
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

// Serves as the message handler of lua_pcall and as a helper of reportCallbackError(). It expects
// the error value at index 1 and leaves one string on top. Level 1 starts the trace at the caller,
// leaving this function out.
int tracebackOf(lua_State* state) {
    const char* message = lua_tostring(state, 1);
    luaL_traceback(state, state, message ? message : "(error object is not a string)", 1);
    return 1;
}

// The default __G__TRACKBACK__: a call-back's error fails the run.
int reportCallbackError(lua_State* state) {
    // Called as a plain C++ function, it works on this same stack, so the error value is still
    // index 1 and the finished text is on top.
    tracebackOf(state);
    const char* text = lua_tostring(state, -1);
    std::fprintf(stderr, "[LUA ERROR] %s\n", text);
    // Only the first error is kept, as later ones are often its consequences; they are still
    // printed above.
    if (handlerError.empty()) handlerError = text;
    return 0;
}

// Replaces os.exit: true gives 0, false gives 1, no argument gives 0 and os.exit(3) gives 3. An
// argument that is no number raises a Lua error instead. finish() does not return, so no result is
// pushed.
int exitFromScript(lua_State* state) {
    int code = 0;
    if (lua_isboolean(state, 1)) {
        code = lua_toboolean(state, 1) ? 0 : 1;
    } else {
        code = static_cast<int>(luaL_optinteger(state, 1, 0));
    }
    finish(code);
}

// Has to run before runScript(), so that the script sees these globals and can still replace
// __G__TRACKBACK__ with its own. The stack is left as it was found.
void prepareState(lua_State* state, const Options& options) {
    lua_pushcfunction(state, reportCallbackError);
    lua_setglobal(state, "__G__TRACKBACK__");
    lua_getglobal(state, "os");
    lua_pushcfunction(state, exitFromScript);
    lua_setfield(state, -2, "exit");
    lua_pop(state, 1);
    // Laid out as the standalone lua does it: for "a.lua x y", arg[0] is "a.lua", arg[1] is "x"
    // and arg[2] is "y". The extra hash slot is for index 0, which lies outside the array part.
    lua_createtable(state, static_cast<int>(options.arguments.size()), 1);
    lua_pushstring(state, options.script.c_str());
    lua_rawseti(state, -2, 0);
    for (size_t i = 0; i < options.arguments.size(); ++i) {
        lua_pushstring(state, options.arguments[i].c_str());
        lua_rawseti(state, -2, static_cast<int>(i + 1));
    }
    lua_setglobal(state, "arg");
}

// The handler is pushed first, so it stays below the chunk and its arguments and its absolute
// index holds during the call. The failure paths clean up nothing, because fail() does not return.
void runScript(lua_State* state, const Options& options) {
    lua_pushcfunction(state, tracebackOf);
    const int handler = lua_gettop(state);
    // This only compiles the file, so syntax errors and unreadable files are reported here and
    // run-time errors by the lua_pcall below.
    if (luaL_loadfile(state, options.script.c_str()) != 0) {
        fail(std::string("cannot load the script: ") + lua_tostring(state, -1));
    }
    // The script gets its arguments as "..." too, besides the arg table.
    for (const std::string& argument : options.arguments) lua_pushstring(state, argument.c_str());
    if (lua_pcall(state, static_cast<int>(options.arguments.size()), 0, handler) != 0) {
        fail(std::string("script error: ") + lua_tostring(state, -1));
    }
    // The call has removed the chunk and its arguments and left no results, so only the handler
    // remains to be dropped.
    lua_settop(state, handler - 1);
}

// Made on a worker while the JVM starts; released there, so that the main
// thread, which created the JVM, takes the context.
engine::EGLView* viewMadeAside = nullptr;

// Runs on the display thread. viewMadeAside has no lock: main() joins the thread before
// setUpEngine() reads it. It stays null when no view could be made.
void makeViewAside() {
    viewMadeAside = DesktopSession::createView(640, 960);
    if (!viewMadeAside) return;
    // Keeps the view alive over the change of threads; setUpEngine() gives this reference up once
    // the view is handed on.
    viewMadeAside->retain();
    viewMadeAside->releaseCurrent();
}

void setUpEngine() {
    engine::Director* director = engine::Director::getInstance();
    // With no view, or one whose context the main thread cannot take, the run goes on without
    // drawing rather than failing, so scripts that need no picture still work.
    engine::EGLView* view = viewMadeAside && viewMadeAside->makeCurrent() ? viewMadeAside : nullptr;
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
    // The director and the shared view hold it now.
    if (viewMadeAside) viewMadeAside->release();
    engine::HttpClient::getInstance()->setTimeoutForConnect(15);
    engine::HttpClient::getInstance()->setTimeoutForRead(15);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    // Where the app shows its update screen: scripts replace or push from here.
    bottomScene = engine::Scene::create();
    director->runWithScene(bottomScene);
    director->startAnimation();
}

// What the engine was already doing before the script ran; only more counts.
struct Baseline {
    size_t updates = 0;
    size_t timers = 0;
};

// Looping animations never end, so they are no work to wait for.
size_t runningActions(const engine::Node* node) {
    // A manager of another type counts as no actions. The recursion covers the whole tree below
    // the node, which must not be null.
    auto* actions = dynamic_cast<engine::ActionManager*>(node->getActionManager());
    size_t count = actions ? actions->numberOfEndingActionsInTarget(node) : 0;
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
    const auto& scenes = director->getScenes();
    // runWithScene() itself leaves a scene change that may still be pending. While the bottom
    // scene is alone on the stack, that change is the runner's; a script that replaces it or
    // pushes another makes this false, and the change counts.
    const bool onlyTheBottom = scenes.size() == 1 && scenes.front() == bottomScene;
    add(director->isSceneChangePending() && !onlyTheBottom ? 1 : 0, "scene change");
    add(DesktopSession::hasPendingAnswers() ? 1 : 0, "message-box answer(s)");
    add(engine::HttpClient::getInstance()->getPendingCount(), "HTTP request(s)");
    add(static_cast<size_t>(DesktopSession::pendingStoreAnswers()), "store answer(s)");
    add(StoreResults::pendingCount(), "store result(s)");
    add(scheduler->scriptTimerCount(), "scheduled script function(s)");
    const size_t timers = scheduler->timerCount();
    // The counts are unsigned, so the comparison has to come first: if the engine dropped from 3
    // timers to 2, a bare subtraction would wrap to a huge number and the run would wait for it.
    add(timers > baseline.timers ? timers - baseline.timers : 0, "timer(s)");
    const size_t updates = scheduler->updateCount();
    add(updates > baseline.updates ? updates - baseline.updates : 0, "per-frame update(s)");
    // There may be no running scene, and then there is no tree to walk.
    if (engine::Scene* scene = director->getRunningScene()) {
        add(runningActions(scene), "running action(s)");
    }
    return pending;
}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering also when stdout is a pipe or a file, so each finished line gets out promptly
    // instead of waiting for a full buffer.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options = parse(argc, argv);
    // CI must not pass on input that was never delivered.
    const std::string unscheduled = DesktopSession::checkSchedule(options.frames, 640, 960);
    if (!unscheduled.empty()) misuse(unscheduled);
    // Taken before the session, the JVM and the engine are started, so their start-up time counts
    // towards the limit.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeout);

    std::error_code error;
    // The error_code form returns false instead of throwing, so a path that cannot be examined
    // ends as misuse like a missing one.
    if (!fs::is_regular_file(options.script, error)) {
        misuse("cannot read the script '" + options.script + "'");
    }
    if (!fs::is_directory(options.assets, error)) {
        misuse("the assets folder '" + options.assets + "' does not exist");
    }
    options.assets = fs::absolute(options.assets).string();
    std::string refused;
    if (!DesktopSession::open({"qevrun", options.writable, options.keep, options.wait, 0},
                              &refused)) {
        fail(refused);
    }
    // This must come before the next assignment, since an empty options.writable is the sign that
    // the session chose a temporary folder.
    if (options.keep && options.writable.empty()) {
        std::printf("qevrun: writable folder %s\n", DesktopSession::writable().c_str());
    }
    // From here on it is the folder actually in use, which the file layer and the Java side are
    // both given below.
    options.writable = DesktopSession::writable();

    engine::FileUtils::getInstance()->setResourceRoot(options.assets);
    engine::FileUtils::getInstance()->setWritablePath(options.writable);

    std::string javaError;
    if (!options.stores.empty()) {
        if (!fs::is_regular_file(options.stores, error)) {
            misuse("cannot read the store outcomes file '" + options.stores + "'");
        }
        options.stores = fs::absolute(options.stores).string();
    }
    std::thread display(makeViewAside);
    bool misusedStores = false;
    const bool javaStarted =
        DesktopJava::start({options.assets, options.writable, options.answers, options.stores},
                           &javaError, &misusedStores);
    // Joined before either failure is handled, whatever the JVM did, and before setUpEngine()
    // reads the view the thread made.
    display.join();
    // Tested first because start() also returns false in this case; the other way round, a bad
    // outcomes file would end with status 1 instead of 2.
    if (misusedStores) misuse(javaError);
    if (!javaStarted) fail("cannot start the Java side: " + javaError);
    // The scripts reach the desktop Java side as the app's do.
    AppHost::install();
    // Scripts run in CI: nothing is heard unless QEV_AUDIO=on (or SDL_AUDIODRIVER) asks.
    const char* audio = std::getenv("QEV_AUDIO");
    if (!audio || std::strcmp(audio, "on") != 0) {
        engine::AudioEngine::getInstance()->setSilentDevice(true);
    }
    setUpEngine();
    // An empty string without --game. With it, the folder is options.assets, which by now is
    // absolute and came from --game unless --assets was given.
    CZFileUtils::shareFileUtils()->setLooseFolder(options.game.empty() ? std::string()
                                                                       : options.assets);
    CZLuaEngine* scripts = CZLuaEngine::defaultEngine();
    CZScriptEngineManager::sharedManager()->setScriptEngine(scripts);
    lua_State* state = scripts->getLuaState();
    prepareState(state, options);

    engine::Director* director = engine::Director::getInstance();
    // The store results' per-frame drain is the runner's own, not the script's work.
    StoreResults::attachToMainLoop();
    // Taken just before the script runs: any later, the script's own timers would be part of the
    // baseline and nobody would wait for them.
    Baseline baseline{director->getScheduler()->updateCount(),
                      director->getScheduler()->timerCount()};
    {
        // Limited to this block, so its thread has been joined before the frames begin under a
        // watchdog of their own.
        Watchdog watchdog(options.timeout);
        runScript(state, options);
    }

    // The game runs as after the update screen: lifecycle events reach its scripts.
    auto* app = new GameApplication();
    app->onEnterGameAfterUpgrade();

    // Counted frames run as fast as the machine goes; otherwise frames run in
    // real time only while something can still call the scripts or input is
    // scheduled: a script that leaves nothing behind ends at once.
    const bool counted = options.frames >= 0;
    const long lastScheduled = DesktopSession::lastScheduledFrame();
    // Tells the normal end from a failure: the before hook returns this text to stop the loop, and
    // main() treats any other non-empty reason as an error.
    const std::string nothingPending = "nothing is pending";
    DesktopSession::Loop loop;
    loop.frames = options.frames;
    loop.realTime = !counted;
    // A non-empty result stops the loop. Answers are delivered before the checks, so an error or
    // exit request they cause is noticed in the same frame and the work they start is counted as
    // pending.
    loop.before = [&](long frame) -> std::string {
        if (counted) return std::string();
        DesktopSession::deliverAnswers();
        if (!handlerError.empty()) fail("script error in a call-back: " + handlerError);
        if (DesktopSession::isExitRequested()) finish(0);
        std::string pending = pendingWork(baseline);
        // Input for frame 10 still holds the run at frame 10, and no longer at frame 11.
        if (frame <= lastScheduled) {
            pending += std::string(pending.empty() ? "" : ", ") + "input scheduled up to frame " +
                       std::to_string(lastScheduled);
        }
        if (pending.empty()) return nothingPending;
        // Looked at only when work is pending, so a run that finishes late but with nothing left
        // still ends with 0.
        if (std::chrono::steady_clock::now() > deadline) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", options.timeout);
            fail(std::string("the time limit of ") + limit +
                 " s passed with work pending: " + pending);
        }
        return std::string();
    };
    // Counted runs get their answers here, after the frame, and other runs in the before hook. The
    // error check precedes the exit check, so a failed call-back gives 1 even if the script also
    // asked to quit.
    loop.after = [&](long) -> std::string {
        if (counted) DesktopSession::deliverAnswers();
        if (!handlerError.empty()) fail("script error in a call-back: " + handlerError);
        if (director->isEnded() || DesktopSession::isExitRequested()) finish(0);
        return std::string();
    };
    // Covers a call-back that never returns, which the deadline in the before hook cannot notice.
    // Counted runs skip that deadline, so this is their limit. With a timeout of 30 it fires 33 s
    // from here, leaving the hook time to name the pending work first.
    Watchdog backstop(options.timeout + 2);
    long framesRun = 0;
    const std::string reason = DesktopSession::run(loop, &framesRun);
    // Checked before the reason, so a run stopped by a signal ends with the signal's status.
    endIfStopped();
    if (!reason.empty() && reason != nothingPending) fail(reason);
    finish(0);
}
