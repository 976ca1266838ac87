/*
 * Connects C++ with the Lua state in both directions: it runs script files, calls a global script
 * function for a command and passes events to script handlers. defaultEngine makes the shared
 * instance on first use, and its init installs the bindings and the file loader, so setGameApi has
 * to be called before that. Script files come in through getfiledata and run in runFile, which the
 * two dofile functions wrap with different answers to an error. The event methods push their
 * arguments on the shared stack and pass the handler along with the exact number of values pushed.
 */
#include "script/CZLuaEngine.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptEngineManager.h"
#include "script/GameApiSupport.h"
#include "script/lua_extensions.h"
#include "script/qev_lua_loader.h"
#include "script/snapshot.h"
#include "storage/CZFileUtils.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

namespace {

// Null until defaultEngine is first called, and null again once the exit handler has deleted the
// instance.
CZLuaEngine* defaultInstance = nullptr;

// Takes module, file and message; runFile gives the path for the first two. Path a.lua with
// message boom reads "error loading module a.lua from file a.lua :", then boom on a new line after
// a tab.
const char* const moduleErrorFormat = "error loading module %s from file %s :\n\t%s";

// A null text arrives as nil.
void pushText(engine::LuaStack* stack, const char* text) {
    // An empty text is pushed as a string of length 0, so scripts can tell it from nil. Both
    // branches push exactly one value, which lets callers count a text as one argument even when
    // it is null.
    if (text) {
        stack->pushString(text, std::strlen(text));
    } else {
        stack->pushNil();
    }
}

// Message handler for the lua_pcall in runFile. Lua calls it before the stack unwinds, so the call
// chain can still be read. Level 1 leaves the handler itself out of the trace. An error object
// such as a table has no text, and the fixed wording takes its place.
int tracebackOf(lua_State* state) {
    const char* message = lua_tostring(state, 1);
    luaL_traceback(state, state, message ? message : "(error object is not a string)", 1);
    return 1;
}

}  // namespace

CZLuaEngine* CZLuaEngine::defaultEngine() {
    if (!defaultInstance) {
        // The pointer is set before init runs, so a call to defaultEngine from inside init finds
        // this instance and does not make a second one.
        defaultInstance = new CZLuaEngine();
        defaultInstance->init();
        // Closing the state at the end runs the collectors of what scripts still
        // hold; values kept only in the script heap would otherwise never be freed.
        std::atexit([] {
            delete defaultInstance;
            defaultInstance = nullptr;
        });
    }
    return defaultInstance;
}

CZLuaEngine::~CZLuaEngine() = default;

bool CZLuaEngine::init() {
    return initLuaEngine();
}

namespace {
int (*gameApiOpener)(lua_State*) = nullptr;
}  // namespace

// Only stores the pointer. initLuaEngine reads it during init, so a later call adds nothing to a
// state that is already set up.
void CZLuaEngine::setGameApi(int (*open)(lua_State*)) {
    gameApiOpener = open;
}

// The engine is registered first, so the openers below can already find it through the manager.
// completeGameApi follows the game API's opener. A missing game API is only a warning: the
// remaining steps still run and the result is true.
bool CZLuaEngine::initLuaEngine() {
    engine::ScriptEngineManager::getInstance()->setScriptEngine(this);
    lua_State* state = getLuaState();
    if (gameApiOpener) {
        gameApiOpener(state);
    } else {
        engine::platformLog(engine::LogPriority::Warn, "qev",
                            "the game API is not linked: scripts get the engine's bindings only");
    }
    completeGameApi(state);
    luaopen_lua_extensions(state);
    luaopen_snapshot(state);
    stack()->addLuaLoader(qev_lua_loader);
    return true;
}

engine::LuaStack* CZLuaEngine::stack() {
    return getLuaStack();
}

lua_State* CZLuaEngine::getLuaState() {
    return stack()->getLuaState();
}

engine::String* CZLuaEngine::getfiledata(const char* path, unsigned long* size) {
    return CZFileUtils::shareFileUtils()->getEncryptedFileData(path, size);
}

