/*
 * Adds the script functions that need handwritten argument handling: byte strings, tables, enums,
 * callbacks and casts. openManualBindings writes them into class tables that the generated openers
 * have already made, so it has to run after them. In a call, a function typically checks its
 * arguments on the Lua stack, calls the native object, pushes the result and returns how many
 * values it pushed. Methods called with a colon find the object or the class table at index 1, so
 * the script's own arguments start at index 2.
 */
#include "engine/script/bindings/EngineBindings.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Sequence.h"
#include "engine/base/Dictionary.h"
#include "engine/base/String.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/FontDefinition.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptHandlerTable.h"
#include "engine/script/ScriptObjectRegistry.h"
#include "engine/script/ToluaSupport.h"

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

// Every function here checks all its arguments before it makes a C++ object
// with a destructor, so that a script error (a longjmp) never skips one.
namespace engine {
namespace {

// Gives the native object behind argument 1 or raises a script error. tolua++'s type check accepts
// nil as a null pointer, hence the separate nil test, while toluaIsObject also refuses a value
// whose object has died. luaL_error does not return, so the cast is reached only when both tests
// pass.
template <class T>
T* selfOf(lua_State* state, const char* type, const char* function) {
    tolua_Error error;
    if (!toluaIsObject(state, 1, type, 0, &error) || lua_isnil(state, 1)) {
        luaL_error(state, "invalid 'self' in function '%s'", function);
    }
    return static_cast<T*>(tolua_tousertype(state, 1, nullptr));
}

// For the singletons that are not engine objects (FileUtils, Application).
template <class T>
T* plainSelfOf(lua_State* state, const char* type, const char* function) {
    tolua_Error error;
    // The userdata test turns nil away, which tolua++'s type check alone would accept.
    if (lua_type(state, 1) != LUA_TUSERDATA || !tolua_isusertype(state, 1, type, 0, &error)) {
        luaL_error(state, "invalid 'self' in function '%s'", function);
    }
    return static_cast<T*>(tolua_tousertype(state, 1, nullptr));
}

// Puts a function into a class table, replacing a generated one of the same name. A class whose
// area was not opened has no global table and is skipped, so callers need not know which areas are
// built. The raw set stores the entry directly, without running a metamethod of the class table.
// The stack is left as it was found.
void setMember(lua_State* state, const char* className, const char* name, lua_CFunction function) {
    lua_getglobal(state, className);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushstring(state, name);
    lua_pushcfunction(state, function);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

// Stores an integer in the class table itself, so that a script reads it as a field, such as
// HttpRequest.GET. Like setMember, it does nothing when the class is absent.
void setConstant(lua_State* state, const char* className, const char* name, int value) {
    lua_getglobal(state, className);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushstring(state, name);
    lua_pushinteger(state, value);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

struct NamedValue {
    const char* name;
    int value;
};

// Makes a global table from names to integers, replacing a global already held under that name.
// The array's size is deduced as N and used to reserve the table's slots, so adding an entry needs
// no separate count.
template <std::size_t N>
void setGlobalTable(lua_State* state, const char* name, const NamedValue (&values)[N]) {
    lua_createtable(state, 0, static_cast<int>(N));
    for (const NamedValue& entry : values) {
        lua_pushinteger(state, entry.value);
        lua_setfield(state, -2, entry.name);
    }
    lua_setglobal(state, name);
}

// String:create(bytes) and string:getCString() keep zero bytes.
int stringCreate(lua_State* state) {
    std::size_t length = 0;
    // Index 2, because String:create passes the class table first. A number is accepted too and
    // converted to text; other types raise an error.
    const char* bytes = luaL_checklstring(state, 2, &length);
    ScriptObjectRegistry::push(state, String::createWithData(bytes, length), "String");
    return 1;
}

int stringGetCString(lua_State* state) {
    auto* self = selfOf<String>(state, "String", "getCString");
    // The length is passed explicitly: the bytes a, zero, b come back as 3 bytes, where a push as
    // a C string would stop after the first.
    lua_pushlstring(state, self->bytes().data(), self->bytes().size());
    return 1;
}

int stringLength(lua_State* state) {
    lua_pushinteger(state,
                    static_cast<lua_Integer>(selfOf<String>(state, "String", "length")->length()));
    return 1;
}

// Returns the keys as a new array starting at 1, in the order in which objects() yields them; an
// empty dictionary gives an empty table. The script may change the array without touching the
// dictionary.
int dictionaryAllKeys(lua_State* state) {
    auto* self = selfOf<Dictionary>(state, "Dictionary", "allKeys");
    lua_newtable(state);
    int index = 0;
    for (const auto& entry : self->objects()) {
        lua_pushlstring(state, entry.first.data(), entry.first.size());
        lua_rawseti(state, -2, ++index);
    }
    return 1;
}

int fileUtilsGetFileData(lua_State* state) {
    auto* self = plainSelfOf<FileUtils>(state, "FileUtils", "getFileData");
    std::size_t length = 0;
    const char* path = luaL_checklstring(state, 2, &length);
    // The mode may be left out or nil and is then "rb". Both optional and required arguments are
    // read before the block below makes objects with destructors.
    const char* mode = luaL_optstring(state, 3, "rb");
    bool pushed = false;
    {
        Data data = self->getFileData(std::string(path, length), mode);
        if (!data.isNull()) {
            // Lua copies the bytes here, so the script string stays valid once data is destroyed
            // at the end of the block.
            lua_pushlstring(state, reinterpret_cast<const char*>(data.bytes()), data.size());
            pushed = true;
        }
    }
    // Null data reaches the script as nil, which it can tell apart from an empty string.
    if (!pushed) lua_pushnil(state);
    return 1;
}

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

int fileUtilsSetSearchPaths(lua_State* state) {
    auto* self = plainSelfOf<FileUtils>(state, "FileUtils", "setSearchPaths");
    luaL_checktype(state, 2, LUA_TTABLE);
    const int count = static_cast<int>(lua_objlen(state, 2));
    // First pass: only checks, while no C++ object is alive, because luaL_error jumps out of the
    // function and would skip the destructor of a vector. Numbers pass too, as lua_isstring
    // accepts whatever converts to a string.
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(state, 2, i);
        if (!lua_isstring(state, -1)) return luaL_error(state, "search path %d is not a string", i);
        lua_pop(state, 1);
    }
    {
        std::vector<std::string> paths;
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(state, 2, i);
            std::size_t length = 0;
            // A number is converted in place by lua_tolstring, but only in the copy on the stack,
            // so the script's table keeps its number. The text must be copied into paths before
            // the pop, after which Lua may free it.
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
    // The integer is checked before the cast, so that no value outside the enum's range reaches
    // the view. UNKNOWN itself passes. The test takes UNKNOWN as the upper end: a policy numbered
    // after it would be refused here.
    if (policy < 0 || policy > static_cast<int>(ResolutionPolicy::UNKNOWN)) {
        return luaL_error(state, "unknown resolution policy %d", policy);
    }
    self->setDesignResolutionSize(width, height, static_cast<ResolutionPolicy>(policy));
    return 0;
}

int glViewGetResolutionPolicy(lua_State* state) {
    auto* self = selfOf<GLView>(state, "GLView", "getResolutionPolicy");
    lua_pushinteger(state, static_cast<int>(self->getResolutionPolicy()));
    return 1;
}

// Returns the enum as an integer, to be compared with an entry of the global TargetPlatform table.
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

// Installs the platform functions and the tables that name their integers, so that a script can
// write Application:getTargetPlatform() == TargetPlatform.Android. The tables are set even when
// the classes are not bound. A new enumerator has no script name until it is listed here as well.
void openPlatform(lua_State* state) {
    setMember(state, "Application", "getTargetPlatform", applicationGetTargetPlatform);
    setMember(state, "Application", "getCurrentLanguage", applicationGetCurrentLanguage);
    const NamedValue platforms[] = {{"Windows", static_cast<int>(TargetPlatform::Windows)},
                                    {"Linux", static_cast<int>(TargetPlatform::Linux)},
                                    {"Mac", static_cast<int>(TargetPlatform::Mac)},
                                    {"Android", static_cast<int>(TargetPlatform::Android)},
                                    {"IPhone", static_cast<int>(TargetPlatform::IPhone)},
                                    {"IPad", static_cast<int>(TargetPlatform::IPad)}};
    setGlobalTable(state, "TargetPlatform", platforms);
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
    const NamedValue policies[] = {
        {"EXACT_FIT", static_cast<int>(ResolutionPolicy::EXACT_FIT)},
        {"NO_BORDER", static_cast<int>(ResolutionPolicy::NO_BORDER)},
        {"SHOW_ALL", static_cast<int>(ResolutionPolicy::SHOW_ALL)},
        {"FIXED_HEIGHT", static_cast<int>(ResolutionPolicy::FIXED_HEIGHT)},
        {"FIXED_WIDTH", static_cast<int>(ResolutionPolicy::FIXED_WIDTH)},
        {"UNKNOWN", static_cast<int>(ResolutionPolicy::UNKNOWN)}};
    setGlobalTable(state, "ResolutionPolicy", policies);
}

// Children in drawing order, each as its own script type.
int nodeGetChildren(lua_State* state) {
    auto* self = selfOf<Node>(state, "Node", "getChildren");
    // Sorting comes first, since the array below simply follows the order of the node's child
    // list.
    self->sortAllChildren();
    const std::vector<Node*>& children = self->getChildren();
    lua_createtable(state, static_cast<int>(children.size()), 0);
    int index = 0;
    for (Node* child : children) {
        // The child's own type name is passed, so a child first pushed as a plain Node is moved to
        // its derived type and answers to that type's members. An existing value is reused, so
        // comparing children in a script works by identity.
        ScriptObjectRegistry::push(state, child, child->getScriptTypeName());
        lua_rawseti(state, -2, ++index);
    }
    return 1;
}

// Sequence:create(a, b, ...) or Sequence:create({a, b, ...}).
int sequenceCreate(lua_State* state) {
    // The table form applies only when the table is the sole argument after the class. Otherwise
    // each argument counts as an action.
    const bool fromTable = lua_istable(state, 2) && lua_gettop(state) == 2 &&
                           ScriptObjectRegistry::toObject(state, 2) == nullptr;
    // For create(a, b) the stack holds 3 values, so count is 2 and the actions sit at indices 2
    // and 3. For create({a, b}) count is the table's length, 2, and each action is pushed to index
    // 3 in turn and popped again.
    const int count = fromTable ? static_cast<int>(lua_objlen(state, 2)) : lua_gettop(state) - 1;
    if (count < 1) return luaL_error(state, "Sequence:create needs at least one action");
    // First pass: checks each action before the vector exists, since a script error would skip its
    // destructor. The nil test is needed because the type check lets nil through, as with a nil
    // argument in the middle of the list.
    for (int i = 1; i <= count; ++i) {
        if (fromTable) lua_rawgeti(state, 2, i);
        const int index = fromTable ? lua_gettop(state) : i + 1;
        tolua_Error error;
        if (!toluaIsObject(state, index, "FiniteTimeAction", 0, &error) ||
            lua_isnil(state, index)) {
            return luaL_error(state, "Sequence:create: action %d is not a live FiniteTimeAction",
                              i);
        }
        if (fromTable) lua_pop(state, 1);
    }
    // Declared outside the block so that the vector is gone before the push below, which can
    // itself raise a script error when memory runs out.
    Sequence* sequence = nullptr;
    {
        std::vector<FiniteTimeAction*> actions;
        for (int i = 1; i <= count; ++i) {
            if (fromTable) lua_rawgeti(state, 2, i);
            const int index = fromTable ? lua_gettop(state) : i + 1;
            actions.push_back(
                static_cast<FiniteTimeAction*>(tolua_tousertype(state, index, nullptr)));
            if (fromTable) lua_pop(state, 1);
        }
        sequence = Sequence::create(actions);
    }
    ScriptObjectRegistry::push(state, sequence, "Sequence");
    return 1;
}

// One touch, in view coordinates (pixels, origin top-left).
template <void (TouchDispatcher::*handle)(int, const int[], const float[], const float[])>
int touchDispatcherHandle(lua_State* state) {
    // The method is a template argument, so each of the four handlers becomes a plain function
    // that Lua can register. They share this one name in the error for a bad self.
    auto* self = selfOf<TouchDispatcher>(state, "TouchDispatcher", "handleTouches");
    // id, x and y are handed over by address as arrays of one element, matching the count of 1.
    // They live on this function's stack, so the pointers are good only during the call.
    const int id = static_cast<int>(luaL_checkinteger(state, 2));
    const float x = static_cast<float>(luaL_checknumber(state, 3));
    const float y = static_cast<float>(luaL_checknumber(state, 4));
    (self->*handle)(1, &id, &x, &y);
    return 0;
}

void openDirector(lua_State* state) {
    setMember(state, "TouchDispatcher", "handleTouchesBegin",
              touchDispatcherHandle<&TouchDispatcher::handleTouchesBegin>);
    setMember(state, "TouchDispatcher", "handleTouchesMove",
              touchDispatcherHandle<&TouchDispatcher::handleTouchesMove>);
    setMember(state, "TouchDispatcher", "handleTouchesEnd",
              touchDispatcherHandle<&TouchDispatcher::handleTouchesEnd>);
    setMember(state, "TouchDispatcher", "handleTouchesCancel",
              touchDispatcherHandle<&TouchDispatcher::handleTouchesCancel>);
}

int httpRequestSetRequestType(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "setRequestType");
    const int type = static_cast<int>(luaL_checkinteger(state, 2));
    // Only the two types that scripts can name, HttpRequest.GET and HttpRequest.POST, are let
    // through; the cast below therefore yields a known enumerator.
    if (type != static_cast<int>(HttpRequest::Type::GET) &&
        type != static_cast<int>(HttpRequest::Type::POST)) {
        return luaL_error(state, "unknown request type %d", type);
    }
    self->setRequestType(static_cast<HttpRequest::Type>(type));
    return 0;
}

int httpRequestGetRequestType(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "getRequestType");
    lua_pushinteger(state, static_cast<int>(self->getRequestType()));
    return 1;
}

// The body is the script string's bytes; a length beyond the string is cut to it.
int httpRequestSetRequestData(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "setRequestData");
    std::size_t length = 0;
    const char* bytes = luaL_checklstring(state, 2, &length);
    if (!lua_isnoneornil(state, 3)) {
        const lua_Integer wanted = luaL_checkinteger(state, 3);
        // With "hello", a length of 3 sends "hel", while 9 or -1 leaves all 5 bytes. The sign is
        // tested before the cast to an unsigned type, where a negative number would turn into a
        // huge one.
        if (wanted >= 0 && static_cast<std::size_t>(wanted) < length)
            length = static_cast<std::size_t>(wanted);
    }
    self->setRequestData(bytes, length);
    return 0;
}

int httpRequestGetRequestData(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "getRequestData");
    const std::vector<char>& data = self->getRequestData();
    lua_pushlstring(state, data.data(), data.size());
    return 1;
}

