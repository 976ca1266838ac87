/*
 * Runs LuaStack against a real Lua state, from pushed arguments to the integer that a call
 * answers. The fixture makes a new stack for each test, loads script text into it, and turns
 * global functions into integer handler ids that the stack can call. Arguments are pushed first
 * and their number is given with the call, which takes them off again. Failing calls are expected
 * to answer 0 and to report on stderr or to a script function. Many tests end by checking for an
 * empty Lua stack, so the helpers have to leave it as they found it.
 */
#include "engine/script/LuaStack.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/script/ScriptHandlerTable.h"

extern "C" {
#include <lauxlib.h>
}

namespace engine {
namespace {

class LuaStackTest : public ::testing::Test {
protected:
    lua_State* state() { return stack.getLuaState(); }

    // The assertion ends only this helper, so a test whose script fails to load still goes on to
    // its next statement. On failure Lua leaves the message on top of the stack, where the output
    // picks it up.
    void run(const char* code) {
        ASSERT_EQ(0, luaL_dostring(state(), code)) << lua_tostring(state(), -1);
    }

    // Retains the global function `name` and answers its id.
    int handlerOf(const char* name) {
        lua_getglobal(state(), name);
        const int id = ScriptHandlerTable::retainFunction(state(), -1);
        // Retaining leaves the function on the stack, so this pop is what keeps the helper
        // balanced for the later lua_gettop checks.
        lua_pop(state(), 1);
        return id;
    }

    // Reads with an explicit length, so zero bytes inside the text survive. Numbers are converted
    // to text, while nil, booleans and tables give the placeholder.
    std::string globalString(const char* name) {
        lua_getglobal(state(), name);
        std::size_t length = 0;
        const char* text = lua_tolstring(state(), -1, &length);
        // The copy has to be made before the pop, because Lua guarantees the pointer only while
        // the value is on the stack.
        std::string value = text ? std::string(text, length) : "<not a string>";
        lua_pop(state(), 1);
        return value;
    }

    LuaStack stack;
};

TEST_F(LuaStackTest, HandlerIdsCountFromOneAndAreNewOnEveryHandOver) {
    run("function f() end");
    EXPECT_EQ(1, handlerOf("f"));
    EXPECT_EQ(2, handlerOf("f"));
    // Id 1 still refers to the same function here; just the second retention is given up.
    stack.removeScriptHandler(2);
    EXPECT_EQ(3, handlerOf("f")) << "a released id is not handed out again";

    // Each chunk overwrites the global x with another non-function, and 0 is the answer for a
    // refusal. The last id given was 3, so the 4 expected afterwards shows that five refusals
    // consumed none.
    for (const char* notAFunction : {"x = 5", "x = 'f'", "x = {}", "x = nil", "x = true"}) {
        run(notAFunction);
        EXPECT_EQ(0, handlerOf("x")) << notAFunction;
    }
    EXPECT_EQ(4, handlerOf("f")) << "a refused value uses no id";
    EXPECT_EQ(0, lua_gettop(state()));
}

TEST_F(LuaStackTest, ReleasedHandlerIsNotCalledAnymore) {
    // The function returns 9 so that the 0 expected after the release cannot be mistaken for its
    // own result.
    run("calls = 0 function f() calls = calls + 1 return 9 end");
    const int id = handlerOf("f");
    EXPECT_EQ(9, stack.executeFunctionByHandler(id, 0));
    stack.removeScriptHandler(id);
    ::testing::internal::CaptureStderr();
    // An argument is pushed for the dead handler so that the final stack check can tell whether a
    // failed call still removes what was meant for it.
    stack.pushInt(1);
    EXPECT_EQ(0, stack.executeFunctionByHandler(id, 1));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("[LUA ERROR]")) << log;
    run("assert(calls == 1, 'released handler ran')");
    EXPECT_EQ(0, lua_gettop(state())) << "the argument is consumed";
}

TEST_F(LuaStackTest, PushedValuesArriveInOrderWithExactBytes) {
    // The fourth argument holds a zero byte, so it goes to a global of its own instead of through
    // string.format. select('#', ...) counts trailing nils too, which a table length would not do
    // reliably.
    run("function f(...) "
        "  local a, b, c, d, e, g = ... "
        "  got = string.format('%s %s|%s|%s|%s|%s|%d', type(a), tostring(a), tostring(b), "
        "        tostring(c), tostring(e), tostring(g), select('#', ...)) "
        "  bytes = d "
        "  return 3 "
        "end");
    const int id = handlerOf("f");
    stack.pushInt(-12);
    stack.pushFloat(2.5f);
    stack.pushBoolean(false);
    // The length is passed because the text has a zero byte in the middle; measured as a C string
    // it would end after "a".
    stack.pushString("a\0b", 3);
    stack.pushNil();
    // A null pointer arrives as nil and still takes up an argument place, which makes the count
    // six.
    stack.pushString(nullptr);
    EXPECT_EQ(3, stack.executeFunctionByHandler(id, 6));
    EXPECT_EQ("number -12|2.5|false|nil|nil|6", globalString("got"));
    EXPECT_EQ(std::string("a\0b", 3), globalString("bytes"));
    EXPECT_EQ(0, lua_gettop(state()));
}

struct ResultCase {
    const char* body;
    int expected;
};

// GoogleTest prints parameters through this operator, so a failing case shows its Lua body rather
// than the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ResultCase& value) {
    return out << "'" << value.body << "'";
}