// The size is an unsigned int here but an unsigned long in getfiledata. The two can differ in
// width, so a size variable for one does not suit the other.
const unsigned char* CZLuaEngine::peekfiledata(const char* path, unsigned int* size) {
    return CZFileUtils::shareFileUtils()->peekEncryptedFileData(path, size);
}

// Leaves the Lua stack at the height it found. True means the file was read, compiled and run
// without error. Otherwise error, if given, receives the text, and missing, if given, is set only
// when no data came back for the path, which separates an absent file from a broken script.
bool CZLuaEngine::runFile(const char* path, std::string* error, bool* missing) {
    if (missing) *missing = false;
    engine::log("dofile %s", path);
    engine::log("dofile1");
    unsigned long size = 0;
    engine::String* data = getfiledata(path, &size);
    engine::log("dofile2");
    if (!data) {
        engine::platformLog(engine::LogPriority::Warn, "lua", "can not get file data of %s", path);
        if (error) *error = std::string("can not get file data of ") + (path ? path : "");
        if (missing) *missing = true;
        return false;
    }
    engine::log("dofile3");
    lua_State* state = getLuaState();
    const int top = lua_gettop(state);
    // The leading @ marks the chunk name as a file name, so Lua's messages show path and line
    // instead of quoting source text. If loading fails, a message lies on the stack in place of
    // the chunk, and the run is skipped.
    int status =
        luaL_loadbuffer(state, data->getCString(), size, (std::string("@") + path).c_str());
    if (status == 0) {
        // Below the chunk, so that a run-time error keeps where it happened.
        lua_pushcfunction(state, tracebackOf);
        // With top at 3, the chunk was loaded at 4 and the handler pushed at 5. The insert swaps
        // them, so the handler sits at 4, the top + 1 that lua_pcall is given.
        lua_insert(state, -2);
        status = lua_pcall(state, 0, LUA_MULTRET, top + 1);
    }
    if (status == 0) {
        // LUA_MULTRET keeps whatever the script returned; this drops those values and the handler
        // together.
        lua_settop(state, top);
        return true;
    }
    // The pointer belongs to a Lua string, so the text is copied into full before lua_settop
    // removes that value.
    const char* message = lua_tostring(state, -1);
    engine::log("dofile4");
    // The traceback goes to the log only: a calling script adds its own.
    const std::string full = message ? message : "(error object is not a string)";
    // A run-time error carries this marker from tracebackOf. A load error never passed through the
    // handler; without the marker, cut is npos and substr keeps the whole message.
    const size_t cut = full.find("\nstack traceback:");
    const std::string shown = full.substr(0, cut);
    // The file name fills the module slot: a script file has no module name.
    const int length = std::snprintf(nullptr, 0, moduleErrorFormat, path, path, shown.c_str());
    // The first snprintf only measures. Its length leaves out the closing zero, so the second call
    // gets size() + 1: a text of 40 characters writes 41 bytes, the last one over the string's own
    // terminator.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::snprintf(&text[0], text.size() + 1, moduleErrorFormat, path, path, shown.c_str());
    lua_settop(state, top);
    const std::string logged = text + (cut == std::string::npos ? std::string() : full.substr(cut));
    engine::platformLog(engine::LogPriority::Error, "lua", "%s", logged.c_str());
    engine::LuaStack::countError(text.c_str());
    if (error) *error = std::move(text);
    return false;
}

// The result is 1 even when the file is missing or fails; runFile has already logged the reason.
int CZLuaEngine::dofile(const char* path) {
    runFile(path, nullptr);
    return 1;
}

// Passes errors on to the calling script. The file runs on the engine's own state, while the
// message is pushed and raised on the given one.
int dofile(CZLuaEngine* engine, lua_State* state, const char* path) {
    {
        // The inner block destroys this string before lua_error, whose jump out of the function
        // can skip destructors. lua_pushlstring has made its own copy by then.
        std::string error;
        bool missing = false;
        // A missing file is only logged: scripts test for optional files this way.
        if (engine->runFile(path, &error, &missing) || missing) return 1;
        lua_pushlstring(state, error.data(), error.size());
    }
    // The message is on the stack and no C++ object is alive in this frame.
    return lua_error(state);
}

