// Each call-back hands its handler the native arguments in the documented order
// and answers the documented constant.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/script/LuaStack.h"
#include "engine/script/ScriptHandlerTable.h"
#include "script/CZLuaEngine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// The handler records its arguments as "type:value" words.
const char* const recorder = R"(
    return function(...)
        local words = {}
        for i = 1, select('#', ...) do
            local v = select(i, ...)
            words[#words + 1] = type(v) .. ':' .. tostring(v)
        end
        received = table.concat(words, ' ')
        calls = (calls or 0) + 1
    end
)";

// One row of the table below. call drives a single engine method with the handler id, received is
// the exact text the recorder must leave in its global, and result is the integer the engine
// method must return.
struct Delivery {
    const char* name;
    std::function<int(CZLuaEngine*, int)> call;
    const char* received;
    int result;
};

// Keeps test names readable in CTest.
void PrintTo(const Delivery& delivery, std::ostream* out) {
    *out << delivery.name;
}

// Each test retains its own recorder closure in the Lua state of the shared default engine. SetUp
// turns the closure into an id, the test passes that id to an engine method, and TearDown gives it
// back.
class ScriptCallbackTest : public testing::TestWithParam<Delivery> {
protected:
    void SetUp() override {
        engine_ = CZLuaEngine::defaultEngine();
        state_ = engine_->getLuaState();
        // Running the chunk only returns the inner function, which stays on top of the stack at
        // index -1. Retaining it yields the id, and the pop after that restores the stack, so no
        // handler is left lying there.
        ASSERT_EQ(0, luaL_dostring(state_, recorder));
        handler_ = engine::ScriptHandlerTable::retainFunction(state_, -1);
        lua_pop(state_, 1);
        // A fatal failure here skips the test body, but TearDown still runs with whatever handler_
        // holds.
        ASSERT_GT(handler_, 0);
        // The globals outlive a test because the state is shared. With calls set back to 0, one
        // delivery reads as "1", and received reads as "(nil)" if the handler never ran.
        luaL_dostring(state_, "received = nil calls = 0");
    }
    void TearDown() override { engine::ScriptHandlerTable::releaseFunction(state_, handler_); }

    // Reads a global as text. lua_tostring turns a number into a string on the stack, so calls = 1
    // comes back as "1". It gives null for tables and booleans, so use this only for nil, strings
    // and numbers. The text is copied before the pop, because Lua may collect the string
    // afterwards.
    std::string global(const char* name) {
        lua_getglobal(state_, name);
        std::string value = lua_isnil(state_, -1) ? "(nil)" : lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return value;
    }

    CZLuaEngine* engine_ = nullptr;
    lua_State* state_ = nullptr;
    int handler_ = 0;
};

// Checks the return value, that the handler ran exactly once, and the recorded words. The stack
// height is taken before the call, so both leftover results and values popped too often show up at
// the end.
TEST_P(ScriptCallbackTest, delivers_its_arguments_in_order) {
    const Delivery& delivery = GetParam();
    const int top = lua_gettop(state_);
    EXPECT_EQ(delivery.result, delivery.call(engine_, handler_));
    EXPECT_EQ("1", global("calls"));
    EXPECT_EQ(delivery.received, global("received"));
    EXPECT_EQ(top, lua_gettop(state_)) << "the call-back leaves the stack as it found it";
}

