// Answers and paths delivered to script handlers through the current script
// engine, with a real script state.
#include <string>

#include "JniTest.h"
#include "TestJvm.h"
#include "app/MutualJava.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/ScriptHandlerTable.h"
#include "script/CZLuaEngine.h"
#include "storage/CZFileUtils.h"
#include "util/CGameUtility.h"
#include "util/CZScriptEngineManager.h"

using namespace testing_support;

namespace {

// Registers the script engine for the length of one test and gives the tests a Lua function whose
// calls can be read back from the table "seen".
class ScriptDeliveryTest : public JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        CZScriptEngineManager::sharedManager()->setScriptEngine(&scripts);
        // Running this again empties "seen" for every test. Each call of record appends its two
        // arguments joined by a slash, so (4, 9) is stored as "4/9".
        scripts.executeString(
            "seen = {}\n"
            "function record(a, b) seen[#seen + 1] = tostring(a) .. '/' .. tostring(b) end\n");
    }
    void TearDown() override {
        CZScriptEngineManager::sharedManager()->removeScriptEngine();
        JniTest::TearDown();
    }

    // Turns a global Lua function into a handler number. The stack is back at its old height
    // afterwards, and the number is what the native side passes on.
    int handlerFor(const char* global) {
        lua_State* state = scripts.getLuaStack()->getLuaState();
        lua_getglobal(state, global);
        int handler = engine::ScriptHandlerTable::retainFunction(state, -1);
        lua_pop(state, 1);
        return handler;
    }
    int seenCount() { return scripts.executeString("return #seen"); }
    std::string seen(int index) {
        lua_State* state = scripts.getLuaStack()->getLuaState();
        lua_getglobal(state, "seen");
        lua_rawgeti(state, -1, index);
        std::string text = lua_isstring(state, -1) ? lua_tostring(state, -1) : "<none>";
        lua_pop(state, 2);
        return text;
    }

    // The game's one script engine, as the app registers it.
    CZLuaEngine& scripts = *CZLuaEngine::defaultEngine();
};

int g_seenWhenNativeRan = -1;

// Reads how many answers the script had when the native call-back ran.
void nativeFirst(CGameUtility::MessageResult, void*) {
    g_seenWhenNativeRan =
        engine::ScriptEngineManager::getInstance()->getScriptEngine()->executeString(
            "return #seen");
}

}  // namespace

TEST_F(ScriptDeliveryTest, AScriptOnlyBoxHandsResultAndTagToTheHandler) {
    // Tag 9 must come back with each press. For this box the second button gives 4 and the first
    // gives 3, in the order pressed.
    CGameUtility::MessageBox("text", "title", CGameUtility::mbbtnYesNo, 9, handlerFor("record"));
    pressSecondButton();
    pressFirstButton();
    ASSERT_EQ(seenCount(), 2);
    EXPECT_EQ(seen(1), "4/9");
    EXPECT_EQ(seen(2), "3/9");
}

TEST_F(ScriptDeliveryTest, TheNativeCallBackRunsBeforeTheScriptHandler) {
    MutualJava::shareMutualJava()->setMessageBoxParams(CGameUtility::mbbtnRetryCanel, nullptr,
                                                       &nativeFirst, 5, handlerFor("record"));
    // Starts at -1, so a native call-back that never ran cannot pass for one that saw 0 entries.
    // Seeing 0 here and 1 afterwards proves the order.
    g_seenWhenNativeRan = -1;
    pressFirstButton();
    EXPECT_EQ(g_seenWhenNativeRan, 0);
    ASSERT_EQ(seenCount(), 1);
    EXPECT_EQ(seen(1), "2/5");
}

TEST_F(ScriptDeliveryTest, HandlerZeroReachesNoScript) {
    CGameUtility::MessageBox("text", "title", CGameUtility::mbbtnOK, 3, 0);
    pressFirstButton();
    EXPECT_EQ(seenCount(), 0);
}

TEST_F(ScriptDeliveryTest, TheDirectoryWalkSiteCallsOnlyAPositiveHandler) {
    // The path and the flag become the handler's two arguments, so "img/ui" and true are recorded
    // as "img/ui/true". The handlers 0 and -2 must add nothing.
    recurseDirSite(handlerFor("record")).onFindPath("img/ui", true);
    recurseDirSite(0).onFindPath("zero", false);
    recurseDirSite(-2).onFindPath("negative", false);
    ASSERT_EQ(seenCount(), 1);
    EXPECT_EQ(seen(1), "img/ui/true");
}
