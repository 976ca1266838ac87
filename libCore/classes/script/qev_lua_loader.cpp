#include "script/qev_lua_loader.h"

#include <string>

#include "engine/base/Log.h"
#include "script/CZLuaEngine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

std::string modulePath(const char* name) {
    std::string path(name);
    const size_t suffix = path.rfind(".lua");
    if (suffix != std::string::npos) path.erase(suffix);
    for (char& c : path) {
        if (c == '.') c = '/';
    }
    return path + ".lua";
}

}  // namespace

int qev_lua_loader(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    int status = 0;
    {
        const std::string path = modulePath(name);
        engine::log("%s", path.c_str());
        // Compiled straight from the archive's bytes: nothing runs between the
        // lookup and the compile that could change the archive.
        unsigned int size = 0;
        const unsigned char* data = CZLuaEngine::defaultEngine()->peekfiledata(path.c_str(), &size);
        if (!data) {
            engine::log("can not get file data of %s", path.c_str());
            // A string answer is require's "not found here": it asks the next loader.
            lua_pushstring(state, name);
            return 1;
        }
        // "@": messages and tracebacks name the file as "luaScript/x.lua:12:".
        status =
            luaL_loadbuffer(state, reinterpret_cast<const char*>(data), size, ("@" + path).c_str());
        if (status != 0) {
            const char* message = lua_tostring(state, -1);
            lua_pushfstring(state, "error loading module %s from file %s :\n\t%s", name,
                            path.c_str(), message ? message : "");
        }
    }
    // Raised only once the strings above are gone.
    if (status != 0) return lua_error(state);
    return 1;
}