// Hands command and params to the global script function and returns the object it answers with.
// Null covers a missing function, a script error, a nil result and a result of another type.
IQEVIntfParams* CZLuaEngine::executeClientCommand(const char* command, IQEVIntfParams* params) {
    static const char* const functionName = "designer_ExecClientCommand";
    lua_State* state = getLuaState();
    lua_getglobal(state, functionName);
    if (!lua_isfunction(state, -1)) {
        engine::logError("[LUA ERROR] name '%s' does not represent a Lua function", functionName);
        // lua_getglobal pushes a value even for an unknown name, so it has to come off again.
        lua_pop(state, 1);
        return nullptr;
    }
    if (command) {
        lua_pushstring(state, command);
    } else {
        lua_pushnil(state);
    }
    tolua_pushusertype(state, params, "IQEVIntfParams");
    return static_cast<IQEVIntfParams*>(executeFunctionReturnUserType(state, 2, "IQEVIntfParams"));
}

// Expects the function on the stack with its arguments above it, and removes them all on every
// path, failed or not.
void* executeFunctionReturnUserType(lua_State* state, int argumentCount, const char* typeName) {
    // Counted from the top: with two arguments the function is at -3.
    const int functionIndex = -(argumentCount + 1);
    if (!lua_isfunction(state, functionIndex)) {
        engine::logError("value at stack [%d] is not function", functionIndex);
        lua_pop(state, argumentCount + 1);
        return nullptr;
    }
    lua_getglobal(state, "__G__TRACKBACK__");
    int handlerIndex = 0;
    if (lua_isfunction(state, -1)) {
        // Below the function: the function sits at -(n+2) now.
        lua_insert(state, functionIndex - 1);
        // With two arguments on an otherwise empty stack the order is now handler, function,
        // argument, argument. The top is 4, so the handler is at 4 - 2 - 1 = 1. An index of 0
        // tells lua_pcall that there is no handler.
        handlerIndex = lua_gettop(state) - argumentCount - 1;
    } else {
        lua_pop(state, 1);
    }
    if (lua_pcall(state, argumentCount, 1, handlerIndex) != 0) {
        // The script's handler, where there is one, has already received the message, so it is
        // reported here only without one.
        if (handlerIndex == 0) engine::LuaStack::reportError(lua_tostring(state, -1));
        // lua_pcall replaces function and arguments with one value but leaves the handler below
        // it: two values to remove with a handler, one without.
        lua_pop(state, handlerIndex ? 2 : 1);
        return nullptr;
    }
    void* result = nullptr;
    tolua_Error error;
    // tolua++ wants absolute indices.
    const int resultIndex = lua_gettop(state);
    // A nil or a value of another type leaves result null, with no log entry.
    if (!lua_isnil(state, resultIndex) &&
        tolua_isusertype(state, resultIndex, typeName, 0, &error)) {
        result = tolua_tousertype(state, resultIndex, nullptr);
    }
    lua_pop(state, handlerIndex ? 2 : 1);
    return result;
}

// Call-backs: arguments in the order the scripts expect, then the handler.

int CZLuaEngine::executeHttpNetWorkEvent(int handler, bool succeeded, int code, const char* error,
                                         const char* body, int tag) {
    engine::LuaStack* s = stack();
    s->pushBoolean(succeeded);
    // The tag goes second to the script although it is the last parameter here.
    s->pushInt(tag);
    if (succeeded) {
        pushText(s, body);
    } else {
        engine::logWarning("response failed code %d, error msg: %s", code, error ? error : "");
        // The body is withheld on failure. Nil holds its place, so code and error stay the fourth
        // and fifth arguments.
        s->pushNil();
    }
    s->pushInt(code);
    pushText(s, error);
    s->executeFunctionByHandler(handler, 5);
    return 0;
}