// Releases the handler when the request (and so its callback) goes.
struct ScriptResponseHandler {
    ScriptResponseHandler(lua_State* s, int h) : state(s), handler(h) {}
    // Not copyable, because each copy would release the same id in its destructor.
    ScriptResponseHandler(const ScriptResponseHandler&) = delete;
    ScriptResponseHandler& operator=(const ScriptResponseHandler&) = delete;
    lua_State* state;
    int handler;
    ~ScriptResponseHandler() {
        // A request may outlive its Lua state, so the id is released only while a stack is still
        // found for the state; using a closed state would touch freed memory.
        if (LuaStack::forState(state)) ScriptHandlerTable::releaseFunction(state, handler);
    }
};

// The handler gets (client, response) on the main thread.
int httpRequestSetResponseScriptHandler(lua_State* state) {
    auto* self = selfOf<HttpRequest>(state, "HttpRequest", "setResponseScriptHandler");
    // With the type checked first, retainFunction is sure to get a function and so gives an id
    // other than 0.
    luaL_checktype(state, 2, LUA_TFUNCTION);
    const int handler = ScriptHandlerTable::retainFunction(state, 2);
    // The callback holds the id through a shared pointer, so copies of the callback share one
    // holder and the function is released once, when the last copy is destroyed.
    auto holder = std::make_shared<ScriptResponseHandler>(state, handler);
    self->setResponseCallback(nullptr, [holder](HttpClient* client, HttpResponse* response) {
        // The stack is looked up when the response arrives, not captured, because the state may
        // have been closed in the meantime; the response is then dropped without calling the
        // script.
        LuaStack* stack = LuaStack::forState(holder->state);
        if (!stack) return;
        // The push order is the parameter order of the script function, and the 2 passed below
        // must match the number of values pushed.
        stack->pushObject(client, "HttpClient");
        stack->pushObject(response, "HttpResponse");
        stack->executeFunctionByHandler(holder->handler, 2);
    });
    return 0;
}