class LuaStackResultTest : public LuaStackTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(LuaStackResultTest, AnswersTheIntegerResult) {
    run((std::string("function f() ") + GetParam().body + " end").c_str());
    EXPECT_EQ(GetParam().expected, stack.executeFunctionByHandler(handlerOf("f"), 0));
    EXPECT_EQ(0, lua_gettop(state()));
}

INSTANTIATE_TEST_SUITE_P(Results, LuaStackResultTest,
                         ::testing::Values(ResultCase{"return 42", 42},
                                           ResultCase{"return -3.7", -3},
                                           ResultCase{"return true", 1},
                                           ResultCase{"return false", 0},
                                           ResultCase{"return '17'", 0}, ResultCase{"", 0},
                                           ResultCase{"return 5, 6", 5}));

TEST_F(LuaStackTest, ErrorWithoutTracebackIsLoggedAndSwallowed) {
    run("function f(x) error('boom ' .. x) end");
    const int id = handlerOf("f");
    ::testing::internal::CaptureStderr();
    stack.pushString("now");
    EXPECT_EQ(0, stack.executeFunctionByHandler(id, 1));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // luaL_dostring uses the script text itself as the chunk name, so the expected message repeats
    // the text given to run() and the two have to be changed together. The :1: is the script line
    // that raised the error.
    EXPECT_NE(
        std::string::npos,
        log.find("[LUA ERROR] [string \"function f(x) error('boom ' .. x) end\"]:1: boom now"))
        << log;
    EXPECT_EQ(0, lua_gettop(state()));
}

TEST_F(LuaStackTest, ErrorGoesToTheScriptTracebackWhenItIsAFunction) {
    // Level 0 tells error() to add no position, so the handler receives exactly 'bad thing'. The
    // handler stores the message in a global, where the test can read it after the call.
    run("function __G__TRACKBACK__(message) reported = message return 'handled' end "
        "function f() error('bad thing', 0) end");
    const int id = handlerOf("f");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, stack.executeFunctionByHandler(id, 0));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, log.find("[LUA ERROR]")) << log;
    EXPECT_EQ("bad thing", globalString("reported"));
    EXPECT_EQ(0, lua_gettop(state()));
}

TEST_F(LuaStackTest, TracebackThatIsNotAFunctionIsIgnored) {
    run("__G__TRACKBACK__ = 'not callable' function f() error('plain', 0) end");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, stack.executeFunctionByHandler(handlerOf("f"), 0));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("[LUA ERROR] plain")) << log;
    EXPECT_EQ(0, lua_gettop(state()));
}

TEST_F(LuaStackTest, StringsAndGlobalFunctionsRunProtected) {
    EXPECT_EQ(8, stack.executeString("return 3 + 5"));
    run("function answer() return 11 end");
    EXPECT_EQ(11, stack.executeGlobalFunction("answer"));
    ::testing::internal::CaptureStderr();
    // Three kinds of failure share one captured log: text that does not compile, a global that
    // does not exist, and an error raised while running.
    EXPECT_EQ(0, stack.executeString("this is not lua"));
    EXPECT_EQ(0, stack.executeGlobalFunction("missing"));
    EXPECT_EQ(0, stack.executeString("error('at run time', 0)"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("name 'missing' does not represent a Lua function"))
        << log;
    EXPECT_NE(std::string::npos, log.find("[LUA ERROR] at run time")) << log;
    EXPECT_EQ(0, lua_gettop(state()));
}

// Follows the contract of a package.loaders entry: answer a function when the module is found, or
// a string saying why not, which require() adds to its error message.
int answeringLoader(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    if (std::string(name) != "served") {
        lua_pushfstring(state, "\n\tnot served here: %s", name);
        return 1;
    }
    // This compiles the chunk without running it; require() calls the resulting function and takes
    // its return value as the module.
    luaL_loadstring(state, "return 'from the loader'");
    return 1;
}

TEST_F(LuaStackTest, LoaderGoesInAtPositionTwo) {
    // The old length and the first two entries are saved as globals, so the checks after the
    // insertion can compare positions.
    run("count = #package.loaders first = package.loaders[1] second = package.loaders[2]");
    stack.addLuaLoader(answeringLoader);
    run("assert(#package.loaders == count + 1, 'one loader more') "
        "assert(package.loaders[1] == first, 'preload searcher stays first') "
        "assert(package.loaders[3] == second, 'the file searcher moves up')");
    lua_getglobal(state(), "package");
    lua_getfield(state(), -1, "loaders");
    lua_rawgeti(state(), -1, 2);
    EXPECT_EQ(answeringLoader, lua_tocfunction(state(), -1));
    lua_settop(state(), 0);

    // Ahead of the file searcher: a file module of the same name is not used.
    run("package.path = '/nonexistent/?.lua' "
        "package.preload['preloaded'] = function() return 'preload' end");
    // 'preloaded' is answered at position 1 before the new loader is asked, and 'served' falls
    // through to position 2. For 'absent' every loader declines, so the error must contain the
    // loader's text; the true passed to find() turns off pattern matching.
    run("assert(require('served') == 'from the loader') "
        "assert(require('preloaded') == 'preload') "
        "local ok, message = pcall(require, 'absent') "
        "assert(not ok and message:find('not served here: absent', 1, true), message)");
}

}  // namespace
}  // namespace engine