// Scripts get total before received. The 1 returned is fixed and says nothing about how the
// handler did.
int CZLuaEngine::executeHttpGetFileEvent(int handler, const char* event, int code, int total,
                                         int received) {
    engine::LuaStack* s = stack();
    pushText(s, event);
    s->pushInt(code);
    s->pushInt(total);
    s->pushInt(received);
    s->executeFunctionByHandler(handler, 4);
    return 1;
}

int CZLuaEngine::executeUpgradeEvent(int handler, const char* text1, int number,
                                     const char* text2) {
    engine::LuaStack* s = stack();
    pushText(s, text1);
    s->pushInt(number);
    pushText(s, text2);
    s->executeFunctionByHandler(handler, 3);
    return 0;
}

int CZLuaEngine::executeEditBoxEndEvent(int handler) {
    stack()->executeFunctionByHandler(handler, 0);
    return 1;
}

int CZLuaEngine::executeOnAuthorizeResponse(int handler, const char* text1, int number,
                                            const char* text2, const char* text3) {
    engine::LuaStack* s = stack();
    pushText(s, text1);
    s->pushInt(number);
    pushText(s, text2);
    pushText(s, text3);
    s->executeFunctionByHandler(handler, 4);
    return 0;
}

int CZLuaEngine::executeOnLogoutResponse(int handler, bool flag, int number, const char* text) {
    engine::LuaStack* s = stack();
    s->pushBoolean(flag);
    s->pushInt(number);
    pushText(s, text);
    s->executeFunctionByHandler(handler, 3);
    return 0;
}

// Null texts still count towards the 5, because each is pushed as nil.
int CZLuaEngine::execute91SDKResponse(int handler, const char* event, bool flag, const char* text1,
                                      const char* text2, const char* text3) {
    engine::LuaStack* s = stack();
    pushText(s, event);
    s->pushBoolean(flag);
    pushText(s, text1);
    pushText(s, text2);
    pushText(s, text3);
    s->executeFunctionByHandler(handler, 5);
    return 0;
}

namespace {

// The deliver helpers fix one argument order for each signature, so changing one changes what the
// handlers of all its callers receive.
int deliverNumberTwoTexts(engine::LuaStack* s, int handler, int number, const char* text1,
                          const char* text2) {
    s->pushInt(number);
    pushText(s, text1);
    pushText(s, text2);
    s->executeFunctionByHandler(handler, 3);
    return 0;
}

int deliverFlagThreeTexts(engine::LuaStack* s, int handler, bool flag, const char* text1,
                          const char* text2, const char* text3) {
    s->pushBoolean(flag);
    pushText(s, text1);
    pushText(s, text2);
    pushText(s, text3);
    s->executeFunctionByHandler(handler, 4);
    return 0;
}

int deliverFlagText(engine::LuaStack* s, int handler, bool flag, const char* text) {
    s->pushBoolean(flag);
    pushText(s, text);
    s->executeFunctionByHandler(handler, 2);
    return 0;
}

int deliverNumberText(engine::LuaStack* s, int handler, int number, const char* text) {
    s->pushInt(number);
    pushText(s, text);
    s->executeFunctionByHandler(handler, 2);
    return 0;
}

int deliverNumberThreeTexts(engine::LuaStack* s, int handler, int number, const char* text1,
                            const char* text2, const char* text3) {
    s->pushInt(number);
    pushText(s, text1);
    pushText(s, text2);
    pushText(s, text3);
    s->executeFunctionByHandler(handler, 4);
    return 0;
}

}  // namespace

int CZLuaEngine::execute91PayCostResponse(int handler, int number, const char* text1,
                                          const char* text2) {
    return deliverNumberTwoTexts(stack(), handler, number, text1, text2);
}

int CZLuaEngine::executeInAppPurchaseResponse(int handler, bool flag, const char* text) {
    return deliverFlagText(stack(), handler, flag, text);
}

int CZLuaEngine::executeOnMessageBoxResult(int handler, int result, int tag) {
    engine::LuaStack* s = stack();
    s->pushInt(result);
    s->pushInt(tag);
    s->executeFunctionByHandler(handler, 2);
    return 0;
}

