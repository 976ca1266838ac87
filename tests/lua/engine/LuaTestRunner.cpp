// qev_engine_luatest [--gl] [--frames N] [--http-root DIR] SCRIPT.lua
//
// Runs a Lua test through the engine's own script state: a director with a
// 640 x 960 view (with --gl a headless EGL view, else no GL context), the script engine set as the
// current one, the engine's bindings. The script may drive frames itself with
// Director:getInstance():mainLoop(); afterwards frames run until it calls
// testFinished(passed, message) or N frames (default 3000, paced 10 ms apart
// so that work on other threads, such as HTTP, can arrive) have passed. With
// --http-root a test HTTP server serves DIR on 127.0.0.1 and the script sees
// its address as HTTP_BASE_URL. Exits 0 when the script reports a pass.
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

int testFinished(lua_State* state) {
    if (g_outcome.finished) return 0;
    g_outcome.finished = true;
    g_outcome.passed = lua_toboolean(state, 1) != 0;
    if (const char* message = lua_tostring(state, 2)) g_outcome.message = message;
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
    lua_register(state, "testFinished", testFinished);
    if (server) {
        lua_pushstring(state, server->baseUrl().c_str());
        lua_setglobal(state, "HTTP_BASE_URL");
    }
    lua_getglobal(state, "package");
    lua_pushstring(state, (directoryOf(script) + "/?.lua").c_str());
    lua_setfield(state, -2, "path");
    lua_pop(state, 1);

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
        std::fprintf(stderr, "%s: FAILED\n%s\n", script.c_str(), g_outcome.message.c_str());
        return 1;
    }
    std::printf("%s: passed\n", script.c_str());
    return 0;
}
