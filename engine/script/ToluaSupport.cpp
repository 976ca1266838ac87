#include "engine/script/ToluaSupport.h"

#include <cstring>

#include "engine/base/Ref.h"
#include "engine/script/ScriptHandlerTable.h"
#include "engine/script/ScriptObjectRegistry.h"

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

namespace engine {

int toluaIsHandler(lua_State* state, int index, const char* type, int def, tolua_Error* error) {
    if (def && lua_gettop(state) < (index < 0 ? -index : index)) return 1;
    if (lua_isfunction(state, index)) return 1;
    error->index = index;
    error->array = 0;
    error->type = "function";
    return 0;
}

void* toluaToHandler(lua_State* state, int index, void* def) {
    static int id;
    id = ScriptHandlerTable::retainFunction(state, index);
    return &id;
}

int toluaIsObject(lua_State* state, int index, const char* type, int def, tolua_Error* error) {
    if (index < 0) index = lua_gettop(state) + index + 1;
    if (!tolua_isusertype(state, index, type, def, error)) return 0;
    if (lua_type(state, index) != LUA_TUSERDATA) return 1;
    // A value whose object has died keeps its type but must not reach native code.
    if (*static_cast<void**>(lua_touserdata(state, index)) != nullptr) return 1;
    error->index = index;
    error->array = 0;
    error->type = "live object";
    return 0;
}

void toluaPushObject(lua_State* state, void* object, const char* type) {
    // One value per object: a const result shares the object's value.
    if (type && std::strncmp(type, "const ", 6) == 0) type += 6;
    ScriptObjectRegistry::push(state, static_cast<Ref*>(object), type);
}

}  // namespace engine