int httpResponseGetResponseData(lua_State* state) {
    auto* self = selfOf<HttpResponse>(state, "HttpResponse", "getResponseData");
    const std::vector<char>* data = self->getResponseData();
    // The script gets its own copy of the bytes, so the string stays usable after the response is
    // gone.
    lua_pushlstring(state, data->data(), data->size());
    return 1;
}

// Installs the HTTP functions, and the request types as fields of HttpRequest, where
// setRequestType's check accepts exactly these two values.
void openNetwork(lua_State* state) {
    setMember(state, "HttpRequest", "setRequestType", httpRequestSetRequestType);
    setMember(state, "HttpRequest", "getRequestType", httpRequestGetRequestType);
    setMember(state, "HttpRequest", "setRequestData", httpRequestSetRequestData);
    setMember(state, "HttpRequest", "getRequestData", httpRequestGetRequestData);
    setMember(state, "HttpRequest", "setResponseScriptHandler",
              httpRequestSetResponseScriptHandler);
    setConstant(state, "HttpRequest", "GET", static_cast<int>(HttpRequest::Type::GET));
    setConstant(state, "HttpRequest", "POST", static_cast<int>(HttpRequest::Type::POST));
    setMember(state, "HttpResponse", "getResponseData", httpResponseGetResponseData);
}

