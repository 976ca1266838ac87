// Reading scripts through the host against compiling the same bytes from memory:
// require of 500 modules out of a 10,000-entry main archive, and dofile of a
// 200 KB script, each beside luaL_loadbuffer of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "script/CZLuaEngine.h"
#include "storage/CZFileUtils.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

constexpr int kEntries = 10000;
// Only modules 0 to 499 are required; the other entries make the archive bigger. This must not
// exceed kEntries, because BM_LoadBufferFromMemory indexes the sources by the same numbers.
constexpr int kRequired = 500;

std::string moduleName(int i) {
    return "bench.modules.m" + std::to_string(i);
}
// Must stay in step with moduleName: require of bench.modules.m7 is meant to reach the entry
// bench/modules/m7.lua.
std::string modulePath(int i) {
    return "bench/modules/m" + std::to_string(i) + ".lua";
}

// A module of a few functions and a table, like a small game script.
std::string moduleSource(int i) {
    std::string source = "local M = { id = " + std::to_string(i) + " }\n";
    for (int f = 0; f < 8; ++f) {
        source += "function M.f" + std::to_string(f) +
                  "(a, b)\n  local t = {}\n  for k = 1, a do t[k] = k * b end\n  return #t\nend\n";
    }
    return source + "return M\n";
}

// About 200 KB of statements.
std::string bigScript() {
    std::string source = "bigTotal = 0\n";
    // The size ends the loop, not a count, so the script overshoots 204,800 bytes by less than one
    // statement. Each local sits in its own do block, which keeps the chunk clear of Lua's limit
    // of 200 locals per function; i = 51 declares v1 again, with the value 51.
    for (int i = 0; source.size() < 200 * 1024; ++i) {
        source += "do local v" + std::to_string(i % 50) + " = { name = \"entry" +
                  std::to_string(i) + "\", value = " + std::to_string(i) +
                  " } bigTotal = bigTotal + v" + std::to_string(i % 50) + ".value end\n";
    }
    return source;
}

struct Fixture {
    CZLuaEngine* engine;
    lua_State* state;
    std::vector<std::string> sources;
    std::string big;
};

Fixture& fixture() {
    // Built once, on the first call, and never deleted. The benchmarks call fixture() before their
    // timed loops, so this set-up is not measured.
    static Fixture* made = [] {
        // The loader and dofile log every file; the console is not what is measured.
        engine::setLogPriority(engine::LogPriority::Warn);
        auto* f = new Fixture{CZLuaEngine::defaultEngine(), nullptr, {}, bigScript()};
        f->state = f->engine->getLuaState();
        FilePacker* archive = CZFileUtils::shareFileUtils()->getFilePacker();
        for (int i = 0; i < kEntries; ++i) {
            f->sources.push_back(moduleSource(i));
            const std::string& bytes = f->sources.back();
            archive->AddFile(modulePath(i), reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<unsigned int>(bytes.size()));
        }
        archive->AddFile("bench/big.lua", reinterpret_cast<const unsigned char*>(f->big.data()),
                         static_cast<unsigned int>(f->big.size()));
        return f;
    }();
    return *made;
}

// require returns what package.loaded holds for a name without loading it again, so unless the
// names are cleared, later passes would time table lookups. The Lua stack is left as it was found.
void forgetModules(lua_State* state) {
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "loaded");
    for (int i = 0; i < kRequired; ++i) {
        lua_pushnil(state);
        // The nil is on top, so the loaded table is at -2; setfield pops the nil, which puts the
        // table back at -1 for the next name.
        lua_setfield(state, -2, moduleName(i).c_str());
    }
    lua_pop(state, 2);
}

void BM_RequireFromArchive(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        forgetModules(f.state);
        state.ResumeTiming();
        for (int i = 0; i < kRequired; ++i) {
            lua_getglobal(f.state, "require");
            lua_pushstring(f.state, moduleName(i).c_str());
            // One value is left either way, the module or the error message, so the single pop
            // below balances both.
            if (lua_pcall(f.state, 1, 1, 0) != 0) state.SkipWithError(lua_tostring(f.state, -1));
            lua_pop(f.state, 1);
        }
        state.PauseTiming();
        // Emptied on every pass so that anything autoreleased during the loads does not pile up
        // over the run; the pause keeps that cost out of the time.
        engine::AutoreleasePool::current()->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRequired);
}
BENCHMARK(BM_RequireFromArchive)->Unit(benchmark::kMillisecond);

// The floor: the same 500 chunks compiled from memory and run.
void BM_LoadBufferFromMemory(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (int i = 0; i < kRequired; ++i) {
            const std::string& bytes = f.sources[i];
            // A chunk that fails to compile is not called. Nothing here goes through
            // package.loaded, so each pass compiles again without any clearing.
            if (luaL_loadbuffer(f.state, bytes.data(), bytes.size(), modulePath(i).c_str()) != 0 ||
                lua_pcall(f.state, 0, 1, 0) != 0) {
                state.SkipWithError(lua_tostring(f.state, -1));
            }
            lua_pop(f.state, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequired);
}
BENCHMARK(BM_LoadBufferFromMemory)->Unit(benchmark::kMillisecond);

void BM_DofileFromArchive(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.engine->dofile("bench/big.lua");
        state.PauseTiming();
        engine::AutoreleasePool::current()->clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.big.size()));
}
BENCHMARK(BM_DofileFromArchive)->Unit(benchmark::kMillisecond);

void BM_LoadBufferBigFromMemory(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // No results are asked for, so success leaves nothing on the stack and only an error
        // message has to be popped.
        if (luaL_loadbuffer(f.state, f.big.data(), f.big.size(), "bench/big.lua") != 0 ||
            lua_pcall(f.state, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(f.state, -1));
            lua_pop(f.state, 1);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.big.size()));
}
BENCHMARK(BM_LoadBufferBigFromMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
