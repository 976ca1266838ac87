// The script state and the calls native code makes into it. One stack owns one
// lua_State with the standard libraries, tolua++ and every registered binding
// opener. Nothing here raises into native code: script errors are caught and
// logged. Main thread only.
#pragma once

#include <cstddef>
#include <string>

extern "C" {
#include <lua.h>
}

namespace engine {

class Ref;

class LuaStack {
public:
    LuaStack();
    // Closes the state; values of live objects pushed to it are dropped.
    ~LuaStack();
    LuaStack(const LuaStack&) = delete;
    LuaStack& operator=(const LuaStack&) = delete;

    lua_State* getLuaState() const { return state_; }

    void pushInt(int value);
    void pushFloat(float value);
    void pushBoolean(bool value);
    // The exact bytes, zero bytes included.
    void pushString(const char* bytes, std::size_t length);
    // A zero-terminated text; nil for a null pointer.
    void pushString(const char* text);
    void pushNil();
    // One script value per native object for its whole life; nil for null.
    void pushObject(Ref* object, const char* typeName);

    // Calls the handler's function with the `numArgs` values on top of the stack
    // in protected mode, with the global __G__TRACKBACK__ as error handler when
    // it is a function, else logging "[LUA ERROR] %s" with a traceback at error
    // level (see reportError). The arguments are consumed
    // either way. Returns the function's integer (or boolean) result, else 0.
    int executeFunctionByHandler(int handler, int numArgs);
    // The same for a function pushed below its `numArgs` arguments.
    int executeFunction(int numArgs);
    int executeString(const char* code);
    int executeGlobalFunction(const char* name);

    // Inserts the loader at position 2 of package.loaders, after the preload
    // searcher and ahead of the file searchers.
    void addLuaLoader(lua_CFunction loader);
    void removeScriptHandler(int handler);
    void clean();

    // Logs "[LUA ERROR] %s" at error level under the tag "lua" and counts it.
    static void reportError(const char* message);
    // Counts an error its caller has logged in its own words.
    static void countError(const char* text);
    // Errors reported so far in this process, and the first line of the first.
    static int errorCount();
    static std::string firstError();
    static std::string lastError();
    // Told of every error counted, with its whole text (traceback included).
    using ErrorListener = void (*)(const std::string& text);
    static void setErrorListener(ErrorListener listener);
    // With folding, an error the same as the one before is counted but not
    // logged again; flushRepeats logs how many more times it came.
    static void setRepeatsFolded(bool folded);
    static void flushRepeats();

    // True while a call made through this stack is running script code.
    bool isRunningScript() const { return callDepth_ > 0; }

    // The live stack that owns `state`, or null.
    static LuaStack* forState(lua_State* state);

    // Openers run on every stack created afterwards (the engine's bindings
    // register theirs when linked).
    static void addStateOpener(lua_CFunction opener);

private:
    lua_State* state_ = nullptr;
    int callDepth_ = 0;
};

}  // namespace engine