int progressTimerSetType(lua_State* state) {
    auto* self = selfOf<ProgressTimer>(state, "ProgressTimer", "setType");
    const int type = static_cast<int>(luaL_checkinteger(state, 2));
    // A wrong number becomes a script error here, so the timer receives only RADIAL or BAR.
    if (type != static_cast<int>(ProgressTimer::Type::RADIAL) &&
        type != static_cast<int>(ProgressTimer::Type::BAR)) {
        return luaL_error(state, "unknown progress timer type %d", type);
    }
    self->setType(static_cast<ProgressTimer::Type>(type));
    return 0;
}

int progressTimerGetType(lua_State* state) {
    auto* self = selfOf<ProgressTimer>(state, "ProgressTimer", "getType");
    lua_pushinteger(state, static_cast<int>(self->getType()));
    return 1;
}

// The two alignments are separate enums with a table each, so a script should take CENTER from the
// table that matches the parameter.
void openDrawing(lua_State* state) {
    setMember(state, "ProgressTimer", "setType", progressTimerSetType);
    setMember(state, "ProgressTimer", "getType", progressTimerGetType);
    setConstant(state, "ProgressTimer", "RADIAL", static_cast<int>(ProgressTimer::Type::RADIAL));
    setConstant(state, "ProgressTimer", "BAR", static_cast<int>(ProgressTimer::Type::BAR));
    const NamedValue horizontal[] = {{"LEFT", static_cast<int>(TextAlignment::LEFT)},
                                     {"CENTER", static_cast<int>(TextAlignment::CENTER)},
                                     {"RIGHT", static_cast<int>(TextAlignment::RIGHT)}};
    setGlobalTable(state, "TextAlignment", horizontal);
    const NamedValue vertical[] = {{"TOP", static_cast<int>(VerticalTextAlignment::TOP)},
                                   {"CENTER", static_cast<int>(VerticalTextAlignment::CENTER)},
                                   {"BOTTOM", static_cast<int>(VerticalTextAlignment::BOTTOM)}};
    setGlobalTable(state, "VerticalTextAlignment", vertical);
}

