// The engine core's calls into script functions, through a real script state.
#include <string>

#include "EngineTest.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/base/String.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/Layer.h"
#include "engine/notification/NotificationCenter.h"
#include "engine/platform/GLView.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/ScriptHandlerTable.h"

extern "C" {
#include <lauxlib.h>
}

using namespace engine;

namespace {

// Fixture that installs a new script engine in the ScriptEngineManager for each test. Tests write
// their handlers as Lua chunks, pass the ids to engine objects, let the engine call them, and then
// read back Lua globals in which the handlers noted what they received.
class ScriptCallsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        script = new ScriptEngine();
        ScriptEngineManager::getInstance()->setScriptEngine(script);
        state = script->getLuaStack()->getLuaState();
    }
    // The base tear-down runs while the script engine is still installed, so objects destroyed
    // there can still let go of their handlers. The manager must drop its pointer before the
    // engine is deleted.
    void TearDown() override {
        EngineTest::TearDown();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        delete script;
    }

    // Runs the chunk, which must leave a function in the global `f`, and answers its id.
    int handlerFrom(const std::string& chunk) {
        run(chunk);
        lua_getglobal(state, "f");
        // The table keeps the function under its id, so a later chunk may overwrite `f` without
        // changing this handler. The pop then takes the global off the stack again.
        int id = ScriptHandlerTable::retainFunction(state, -1);
        lua_pop(state, 1);
        return id;
    }
    void run(const std::string& chunk) {
        // ASSERT_EQ returns from the enclosing function, which is why this one is void. On failure
        // luaL_dostring leaves its message on top of the stack.
        ASSERT_EQ(luaL_dostring(state, chunk.c_str()), 0) << lua_tostring(state, -1);
    }
    // The chunk's integer result.
    int ask(const std::string& chunk) { return script->executeString(chunk.c_str()); }
    // Goes through tostring, so numbers and booleans can be read as well as strings. The
    // characters are copied before the pop, since Lua may collect the string once it is off the
    // stack.
    std::string text(const std::string& expression) {
        run("result = tostring(" + expression + ")");
        lua_getglobal(state, "result");
        std::string out = lua_tostring(state, -1);
        lua_pop(state, 1);
        return out;
    }
    // lua_setglobal pops the pushed object, so the stack ends as it began. Handlers compare their
    // argument with this global to check that they got the same object.
    void exposeAs(const char* name, Ref* object, const char* type) {
        script->getLuaStack()->pushObject(object, type);
        lua_setglobal(state, name);
    }

    ScriptEngine* script = nullptr;
    lua_State* state = nullptr;
};

TEST_F(ScriptCallsTest, AScriptTimerGetsTheElapsedTimeUntilItIsRemoved) {
    int handler = handlerFrom(
        "total = 0; calls = 0; f = function(dt) total = total + dt; calls = calls + 1 end");
    Scheduler* scheduler = director()->getScheduler();
    unsigned int entry = scheduler->scheduleScriptFunc(handler, 0.5f, false);
    // Four steps of 0.25 s make 1 s, so a 0.5 s timer fires twice with 0.5 each time, and total is
    // 1. These fractions are exact in binary, so the comparison needs no tolerance.
    for (int i = 0; i < 4; ++i) scheduler->update(0.25f);
    EXPECT_EQ(ask("return calls"), 2);
    EXPECT_EQ(ask("return total * 100"), 100);
    scheduler->unscheduleScriptEntry(entry);
    // A whole second would be enough for another call if the entry were still scheduled.
    scheduler->update(1);
    EXPECT_EQ(ask("return calls"), 2);
}

TEST_F(ScriptCallsTest, ScriptCallFunctionsRunWithTheirNodeInOrder) {
    Scene* scene = startScene();
    Node* node = Node::create();
    scene->addChild(node);
    exposeAs("expected", node, "Node");
    int plain = handlerFrom(
        "log = {}; f = function(...) table.insert(log, 'plain:' .. select('#', ...)) end");
    // Redefines `f` but appends to the same `log`, so one table shows the order of both handlers.
    int withNode =
        handlerFrom("f = function(n) table.insert(log, n == expected and 'node' or 'other') end");
    node->runAction(Sequence::create(
        std::vector<FiniteTimeAction*>{CallFunc::createWithScriptHandler(plain),
                                       DelayTime::create(0.25f), CallFuncN::create(withNode)}));
    frames(2);
    // "plain:0" means that CallFunc passed no argument at all, not even nil, which select would
    // count as 1.
    EXPECT_EQ(text("table.concat(log, ',')"), "plain:0,node");
}

