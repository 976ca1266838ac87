/*
 * Checks how the process-wide manager tracks the current ScriptEngine and how failed native
 * assertions travel through it. Engines are locals of each test and the manager is handed their
 * addresses, so an engine's destruction has to clear the entry. With an engine set, an assertion
 * inside a running script becomes a Lua error, while one outside takes the default report.
 */
#include "engine/script/ScriptEngineManager.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/Assert.h"
#include "engine/script/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

namespace engine {
namespace {

// Registered as a Lua function, so that the assertion fails while a script is on the call stack.
int assertFromNative(lua_State*) {
    QEV_ASSERT(false, "native check failed");
    return 0;
}

class ScriptEngineManagerTest : public ::testing::Test {
protected:
    // The manager outlives each test, and the first one expects to find no engine, so the entry is
    // cleared here.
    void TearDown() override { ScriptEngineManager::getInstance()->removeScriptEngine(); }
};

TEST_F(ScriptEngineManagerTest, HoldsTheCurrentEngine) {
    auto* manager = ScriptEngineManager::getInstance();
    EXPECT_EQ(nullptr, manager->getScriptEngine());
    ScriptEngine first;
    ScriptEngine second;
    manager->setScriptEngine(&first);
    EXPECT_EQ(&first, manager->getScriptEngine());
    manager->setScriptEngine(&second);
    EXPECT_EQ(&second, manager->getScriptEngine());
    manager->removeScriptEngine();
    EXPECT_EQ(nullptr, manager->getScriptEngine());
}

TEST_F(ScriptEngineManagerTest, DestroyedEngineIsNoLongerCurrent) {
    {
        // The inner block ends the engine's life before the check, without any call to
        // removeScriptEngine().
        ScriptEngine engine;
        ScriptEngineManager::getInstance()->setScriptEngine(&engine);
    }
    EXPECT_EQ(nullptr, ScriptEngineManager::getInstance()->getScriptEngine());
}

TEST_F(ScriptEngineManagerTest, AssertionsInsideScriptsGoToTheEngine) {
    ScriptEngine engine;
    ScriptEngineManager::getInstance()->setScriptEngine(&engine);
    lua_State* state = engine.getLuaStack()->getLuaState();
    lua_register(state, "nativeCheck", assertFromNative);

    ::testing::internal::CaptureStderr();
    // The native call is wrapped in a named function so that the name can be looked for in the
    // traceback.
    engine.executeString("function fromScript() nativeCheck() end fromScript()");
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("[LUA ERROR] Assert failed: native check failed")) << log;
    EXPECT_NE(std::string::npos, log.find("fromScript")) << "with the script traceback: " << log;

    // Outside a script the engine declines and the default report is made.
    ::testing::internal::CaptureStderr();
    // The engine is still the current one here; the difference is that no script is running.
    QEV_ASSERT(false, "outside");
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("Assert failed: outside")) << log;
    EXPECT_EQ(std::string::npos, log.find("[LUA ERROR]")) << log;
}

TEST_F(ScriptEngineManagerTest, EngineMakesItsStackOnceWithWorkingCalls) {
    ScriptEngine engine;
    LuaStack* stack = engine.getLuaStack();
    EXPECT_EQ(stack, engine.getLuaStack());
    // One chunk defines six() and returns 6 itself. The next call finds the function because both
    // run in the same Lua state.
    EXPECT_EQ(6, engine.executeString("function six() return 6 end return 2 * 3"));
    EXPECT_EQ(6, engine.executeGlobalFunction("six"));
}

}  // namespace
}  // namespace engine
