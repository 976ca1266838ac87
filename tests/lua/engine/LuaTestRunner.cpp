// qev_engine_luatest [--gl] [--frames N] [--http-root DIR] SCRIPT.lua
//
// Runs a Lua test through the engine's own script state: a director with a
// 640 x 960 view (with --gl a headless EGL view, else no GL context), the script engine set as the
// current one, the engine's bindings. The script may drive frames itself with
// Director:getInstance():mainLoop(); afterwards frames run until it calls
// os.exit (true or 0 is a pass) or N frames (default 3000, paced 10 ms apart
// so that work on other threads, such as HTTP, can arrive) have passed. An
// error in a call-back fails the run at once, unless the script has its own
// __G__TRACKBACK__. With --http-root a test HTTP server serves DIR on
// 127.0.0.1 and the script sees its address as HTTP_BASE_URL. Modules are
// found beside the script first. Exits 0 when the script reports a pass.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "TestHttpServer.h"
#include "engine/director/Director.h"
#include "engine/platform/EGLView.h"
#include "engine/platform/GLView.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptEngineManager.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

struct Outcome {
    bool finished = false;
    bool passed = false;
    std::string message;
};

Outcome g_outcome;

// Takes over os.exit: the run ends after the current frame, so that the
// director and the script state wind down as usual.
int exitFromScript(lua_State* state) {
    if (g_outcome.finished) return 0;
    g_outcome.finished = true;
    g_outcome.passed =
        lua_isboolean(state, 1) ? lua_toboolean(state, 1) != 0 : luaL_optinteger(state, 1, 0) == 0;
    return 0;
}

int reportCallbackError(lua_State* state) {
    const char* message = lua_tostring(state, 1);
    luaL_traceback(state, state, message ? message : "(error object is not a string)", 1);
    std::fprintf(stderr, "[LUA ERROR] %s\n", lua_tostring(state, -1));
    if (!g_outcome.finished) {
        g_outcome.finished = true;
        g_outcome.passed = false;
        g_outcome.message = "error in a call-back";
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: qev_engine_luatest [--gl] [--frames N] [--http-root DIR] SCRIPT.lua\n");
    return 2;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    int maxFrames = 3000;
    std::string httpRoot;
    std::string script;
    bool withGL = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gl") == 0) {
            withGL = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            maxFrames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--http-root") == 0 && i + 1 < argc) {
            httpRoot = argv[++i];
        } else if (argv[i][0] == '-' || !script.empty()) {
            return usage();
        } else {
            script = argv[i];
        }
    }
    if (script.empty()) return usage();

    std::unique_ptr<testing_support::TestHttpServer> server;
    if (!httpRoot.empty()) {
        server = std::make_unique<testing_support::TestHttpServer>(httpRoot);
        if (!server->isRunning()) {
            std::fprintf(stderr, "test HTTP server did not start: %s\n", server->error().c_str());
            return 1;
        }
    }

    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = nullptr;
    if (withGL) {
        view = engine::EGLView::create(640, 960);
        if (!view) {
            std::fprintf(stderr, "no GL context could be made\n");
            return 1;
        }
    } else {
        view = engine::GLView::create();
        view->setFrameSize(640, 960);
    }
    view->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::SHOW_ALL);
    director->setOpenGLView(view);
    director->startAnimation();

    engine::ScriptEngine scripts;
    engine::ScriptEngineManager::getInstance()->setScriptEngine(&scripts);
    lua_State* state = scripts.getLuaStack()->getLuaState();
    lua_register(state, "__G__TRACKBACK__", reportCallbackError);
    lua_getglobal(state, "os");
    lua_pushcfunction(state, exitFromScript);
    lua_setfield(state, -2, "exit");
    lua_pop(state, 1);
    if (server) {
        lua_pushstring(state, server->baseUrl().c_str());
        lua_setglobal(state, "HTTP_BASE_URL");
    }
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "path");
    lua_pushfstring(state, "%s/?.lua;%s", directoryOf(script).c_str(), lua_tostring(state, -1));
    lua_setfield(state, -3, "path");
    lua_pop(state, 2);

    // The script's own errors stop the run with a traceback.
    lua_getglobal(state, "debug");
    lua_getfield(state, -1, "traceback");
    lua_remove(state, -2);
    if (luaL_loadfile(state, script.c_str()) != 0 || lua_pcall(state, 0, 0, 1) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(state, -1));
        return 1;
    }
    lua_settop(state, 0);

    for (int frame = 0; frame < maxFrames && !g_outcome.finished; ++frame) {
        director->mainLoop();
        if (!g_outcome.finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    director->end();
    director->mainLoop();
    engine::ScriptEngineManager::getInstance()->removeScriptEngine();
    if (!g_outcome.finished) {
        std::fprintf(stderr, "%s: did not finish within %d frames\n", script.c_str(), maxFrames);
        return 1;
    }
    if (!g_outcome.passed) {
        std::fprintf(
            stderr, "%s: FAILED %s\n", script.c_str(),
            g_outcome.message.empty() ? "(see the \"not ok\" lines)" : g_outcome.message.c_str());
        return 1;
    }
    std::printf("%s: passed\n", script.c_str());
    return 0;
}
