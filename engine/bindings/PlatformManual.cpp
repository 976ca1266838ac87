/*
 * Binds file access, search paths, design resolution and platform queries, and publishes the
 * matching enums as global tables. The functions for FileUtils and Application fetch self with
 * plainSelfOf, those for GLView with selfOf. Where a C++ object with a destructor is needed, it
 * lives in an inner block that is entered after the arguments have been checked.
 */
#include "engine/bindings/ManualBindings.h"

#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"

namespace engine::manual {
namespace {

int fileUtilsGetFileData(lua_State* state) {
    auto* self = plainSelfOf<FileUtils>(state, "FileUtils", "getFileData");
    std::size_t length = 0;
    const char* path = luaL_checklstring(state, 2, &length);
    // A missing or nil mode means "rb".
    const char* mode = luaL_optstring(state, 3, "rb");
    // The flag outlives the block below, so the nil for a failed read is pushed after the data and
    // the temporary path string are destroyed.
    bool pushed = false;
    {
        Data data = self->getFileData(std::string(path, length), mode);
        if (!data.isNull()) {
            // Lua copies the bytes here, which lets the data object go at the end of the block.
            lua_pushlstring(state, reinterpret_cast<const char*>(data.bytes()), data.size());
            pushed = true;
        }
    }
    if (!pushed) lua_pushnil(state);
    return 1;
}

// Answers a new array from 1 in search order; changing it has no effect until it is passed to
// setSearchPaths.
int fileUtilsGetSearchPaths(lua_State* state) {
    auto* self = plainSelfOf<FileUtils>(state, "FileUtils", "getSearchPaths");
    lua_newtable(state);
    int index = 0;
    for (const std::string& path : self->getSearchPaths()) {
        lua_pushlstring(state, path.data(), path.size());
        lua_rawseti(state, -2, ++index);
    }
    return 1;
}

// Works in two passes over the table: the first only checks, the second builds the vector. The new
// list therefore replaces the old one as a whole or not at all.
int fileUtilsSetSearchPaths(lua_State* state) {
    auto* self = plainSelfOf<FileUtils>(state, "FileUtils", "setSearchPaths");
    luaL_checktype(state, 2, LUA_TTABLE);
    const int count = static_cast<int>(lua_objlen(state, 2));
    // No vector exists yet, so luaL_error can jump out without skipping a destructor. For {"a",
    // {}, "b"} the loop stops at i = 2 with "search path 2 is not a string", and the search paths
    // stay as they were.
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(state, 2, i);
        if (!lua_isstring(state, -1)) return luaL_error(state, "search path %d is not a string", i);
        lua_pop(state, 1);
    }
    {
        // An empty table gives an empty vector, which is passed on like any other list.
        std::vector<std::string> paths;
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(state, 2, i);
            std::size_t length = 0;
            // A number also passed the check above; it is converted in its stack slot, not in the
            // script's table. The pointer is only good while the value is on the stack, so the
            // path is copied before the pop.
            const char* path = lua_tolstring(state, -1, &length);
            paths.emplace_back(path, length);
            lua_pop(state, 1);
        }
        self->setSearchPaths(paths);
    }
    return 0;
}

int glViewSetDesignResolutionSize(lua_State* state) {
    auto* self = selfOf<GLView>(state, "GLView", "setDesignResolutionSize");
    const float width = static_cast<float>(luaL_checknumber(state, 2));
    const float height = static_cast<float>(luaL_checknumber(state, 3));
    const int policy = static_cast<int>(luaL_checkinteger(state, 4));
    // Accepts 0 up to and including UNKNOWN. This relies on UNKNOWN being the highest enumerator
    // and on the values having no gaps, so a new policy must be placed before it.
    if (policy < 0 || policy > static_cast<int>(ResolutionPolicy::UNKNOWN)) {
        return luaL_error(state, "unknown resolution policy %d", policy);
    }
    self->setDesignResolutionSize(width, height, static_cast<ResolutionPolicy>(policy));
    return 0;
}

int glViewGetResolutionPolicy(lua_State* state) {
    auto* self = selfOf<GLView>(state, "GLView", "getResolutionPolicy");
    // The number can be compared with the entries of the global ResolutionPolicy table.
    lua_pushinteger(state, static_cast<int>(self->getResolutionPolicy()));
    return 1;
}