TEST_F(ScriptCallsTest, CopiesShareAHandlerThatGoesWithTheLastOfThem) {
    int handler = handlerFrom("f = function() end");
    {
        AutoreleasePool pool;
        CallFuncN* action = CallFuncN::create(handler);
        Action* copy = action->copy();
        EXPECT_EQ(static_cast<CallFuncN*>(copy)->getScriptHandler(), handler);
        // The retain must come before the pool is cleared: it keeps the copy alive while the
        // original action goes.
        copy->retain();
        pool.clear();
        EXPECT_TRUE(ScriptHandlerTable::pushFunction(state, handler)) << "the copy still holds it";
        // A value is popped after a failed push too, as below, so pushFunction leaves one entry on
        // the stack in either case.
        lua_pop(state, 1);
        copy->release();
    }
    EXPECT_FALSE(ScriptHandlerTable::pushFunction(state, handler));
    lua_pop(state, 1);
}

TEST_F(ScriptCallsTest, ANodeScriptHandlerHearsItsLifeAndIsReleasedWithTheNode) {
    Scene* scene = startScene();
    int handler = handlerFrom("events = {}; f = function(e) table.insert(events, e) end");
    {
        // The inner pool ends with this block and, after removeChild, drops the last reference to
        // the node. The handler is therefore gone by the check below, while the events stay in
        // their Lua global.
        AutoreleasePool pool;
        Node* node = Node::create();
        node->registerScriptHandler(handler);
        scene->addChild(node);
        scene->removeChild(node);
    }
    EXPECT_EQ(text("table.concat(events, ',')"),
              "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup");
    EXPECT_FALSE(ScriptHandlerTable::pushFunction(state, handler));
    lua_pop(state, 1);
}

TEST_F(ScriptCallsTest, ALayerScriptTouchHandlerClaimsOneTouchOrGetsAllAsATable) {
    GLView* view = GLView::create();
    view->setFrameSize(640, 960);
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
    director()->setOpenGLView(view);
    Scene* scene = startScene();
    Layer* one = Layer::create();
    Layer* all = Layer::create();
    // Claims touches with x below 100, one by one, at priority -1 and swallowing them. The other
    // layer then sees just the touches that this one refused.
    one->registerScriptTouchHandler(handlerFrom("seen = {}; f = function(e, x, y) "
                                                "table.insert(seen, e .. ' ' .. x .. ',' .. y); "
                                                "return x < 100 end"),
                                    false, -1, true);
    all->registerScriptTouchHandler(handlerFrom("f = function(e, t) table.insert(seen, "
                                                "'all ' .. e .. ' ' .. table.concat(t, ',')) end"),
                                    true);
    one->setTouchEnabled(true);
    all->setTouchEnabled(true);
    scene->addChild(one);
    scene->addChild(all);
    TouchDispatcher* touches = director()->getTouchDispatcher();
    int ids[] = {7, 8};
    // Frame and design size are equal, so only y changes, from top-down to bottom-up: 960 - 950 =
    // 10 and 960 - 460 = 500. Touch 7 at x 10 is claimed and touch 8 at x 300 is left over.
    float xs[] = {10, 300}, ys[] = {950, 460};
    touches->handleTouchesBegin(2, ids, xs, ys);
    touches->handleTouchesEnd(2, ids, xs, ys);
    // The table for all touches is flat, with x, y and id for each touch. The refused touch 8
    // brings no "ended" to the first handler.
    EXPECT_EQ(
        text("table.concat(seen, ' | ')"),
        "began 10,10 | began 300,500 | all began 300,500,8 | ended 10,10 | all ended 300,500,8");
}

TEST_F(ScriptCallsTest, AScriptObserverGetsTheNameAndTheObject) {
    Node* target = Node::create();
    String* payload = String::create("payload");
    exposeAs("payload", payload, "String");
    NotificationCenter* center = NotificationCenter::getInstance();
    center->registerScriptObserver(target,
                                   handlerFrom("got = {}; f = function(name, o) table.insert(got, "
                                               "name .. ':' .. tostring(o == payload)) end"),
                                   "event_come_to_foreground");
    center->postNotification("event_come_to_foreground", payload);
    // Without an object the handler gets a value that differs from the payload, hence "false". The
    // third post follows the removal and adds no entry.
    center->postNotification("event_come_to_foreground");
    center->removeAllObservers(target);
    center->postNotification("event_come_to_foreground");
    EXPECT_EQ(text("table.concat(got, ',')"),
              "event_come_to_foreground:true,event_come_to_foreground:false");
}

}  // namespace
