/*
 * Runs the Lua host from the native side and checks the results, the text logged to stderr and the
 * height of the Lua stack. The tests define Lua functions as globals in the state of the one
 * default engine, push a function and its arguments, and let the host call them. Since that state
 * is shared, the fixture clears the traceback function around each test and compares the stack top
 * at the end. The last test stands outside the fixture and deals with the manager that holds the
 * engine pointer.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/script/ScriptHandlerTable.h"
#include "script/CZLuaEngine.h"
#include "util/CZScriptEngineManager.h"
#include "script/IQEVIntfParams.h"
#include "script/snapshot.h"
#include "storage/CZFileUtils.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

namespace {

// Holds the shared engine and state, and the stack height that every test in this fixture must
// return to.
class ScriptHostTest : public testing::Test {
protected:
    void SetUp() override {
        // These checks read the host's tracing as well as its errors.
        engine::setLogPriority(engine::LogPriority::Debug);
        engine_ = CZLuaEngine::defaultEngine();
        state_ = engine_->getLuaState();
        // Whether __G__TRACKBACK__ exists decides where a Lua error is reported, so each test
        // starts without it and defines it if needed. Clearing reported makes global("reported")
        // read "(none)" until something sets it.
        run("__G__TRACKBACK__ = nil reported = nil");
        top_ = lua_gettop(state_);
    }
    void TearDown() override {
        // This also proves that the host removed the function and arguments pushed by the test,
        // since the tests do not pop them themselves.
        EXPECT_EQ(top_, lua_gettop(state_)) << "the stack is left as it was found";
        run("__G__TRACKBACK__ = nil");
    }

    // Runs set-up code that must succeed. The assertion returns from this helper only, so the
    // calling test goes on after a failure; the error message also stays on the stack, and
    // TearDown then reports the height too.
    void run(const char* code) {
        ASSERT_EQ(0, luaL_dostring(state_, code)) << lua_tostring(state_, -1);
    }
    void pushGlobal(const char* name) { lua_getglobal(state_, name); }
    // lua_isstring also accepts numbers, so a count of 1 reads as "1". Nil, tables and other
    // values read as "(none)".
    std::string global(const char* name) {
        lua_getglobal(state_, name);
        std::string value = lua_isstring(state_, -1) ? lua_tostring(state_, -1) : "(none)";
        lua_pop(state_, 1);
        return value;
    }

    CZLuaEngine* engine_ = nullptr;
    lua_State* state_ = nullptr;
    int top_ = 0;
};

// An object whose address can be pushed and compared; the tests use nothing else of it.
class Params : public IQEVIntfParams {};

TEST_F(ScriptHostTest, a_function_returning_an_object_of_the_type_gives_its_pointer) {
    Params params;
    run("function echo(x) return x end");
    pushGlobal("echo");
    // The function must be pushed first and its arguments after it; the count given to the call is
    // that of the arguments. The type name travels with the pointer and is what the result is
    // checked against.
    tolua_pushusertype(state_, &params, "IQEVIntfParams");
    EXPECT_EQ(&params, executeFunctionReturnUserType(state_, 1, "IQEVIntfParams"));
}

TEST_F(ScriptHostTest, other_results_and_non_functions_give_null) {
    struct Case {
        const char* function;
        const char* why;
    };
    // None of these raises an error: the calls succeed, but their result is not an object of the
    // requested type. The class table and the engine object show that being known to the binding
    // is not enough.
    const Case cases[] = {
        {"function f() return nil end", "nil"},
        {"function f() return 42 end", "a number"},
        {"function f() return CGameUtility end", "a class table"},
        {"function f() return CZLuaEngine:defaultEngine() end", "an object of another type"},
    };
    for (const Case& c : cases) {
        run(c.function);
        pushGlobal("f");
        EXPECT_EQ(nullptr, executeFunctionReturnUserType(state_, 0, "IQEVIntfParams")) << c.why;
    }
    // With one argument the function is expected at index -2, just below it. Here 5 lies there, so
    // the call is refused and the log names that index. Both numbers must still be taken off the
    // stack, or TearDown fails.
    lua_pushinteger(state_, 5);
    lua_pushinteger(state_, 6);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, executeFunctionReturnUserType(state_, 1, "IQEVIntfParams"));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("value at stack [-2] is not function"));
}

TEST_F(ScriptHostTest, an_error_is_logged_without_a_traceback_function) {
    // error without a level puts the source position before the message, so the log is searched
    // for the text and not compared whole.
    run("function fails() error('broken on purpose') end");
    pushGlobal("fails");
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, executeFunctionReturnUserType(state_, 0, "IQEVIntfParams"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("[LUA ERROR] ")) << log;
    EXPECT_NE(std::string::npos, log.find("broken on purpose")) << log;
}

TEST_F(ScriptHostTest, an_error_goes_to_the_traceback_function_when_there_is_one) {
    run("function __G__TRACKBACK__(message) reported = message end");
    // Level 0 adds no position, so the traceback function gets exactly "bad xy". The text also
    // shows that a and b arrived in the order in which they were pushed.
    run("function fails(a, b) error('bad ' .. a .. b, 0) end");
    pushGlobal("fails");
    lua_pushstring(state_, "x");
    lua_pushstring(state_, "y");
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, executeFunctionReturnUserType(state_, 2, "IQEVIntfParams"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ("bad xy", global("reported"));
    EXPECT_EQ(std::string::npos, log.find("[LUA ERROR]")) << "the traceback function reports it";
}

TEST_F(ScriptHostTest, a_successful_call_with_a_traceback_function_still_returns_the_object) {
    Params params;
    run("function __G__TRACKBACK__(message) reported = message end");
    // Returning the second argument shows that the presence of a traceback function does not shift
    // the arguments or the result on the stack.
    run("function pick(a, b) return b end");
    pushGlobal("pick");
    lua_pushinteger(state_, 1);
    tolua_pushusertype(state_, &params, "IQEVIntfParams");
    EXPECT_EQ(&params, executeFunctionReturnUserType(state_, 2, "IQEVIntfParams"));
    EXPECT_EQ("(none)", global("reported"));
}

TEST_F(ScriptHostTest, a_client_command_reaches_the_designer_function) {
    Params params;
    run("function designer_ExecClientCommand(command, p) lastCommand = command return p end");
    // The command and the object pass through the global Lua function, and the object it returns
    // comes back as the same pointer.
    EXPECT_EQ(&params, engine_->executeClientCommand("open", &params));
    EXPECT_EQ("open", global("lastCommand"));
    // The function is looked up by name at each call, so removing the global makes the next call
    // fail with a logged error and a null result.
    run("designer_ExecClientCommand = nil");
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, engine_->executeClientCommand("open", &params));
    EXPECT_NE(
        std::string::npos,
        testing::internal::GetCapturedStderr().find(
            "[LUA ERROR] name 'designer_ExecClientCommand' does not represent a Lua function"));
}

TEST_F(ScriptHostTest, every_handler_argument_gets_a_new_id) {
    run("handler = function() end");
    // The function stays at index -1 until the pop below, so both retainFunction calls see the
    // same one; the script run between them leaves nothing on the stack.
    lua_getglobal(state_, "handler");
    const int before = engine::ScriptHandlerTable::retainFunction(state_, -1);
    run("local files = CZFileUtils:shareFileUtils()\n"
        "files:recurseDirectory(handler, 'dir', '*')\n"
        "files:recurseDirectory(handler, 'dir', '*')");
    const int after = engine::ScriptHandlerTable::retainFunction(state_, -1);
    lua_pop(state_, 1);
    // If the first call gives n, the two directory calls take n + 1 and n + 2, and the last call
    // gives n + 3.
    EXPECT_EQ(before + 3, after) << "the same function passed twice took two ids";
    // Releases all four ids, including the two taken inside the script, whose values are known
    // only from the range.
    for (int id = before; id <= after; ++id)
        engine::ScriptHandlerTable::releaseFunction(state_, id);
}

// Native callers: the error is logged, nothing is raised, the stack is kept.
TEST_F(ScriptHostTest, dofile_from_native_code_logs_errors_and_returns_1) {
    FilePacker* archive = CZFileUtils::shareFileUtils()->getFilePacker();
    // The counter shows that the file ran exactly once. The three return values must neither
    // change the native result of 1 nor stay on the stack.
    const std::string good = "nativeRuns = (nativeRuns or 0) + 1 return 1, 2, 3";
    const std::string bad = "error('from the file', 0)";
    // This one fails while being compiled, bad.lua while running and missing.lua before either, so
    // the three ways to fail are each covered.
    const std::string broken = "local = 1";
    archive->AddFile("native/good.lua", reinterpret_cast<const unsigned char*>(good.data()),
                     good.size());
    archive->AddFile("native/bad.lua", reinterpret_cast<const unsigned char*>(bad.data()),
                     bad.size());
    archive->AddFile("native/broken.lua", reinterpret_cast<const unsigned char*>(broken.data()),
                     broken.size());

    EXPECT_EQ(1, engine_->dofile("native/good.lua"));
    EXPECT_EQ("1", global("nativeRuns"));

    testing::internal::CaptureStderr();
    EXPECT_EQ(1, engine_->dofile("native/missing.lua"));
    EXPECT_EQ(1, engine_->dofile("native/bad.lua"));
    EXPECT_EQ(1, engine_->dofile("native/broken.lua"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("dofile native/missing.lua\n"));
    EXPECT_NE(std::string::npos, log.find("can not get file data of native/missing.lua"));
    EXPECT_NE(std::string::npos, log.find("dofile4"));
    EXPECT_NE(
        std::string::npos,
        log.find("error loading module native/bad.lua from file native/bad.lua :\n\tfrom the file"))
        << log;
    // Only the prefix is compared, since the rest is the message of Lua's own parser.
    EXPECT_NE(std::string::npos,
              log.find("error loading module native/broken.lua from file native/broken.lua :\n\t"))
        << log;
}

TEST_F(ScriptHostTest, the_snapshot_module_opens_only_in_the_main_thread) {
    // The new thread is pushed on the main stack, which keeps it from being collected while it is
    // in use. It has a stack of its own, where the error message ends up, so that message is read
    // before the thread is popped.
    lua_State* thread = lua_newthread(state_);
    lua_pushcfunction(thread, luaopen_snapshot);
    ASSERT_NE(0, lua_pcall(thread, 0, 0, 0));
    EXPECT_STREQ("Must require in main thread", lua_tostring(thread, -1));
    lua_pop(state_, 1);
    lua_getfield(state_, LUA_REGISTRYINDEX, "mainthread");
    EXPECT_EQ(state_, lua_tothread(state_, -1)) << "the main thread was stored when it opened";
    lua_pop(state_, 1);
}

TEST(ScriptEngineManagerTest, holds_the_engine_it_is_given_without_owning_it) {
    CZScriptEngineManager* manager = CZScriptEngineManager::sharedManager();
    EXPECT_EQ(manager, CZScriptEngineManager::sharedManager());
    // Expects a manager that nobody has given an engine yet, so no earlier test in the same
    // process may leave one set.
    EXPECT_EQ(nullptr, manager->getScriptEngine());
    CZLuaEngine* engine = CZLuaEngine::defaultEngine();
    manager->setScriptEngine(engine);
    // Setting the same engine again must not disturb it.
    manager->setScriptEngine(engine);
    EXPECT_EQ(engine, manager->getScriptEngine());
    CZScriptEngineManager::purgeSharedManager();
    // After the purge, the next request gives a manager that holds no engine.
    EXPECT_EQ(nullptr, CZScriptEngineManager::sharedManager()->getScriptEngine());
    // The engine outlives the manager: it is still the one engine.
    EXPECT_EQ(engine, CZLuaEngine::defaultEngine());
    EXPECT_NE(nullptr, engine->getLuaState());
}

}  // namespace
