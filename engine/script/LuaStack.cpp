/*
 * Runs script code in a Lua state, with failures caught by lua_pcall. Arguments are pushed first;
 * executeFunctionByHandler then slips the function below them and hands over to executeFunction,
 * where executeString and executeGlobalFunction end too. Errors caught there reach reportError,
 * which logs or folds them and passes them to countError. The live stacks, the openers and the
 * error record are shared by all stacks, so error counts span states and an opener must be
 * registered before the stack that needs it is built.
 */
#include "engine/script/LuaStack.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/script/ScriptHandlerTable.h"
#include "engine/script/ScriptObjectRegistry.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}
#include <tolua++.h>

namespace engine {
namespace {

std::vector<LuaStack*>& liveStacks() {
    static std::vector<LuaStack*> stacks;
    return stacks;
}

// Built on first use, so a static initializer in another source file can register an opener
// whatever the initialization order.
std::vector<lua_CFunction>& stateOpeners() {
    static std::vector<lua_CFunction> openers;
    return openers;
}

// The game's own output: its own tag, shown by default, unlike tracing.
int printToLog(lua_State* state) {
    std::string line;
    const int count = lua_gettop(state);
    // `count` is taken before this push, so tostring itself is not printed. It stays on top
    // between rounds: each one copies it, calls the copy and pops the result.
    lua_getglobal(state, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(state, -1);
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        std::size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        if (i > 1) line += '\t';
        if (text) line.append(text, length);
        lua_pop(state, 1);
    }
    platformLog(LogPriority::Info, "lua", "%s", line.c_str());
    return 0;
}

struct ErrorRecord {
    // Folded repeats count too, as do errors that reach countError directly.
    int count = 0;
    std::string first;
    std::string last;
    LuaStack::ErrorListener listener = nullptr;
    bool folded = false;
    std::string lastText;  // the whole of the last one logged
    int repeats = 0;       // of lastText since it was logged
};

ErrorRecord& errors() {
    static ErrorRecord record;
    return record;
}

// The message handler when the scripts define no __G__TRACKBACK__: the
// traceback is only there while the failed call's stack still is.
int tracebackHandler(lua_State* state) {
    const char* message = lua_tostring(state, 1);
    // Level 1 leaves this handler out of the traceback. An error value that is neither string nor
    // number is named by its type: error({}) gives "table" and then the traceback.
    luaL_traceback(state, state, message ? message : luaL_typename(state, 1), 1);
    return 1;
}

// Goes by the actual type, so the string "5" gives 0, not 5; true gives 1, and nil or a table
// gives 0.
int integerResult(lua_State* state, int index) {
    switch (lua_type(state, index)) {
        case LUA_TNUMBER:
            return static_cast<int>(lua_tointeger(state, index));
        case LUA_TBOOLEAN:
            return lua_toboolean(state, index);
        default:
            return 0;
    }
}

}  // namespace

LuaStack::LuaStack() {
    state_ = luaL_newstate();
    luaL_openlibs(state_);
    tolua_open(state_);
    // Has to follow luaL_openlibs, which would put the standard print back.
    lua_register(state_, "print", printToLog);
    ScriptObjectRegistry::attach(state_);
    // Listed before the openers run, so that forState already finds this stack from inside one.
    liveStacks().push_back(this);
    for (lua_CFunction opener : stateOpeners()) {
        lua_pushcfunction(state_, opener);
        // An opener that fails is reported and its message popped; the ones after it still run.
        if (lua_pcall(state_, 0, 0, 0) != 0) {
            reportError(lua_tostring(state_, -1));
            lua_pop(state_, 1);
        }
    }
    lua_settop(state_, 0);
}

LuaStack::~LuaStack() {
    auto& stacks = liveStacks();
    // Off the list before lua_close, which runs the remaining finalizers: forState no longer hands
    // out a stack that is being destroyed. The registry detaches while the state is still open.
    stacks.erase(std::remove(stacks.begin(), stacks.end(), this), stacks.end());
    ScriptObjectRegistry::detach(state_);
    lua_close(state_);
}

// Compares the main state's pointer only. A coroutine has a lua_State of its own, so passing that
// one gives null.
LuaStack* LuaStack::forState(lua_State* state) {
    for (LuaStack* stack : liveStacks()) {
        if (stack->state_ == state) return stack;
    }
    return nullptr;
}

void LuaStack::addStateOpener(lua_CFunction opener) {
    stateOpeners().push_back(opener);
}

void LuaStack::pushInt(int value) {
    lua_pushinteger(state_, value);
}

void LuaStack::pushFloat(float value) {
    lua_pushnumber(state_, value);
}

void LuaStack::pushBoolean(bool value) {
    lua_pushboolean(state_, value ? 1 : 0);
}

void LuaStack::pushString(const char* bytes, std::size_t length) {
    if (!bytes) {
        lua_pushnil(state_);
        return;
    }
    lua_pushlstring(state_, bytes, length);
}

void LuaStack::pushString(const char* text) {
    if (text) {
        lua_pushstring(state_, text);
    } else {
        lua_pushnil(state_);
    }
}

void LuaStack::pushNil() {
    lua_pushnil(state_);
}

void LuaStack::pushObject(Ref* object, const char* typeName) {
    ScriptObjectRegistry::push(state_, object, typeName);
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    if (!ScriptHandlerTable::pushFunction(state_, handler)) {
        platformLog(LogPriority::Error, "lua", "[LUA ERROR] handler %d is not a function", handler);
        // Removes the arguments and the one value pushFunction is expected to leave even when it
        // fails.
        lua_pop(state_, numArgs + 1);
        return 0;
    }
    // With two arguments the stack goes from a, b, f to f, a, b, the order lua_pcall wants.
    lua_insert(state_, -(numArgs + 1));
    return executeFunction(numArgs);
}

int LuaStack::executeFunction(int numArgs) {
    // An absolute index, which stays valid while values are pushed above it: with 5 values and 2
    // arguments the function is at 3. Below 1 means fewer values than `numArgs` claims, and then
    // the whole stack is cleared.
    const int functionIndex = lua_gettop(state_) - numArgs;
    if (functionIndex < 1 || !lua_isfunction(state_, functionIndex)) {
        platformLog(LogPriority::Error, "lua", "[LUA ERROR] value at stack [%d] is not function",
                    -(numArgs + 1));
        lua_settop(state_, functionIndex > 0 ? functionIndex - 1 : 0);
        return 0;
    }
    bool scriptReports = true;
    lua_getglobal(state_, "__G__TRACKBACK__");
    if (!lua_isfunction(state_, -1)) {
        lua_pop(state_, 1);
        lua_pushcfunction(state_, tracebackHandler);
        scriptReports = false;
    }
    // The handler takes the function's place and moves the function and its arguments up by one:
    // f, a, b at 3 to 5 become handler, f, a, b at 3 to 6.
    lua_insert(state_, functionIndex);
    const int errorHandler = functionIndex;

    // A counter, not a flag: script code may call native code that calls a script again, and the
    // inner return must not end isRunningScript for the outer call.
    ++callDepth_;
    const int status = lua_pcall(state_, numArgs, 1, errorHandler);
    --callDepth_;

    int result = 0;
    if (status != 0) {
        // A __G__TRACKBACK__ of the scripts has reported the error itself.
        if (!scriptReports) {
            const char* message = lua_tostring(state_, -1);
            reportError(message ? message : luaL_typename(state_, -1));
        }
    } else {
        result = integerResult(state_, -1);
    }
    // Drops the handler and the single result or error value, leaving the stack as it was before
    // the function was pushed. Must come after reportError, since `message` points into the popped
    // value.
    lua_pop(state_, 2);
    return result;
}

int LuaStack::executeString(const char* code) {
    if (luaL_loadstring(state_, code ? code : "") != 0) {
        // On a compile error the message lies where the chunk would have been, so there is nothing
        // to call.
        reportError(lua_tostring(state_, -1));
        lua_pop(state_, 1);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeGlobalFunction(const char* name) {
    lua_getglobal(state_, name);
    if (!lua_isfunction(state_, -1)) {
        platformLog(LogPriority::Error, "lua",
                    "[LUA ERROR] name '%s' does not represent a Lua function", name);
        lua_pop(state_, 1);
        return 0;
    }
    return executeFunction(0);
}

void LuaStack::addLuaLoader(lua_CFunction loader) {
    if (!loader) return;
    lua_getglobal(state_, "package");
    lua_getfield(state_, -1, "loaders");
    // Without a package.loaders table the loader is not added, and nothing is reported.
    if (!lua_istable(state_, -1)) {
        lua_pop(state_, 2);
        return;
    }
    // Shifts from the end so that no entry is overwritten before it is copied: with four loaders,
    // 4 goes to 5, 3 to 4 and 2 to 3, which frees 2. A loader added later therefore runs ahead of
    // earlier ones.
    for (int i = static_cast<int>(lua_objlen(state_, -1)); i >= 2; --i) {
        lua_rawgeti(state_, -1, i);
        lua_rawseti(state_, -2, i + 1);
    }
    lua_pushcfunction(state_, loader);
    lua_rawseti(state_, -2, 2);
    lua_pop(state_, 2);
}

void LuaStack::removeScriptHandler(int handler) {
    ScriptHandlerTable::releaseFunction(state_, handler);
}

void LuaStack::reportError(const char* message) {
    const char* text = message ? message : "(error object is not a string)";
    ErrorRecord& record = errors();
    if (record.folded && record.lastText == text) {
        ++record.repeats;
    } else {
        // Comes before the new text is stored, because it clears lastText. With folding on, A, A,
        // A, B logs A, then "2 more times", then B, and counts four errors.
        flushRepeats();
        record.lastText = text;
        platformLog(LogPriority::Error, "lua", "[LUA ERROR] %s", text);
    }
    countError(text);
}

void LuaStack::setErrorListener(ErrorListener listener) {
    errors().listener = listener;
}

void LuaStack::setRepeatsFolded(bool folded) {
    errors().folded = folded;
}

void LuaStack::flushRepeats() {
    ErrorRecord& record = errors();
    if (record.repeats > 0) {
        platformLog(LogPriority::Error, "lua", "[LUA ERROR] the error above came %d more time%s",
                    record.repeats, record.repeats == 1 ? "" : "s");
    }
    record.repeats = 0;
    // Forgetting the text makes the next error log in full, even if it is the same one again.
    record.lastText.clear();
}

void LuaStack::countError(const char* text) {
    ErrorRecord& record = errors();
    // "error loading module M from file F :\n\tF:3: ..." says where on its second line.
    std::string all = text ? text : "";
    const size_t detail = all.find(" :\n\t");
    if (all.rfind("error loading module ", 0) == 0 && detail != std::string::npos) {
        all = all.substr(detail + 3);
    }
    record.last = all.substr(0, all.find('\n'));
    if (record.count++ == 0) record.first = record.last;
    // Called last, so a listener that asks errorCount or lastError already sees this error.
    if (record.listener) record.listener(text ? text : "");
}

int LuaStack::errorCount() {
    return errors().count;
}

std::string LuaStack::firstError() {
    return errors().first;
}

std::string LuaStack::lastError() {
    return errors().last;
}

void LuaStack::clean() {
    lua_settop(state_, 0);
}

}  // namespace engine