int applicationGetTargetPlatform(lua_State* state) {
    auto* self = plainSelfOf<Application>(state, "Application", "getTargetPlatform");
    lua_pushinteger(state, static_cast<int>(self->getTargetPlatform()));
    return 1;
}

int applicationGetCurrentLanguage(lua_State* state) {
    auto* self = plainSelfOf<Application>(state, "Application", "getCurrentLanguage");
    lua_pushinteger(state, static_cast<int>(self->getCurrentLanguage()));
    return 1;
}

}  // namespace

void openPlatform(lua_State* state) {
    setMember(state, "Application", "getTargetPlatform", applicationGetTargetPlatform);
    setMember(state, "Application", "getCurrentLanguage", applicationGetCurrentLanguage);
    // The entries come from the enum that getTargetPlatform answers, so scripts compare by name. A
    // platform added to the enum needs a line here to be visible to them.
    const NamedValue platforms[] = {{"Windows", static_cast<int>(TargetPlatform::Windows)},
                                    {"Linux", static_cast<int>(TargetPlatform::Linux)},
                                    {"Mac", static_cast<int>(TargetPlatform::Mac)},
                                    {"Android", static_cast<int>(TargetPlatform::Android)},
                                    {"IPhone", static_cast<int>(TargetPlatform::IPhone)},
                                    {"IPad", static_cast<int>(TargetPlatform::IPad)}};
    // Lua keeps its own copies of names and numbers, so the local array may go when this function
    // returns.
    setGlobalTable(state, "TargetPlatform", platforms);
    // Serves getCurrentLanguage in the same way; a language without an entry would reach the
    // script as a bare number.
    const NamedValue languages[] = {{"ENGLISH", static_cast<int>(LanguageType::ENGLISH)},
                                    {"CHINESE", static_cast<int>(LanguageType::CHINESE)},
                                    {"FRENCH", static_cast<int>(LanguageType::FRENCH)},
                                    {"ITALIAN", static_cast<int>(LanguageType::ITALIAN)},
                                    {"GERMAN", static_cast<int>(LanguageType::GERMAN)},
                                    {"SPANISH", static_cast<int>(LanguageType::SPANISH)},
                                    {"RUSSIAN", static_cast<int>(LanguageType::RUSSIAN)},
                                    {"KOREAN", static_cast<int>(LanguageType::KOREAN)},
                                    {"JAPANESE", static_cast<int>(LanguageType::JAPANESE)},
                                    {"HUNGARIAN", static_cast<int>(LanguageType::HUNGARIAN)},
                                    {"PORTUGUESE", static_cast<int>(LanguageType::PORTUGUESE)},
                                    {"ARABIC", static_cast<int>(LanguageType::ARABIC)}};
    setGlobalTable(state, "LanguageType", languages);

    setMember(state, "FileUtils", "getFileData", fileUtilsGetFileData);
    setMember(state, "FileUtils", "getSearchPaths", fileUtilsGetSearchPaths);
    setMember(state, "FileUtils", "setSearchPaths", fileUtilsSetSearchPaths);
    setMember(state, "GLView", "setDesignResolutionSize", glViewSetDesignResolutionSize);
    setMember(state, "GLView", "getResolutionPolicy", glViewGetResolutionPolicy);
    // These are the values that setDesignResolutionSize takes as its last argument; all of them
    // pass its range check.
    const NamedValue policies[] = {
        {"EXACT_FIT", static_cast<int>(ResolutionPolicy::EXACT_FIT)},
        {"NO_BORDER", static_cast<int>(ResolutionPolicy::NO_BORDER)},
        {"SHOW_ALL", static_cast<int>(ResolutionPolicy::SHOW_ALL)},
        {"FIXED_HEIGHT", static_cast<int>(ResolutionPolicy::FIXED_HEIGHT)},
        {"FIXED_WIDTH", static_cast<int>(ResolutionPolicy::FIXED_WIDTH)},
        {"UNKNOWN", static_cast<int>(ResolutionPolicy::UNKNOWN)}};
    setGlobalTable(state, "ResolutionPolicy", policies);
}

}  // namespace engine::manual