// tolua.cast on an engine object answers its one value (moved to the requested
// type when that is more derived) instead of a second value for the object.
int castEngineObject(lua_State* state) {
    // Null for a value not recorded in the registry or whose object has died; both go on to the
    // original cast below.
    Ref* object = ScriptObjectRegistry::toObject(state, 1);
    if (object && lua_isstring(state, 2)) {
        // Asking for a base type or an unrelated one leaves the value's type as it is; only a more
        // derived type changes it. The name stays valid during the push because its string remains
        // at index 2.
        ScriptObjectRegistry::push(state, object, lua_tostring(state, 2));
        return 1;
    }
    // Upvalue 1 is the original tolua.cast. It is put below the arguments, as lua_call expects:
    // for cast(v, "T") the stack grows from 2 to 3 values, and 3 - 1 = 2 arguments are passed on.
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

// Replaces tolua.cast by a closure that carries the original function as its upvalue. When the
// tolua table or its cast is missing, nothing is changed and the stack is restored.
void wrapCast(lua_State* state) {
    lua_getglobal(state, "tolua");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_getfield(state, -1, "cast");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 2);
        return;
    }
    lua_pushcclosure(state, castEngineObject, 1);
    lua_setfield(state, -2, "cast");
    lua_pop(state, 1);
}

}  // namespace

// Call once for each state, after the generated openers: setMember and setConstant pass over
// classes that do not exist yet, and functions set earlier would be overwritten by generated ones
// of the same name.
void openManualBindings(lua_State* state) {
    wrapCast(state);
    setMember(state, "String", "create", stringCreate);
    setMember(state, "String", "getCString", stringGetCString);
    setMember(state, "String", "length", stringLength);
    setMember(state, "Dictionary", "allKeys", dictionaryAllKeys);
    openPlatform(state);
    setMember(state, "Node", "getChildren", nodeGetChildren);
    setMember(state, "Sequence", "create", sequenceCreate);
    openDirector(state);
    openNetwork(state);
    openDrawing(state);
}

}  // namespace engine
