// The game's real script engine (LuaJIT) as the self-update's script side, with
// handlers that record every call they get, as "NAME type:value ..." lines in
// one log that native listeners may add their own lines to.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>
#include <vector>

#include "engine/script/ScriptEngineManager.h"
#include "engine/script/ScriptHandlerTable.h"
#include "script/CZLuaEngine.h"
#include "util/CZScriptEngineManager.h"

namespace update_testing {

class ScriptRecorder {
public:
    ScriptRecorder() {
        CZLuaEngine* scripts = CZLuaEngine::defaultEngine();
        CZScriptEngineManager::sharedManager()->setScriptEngine(scripts);
        engine::ScriptEngineManager::getInstance()->setScriptEngine(scripts);
        state_ = scripts->getLuaState();
        log().clear();
    }
    ~ScriptRecorder() {
        for (int id : handlers_) engine::ScriptHandlerTable::releaseFunction(state_, id);
        log().clear();
    }
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    // A new function id whose calls are logged under name.
    int newHandler(const std::string& name) {
        lua_pushlstring(state_, name.data(), name.size());
        lua_pushcclosure(state_, &record, 1);
        const int id = engine::ScriptHandlerTable::retainFunction(state_, -1);
        lua_pop(state_, 1);
        handlers_.push_back(id);
        return id;
    }
    // Whether the id still names a function the script side holds.
    bool isHeld(int id) {
        const bool held = engine::ScriptHandlerTable::pushFunction(state_, id);
        lua_pop(state_, 1);
        return held;
    }

    static std::vector<std::string>& log() {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static int record(lua_State* state) {
        std::string line = lua_tostring(state, lua_upvalueindex(1));
        for (int i = 1; i <= lua_gettop(state); ++i) {
            line += std::string(" ") + luaL_typename(state, i) + ":";
            if (lua_isboolean(state, i)) {
                line += lua_toboolean(state, i) ? "true" : "false";
            } else if (!lua_isnil(state, i)) {
                size_t length = 0;
                const char* text = lua_tolstring(state, i, &length);
                line.append(text, length);
            }
        }
        log().push_back(line);
        return 0;
    }

    lua_State* state_ = nullptr;
    std::vector<int> handlers_;
};

}  // namespace update_testing