using E = CZLuaEngine;
// An empty received text together with one call means that the handler got no arguments, as for
// EditBoxEnd. A nil still counts as an argument, since the recorder walks select('#', ...), so it
// appears as "nil:nil" in its place. The result is 1 for HttpGetFile, EditBoxEnd and
// LoginFinish360, and 0 for the other rows.
const Delivery deliveries[] = {
    {"HttpSucceeded",
     [](E* e, int h) { return e->executeHttpNetWorkEvent(h, true, 200, "", "body", 7); },
     "boolean:true number:7 string:body number:200 string:", 0},
    {"HttpFailed",
     [](E* e, int h) {
         // On failure the body is not handed over: "ignored" becomes nil in the third place, while
         // the tag 3, the code 404 and the error text keep their positions.
         return e->executeHttpNetWorkEvent(h, false, 404, "Not Found", "ignored", 3);
     },
     "boolean:false number:3 nil:nil number:404 string:Not Found", 0},
    {"HttpGetFile",
     [](E* e, int h) { return e->executeHttpGetFileEvent(h, "receiving", 0, 100, 40); },
     "string:receiving number:0 number:100 number:40", 1},
    {"Upgrade", [](E* e, int h) { return e->executeUpgradeEvent(h, "a", 5, "b"); },
     "string:a number:5 string:b", 0},
    {"EditBoxEnd", [](E* e, int h) { return e->executeEditBoxEndEvent(h); }, "", 1},
    {"Authorize", [](E* e, int h) { return e->executeOnAuthorizeResponse(h, "a", 2, "b", "c"); },
     "string:a number:2 string:b string:c", 0},
    {"Logout", [](E* e, int h) { return e->executeOnLogoutResponse(h, true, 4, "t"); },
     "boolean:true number:4 string:t", 0},
    {"Sdk91",
     [](E* e, int h) { return e->execute91SDKResponse(h, "login", false, "x", nullptr, "z"); },
     "string:login boolean:false string:x nil:nil string:z", 0},
    {"Pay91", [](E* e, int h) { return e->execute91PayCostResponse(h, 9, "p", "q"); },
     "number:9 string:p string:q", 0},
    {"InAppPurchase", [](E* e, int h) { return e->executeInAppPurchaseResponse(h, true, "id"); },
     "boolean:true string:id", 0},
    {"MessageBox", [](E* e, int h) { return e->executeOnMessageBoxResult(h, 3, 12); },
     "number:3 number:12", 0},
    {"RecursePath", [](E* e, int h) { return e->executeRecursePath(h, "/a/b", true); },
     "string:/a/b boolean:true", 0},
    {"Sdk360Cancelled", [](E* e, int h) { return e->execute360SDKResponse(h, nullptr); }, "nil:nil",
     0},
    {"Pay360", [](E* e, int h) { return e->execute360PayCostResponse(h, 1, "a", "b"); },
     "number:1 string:a string:b", 0},
    {"LoginFinish360", [](E* e, int h) { return e->execute360SDKLoginFinishResponse(h); }, "", 1},
    {"LoginXY", [](E* e, int h) { return e->executeXYSDKLoginResponse(h, true, "u", "v", "w"); },
     "boolean:true string:u string:v string:w", 0},
    {"PayXY", [](E* e, int h) { return e->executeXYSDKPayResponse(h, -2, "a", "b"); },
     "number:-2 string:a string:b", 0},
    {"LoginDK", [](E* e, int h) { return e->executeDKSDKLoginResponse(h, false, "u", "v", "w"); },
     "boolean:false string:u string:v string:w", 0},
    {"PayDK", [](E* e, int h) { return e->executeDKSDKPayResponse(h, true, "order"); },
     "boolean:true string:order", 0},
    {"LoginYYH", [](E* e, int h) { return e->executeYYHSDKLoginResponse(h, true, "1", "2", "3"); },
     "boolean:true string:1 string:2 string:3", 0},
    {"PayYYH", [](E* e, int h) { return e->executeYYHSDKPayResponse(h, false, "o"); },
     "boolean:false string:o", 0},
    {"LoginXiaoMi",
     [](E* e, int h) { return e->executeXiaoMiSDKLoginResponse(h, true, "a", "b", "c"); },
     "boolean:true string:a string:b string:c", 0},
    {"PayXiaoMi", [](E* e, int h) { return e->executeXiaoMiSDKPayResponse(h, true, "m"); },
     "boolean:true string:m", 0},
    {"LoginUC", [](E* e, int h) { return e->executeUCSDKLoginResponse(h, 6, "s"); },
     "number:6 string:s", 0},
    {"PayUC", [](E* e, int h) { return e->executeUCSDKPayResponse(h, 7, "s"); },
     "number:7 string:s", 0},
    {"LoginWD", [](E* e, int h) { return e->executeWDSDKLoginResponse(h, 8, "a", "b", "c"); },
     "number:8 string:a string:b string:c", 0},
    {"PayWD", [](E* e, int h) { return e->executeWDSDKPayResponse(h, 9, "s"); },
     "number:9 string:s", 0},
    {"LoginDJ", [](E* e, int h) { return e->executeDJSDKLoginResponse(h, 10, "a", "b", "c"); },
     "number:10 string:a string:b string:c", 0},
    {"PayDJ", [](E* e, int h) { return e->executeDJSDKPayResponse(h, 11, "s"); },
     "number:11 string:s", 0},
};

INSTANTIATE_TEST_SUITE_P(AllCallBacks, ScriptCallbackTest, testing::ValuesIn(deliveries),
                         [](const testing::TestParamInfo<Delivery>& info) {
                             // The row's name becomes the end of the test's name, so it has to be
                             // unique in the table and made of characters googletest accepts
                             // there, which rules out spaces.
                             return std::string(info.param.name);
                         });

// This is a TEST_F on a parameterised fixture, so no row is set and GetParam must not be called
// here. The null body goes with success = false, the case in which the handler receives nil for
// it.
TEST_F(ScriptCallbackTest, a_failed_http_request_logs_its_code_and_error) {
    testing::internal::CaptureStderr();
    engine_->executeHttpNetWorkEvent(handler_, false, 500, "Server Error", nullptr, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("response failed code 500, error msg: Server Error"))
        << log;
}

}  // namespace