// The path comes before the flag, the reverse of deliverFlagText, so that helper cannot be used
// here.
int CZLuaEngine::executeRecursePath(int handler, const char* path, bool flag) {
    engine::LuaStack* s = stack();
    pushText(s, path);
    s->pushBoolean(flag);
    s->executeFunctionByHandler(handler, 2);
    return 0;
}

int CZLuaEngine::execute360SDKResponse(int handler, const char* text) {
    engine::LuaStack* s = stack();
    pushText(s, text);
    s->executeFunctionByHandler(handler, 1);
    return 0;
}

int CZLuaEngine::execute360PayCostResponse(int handler, int number, const char* text1,
                                           const char* text2) {
    return deliverNumberTwoTexts(stack(), handler, number, text1, text2);
}

// Nothing is pushed, so the count is 0; the handler learns only that the event happened.
int CZLuaEngine::execute360SDKLoginFinishResponse(int handler) {
    stack()->executeFunctionByHandler(handler, 0);
    return 1;
}

int CZLuaEngine::executeXYSDKLoginResponse(int handler, bool flag, const char* text1,
                                           const char* text2, const char* text3) {
    return deliverFlagThreeTexts(stack(), handler, flag, text1, text2, text3);
}

int CZLuaEngine::executeXYSDKPayResponse(int handler, int number, const char* text1,
                                         const char* text2) {
    return deliverNumberTwoTexts(stack(), handler, number, text1, text2);
}

int CZLuaEngine::executeDKSDKLoginResponse(int handler, bool flag, const char* text1,
                                           const char* text2, const char* text3) {
    return deliverFlagThreeTexts(stack(), handler, flag, text1, text2, text3);
}

int CZLuaEngine::executeDKSDKPayResponse(int handler, bool flag, const char* text) {
    return deliverFlagText(stack(), handler, flag, text);
}

int CZLuaEngine::executeYYHSDKLoginResponse(int handler, bool flag, const char* text1,
                                            const char* text2, const char* text3) {
    return deliverFlagThreeTexts(stack(), handler, flag, text1, text2, text3);
}

int CZLuaEngine::executeYYHSDKPayResponse(int handler, bool flag, const char* text) {
    return deliverFlagText(stack(), handler, flag, text);
}

int CZLuaEngine::executeXiaoMiSDKLoginResponse(int handler, bool flag, const char* text1,
                                               const char* text2, const char* text3) {
    return deliverFlagThreeTexts(stack(), handler, flag, text1, text2, text3);
}

int CZLuaEngine::executeXiaoMiSDKPayResponse(int handler, bool flag, const char* text) {
    return deliverFlagText(stack(), handler, flag, text);
}

// The outcome is a number here, not a flag as in the methods above. In Lua 0 counts as true, so a
// handler has to compare it and cannot test it directly.
int CZLuaEngine::executeUCSDKLoginResponse(int handler, int number, const char* text) {
    return deliverNumberText(stack(), handler, number, text);
}

int CZLuaEngine::executeUCSDKPayResponse(int handler, int number, const char* text) {
    return deliverNumberText(stack(), handler, number, text);
}

int CZLuaEngine::executeWDSDKLoginResponse(int handler, int number, const char* text1,
                                           const char* text2, const char* text3) {
    return deliverNumberThreeTexts(stack(), handler, number, text1, text2, text3);
}

int CZLuaEngine::executeWDSDKPayResponse(int handler, int number, const char* text) {
    return deliverNumberText(stack(), handler, number, text);
}

int CZLuaEngine::executeDJSDKLoginResponse(int handler, int number, const char* text1,
                                           const char* text2, const char* text3) {
    return deliverNumberThreeTexts(stack(), handler, number, text1, text2, text3);
}

// Passes one text where the login call-back above passes three, so a handler written for one does
// not fit the other.
int CZLuaEngine::executeDJSDKPayResponse(int handler, int number, const char* text) {
    return deliverNumberText(stack(), handler, number, text);
}
