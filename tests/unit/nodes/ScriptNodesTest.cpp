// The small nodes that call scripts, against the real script engine of the
// game library (LuaJIT with the engine bindings and the game API).
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/base/AutoreleasePool.h"
#include "engine/nodes/EditBox.h"
#include "engine/nodes/Node.h"
#include "engine/script/ScriptHandlerTable.h"
#include "nodes/CYEditBox.h"
#include "nodes/CZCallFuncNO.h"
#include "script/CZLuaEngine.h"
#include "util/CZScriptEngineManager.h"

namespace {

// The tests run in the one Lua state of the default engine, and the fixture does not reset its
// globals. A global set by one test can still be there in the next, which is why the chunks assign
// edits = 0 before they return their function.
class ScriptNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CZScriptEngineManager::sharedManager()->setScriptEngine(CZLuaEngine::defaultEngine());
        state_ = CZLuaEngine::defaultEngine()->getLuaState();
    }
    // Draining the pool drops the autoreleased boxes, nodes and actions of one test before the
    // next test starts.
    void TearDown() override { engine::AutoreleasePool::current()->clear(); }

    // Runs the chunk, which leaves one function on the stack, and hands out its id.
    int handlerFor(const char* chunk) {
        EXPECT_EQ(luaL_dostring(state_, chunk), 0) << lua_tostring(state_, -1);
        // Index -1 is the function the chunk has just returned. The id has to be taken before the
        // stack is cleared on the next line, because the function is reachable only through the
        // stack until then.
        int id = engine::ScriptHandlerTable::retainFunction(state_, -1);
        lua_settop(state_, 0);
        return id;
    }

    double number(const char* global) {
        lua_getglobal(state_, global);
        // A global that is missing or is not a number reads as -1, so a test that expects 0 also
        // proves that the chunk really set the global.
        double value = lua_isnumber(state_, -1) ? lua_tonumber(state_, -1) : -1;
        lua_pop(state_, 1);
        return value;
    }

    bool isTrue(const char* global) {
        lua_getglobal(state_, global);
        // Lua counts only nil and false as false, so a global that was not set reads as false
        // here, while the number 0 would read as true.
        bool value = lua_toboolean(state_, -1);
        lua_pop(state_, 1);
        return value;
    }

    lua_State* state_ = nullptr;
};

// The native end-of-editing target; it notes whether the script ran before it.
class EditEndTarget : public engine::Ref {
public:
    explicit EditEndTarget(lua_State* state) : state_(state) {}
    void onEditEnd() {
        ++calls;
        lua_getglobal(state_, "edits");
        // calls has already been raised for this run, so on the first return it is 1. The script
        // must have brought edits from 0 to 1 by then; had the native target run first, edits
        // would still be 0 and the flag would be false.
        scriptRanFirst = lua_tonumber(state_, -1) == calls;
        lua_pop(state_, 1);
    }
    int calls = 0;
    bool scriptRanFirst = false;

private:
    lua_State* state_;
};

TEST_F(ScriptNodesTest, ReturnCallsTheScriptThenTheNativeTarget) {
    engine::EditBox* box = engine::EditBox::create(engine::Size(200, 40));
    ASSERT_NE(box, nullptr);
    CYEditBox* delegate = CYEditBox::create();
    delegate->setCCEditBox(box);
    EXPECT_EQ(delegate->getCCEditBox(), box);
    // setDelegate takes no box, so it works on the one handed over by setCCEditBox and has to come
    // after it.
    delegate->setDelegate();
    EXPECT_EQ(box->getDelegate(), delegate);

    // The script handler and the native target are set through two overloads and kept side by
    // side: the second call does not replace the first, since one return key runs both.
    delegate->setEditEndCallback(handlerFor("edits = 0; return function() edits = edits + 1 end"));
    auto* target = new EditEndTarget(state_);
    delegate->setEditEndCallback(target, static_cast<SEL_EditEnd>(&EditEndTarget::onEditEnd));
    // One reference comes from new and belongs to the test, the other is held by the delegate.
    EXPECT_EQ(target->getReferenceCount(), 2u) << "the target is retained";

    box->openKeyboard();
    box->insertText("hello");
    EXPECT_EQ(number("edits"), 0) << "typing is not the end of editing";
    box->pressReturn();
    EXPECT_EQ(number("edits"), 1);
    EXPECT_EQ(target->calls, 1);
    EXPECT_TRUE(target->scriptRanFirst);

    // Null arguments clear the native target, which takes its count from 2 back to 1. The
    // remaining reference is the test's own, released on the last line.
    delegate->setEditEndCallback(nullptr, nullptr);
    EXPECT_EQ(target->getReferenceCount(), 1u) << "a replaced target is released";
    target->release();
}

TEST_F(ScriptNodesTest, ReturnWithNothingSetDoesNothing) {
    engine::EditBox* box = engine::EditBox::create(engine::Size(200, 40));
    CYEditBox* delegate = CYEditBox::create();
    delegate->setCCEditBox(box);
    delegate->setDelegate();
    // The returned id is dropped on purpose. The chunk is run only to define edits as 0, because
    // number would give -1 for a global that does not exist.
    handlerFor("edits = 0; return function() edits = edits + 1 end");
    box->openKeyboard();
    box->pressReturn();
    EXPECT_EQ(number("edits"), 0);
}

// Guards against the delegate's destructor reading an edit box that had already
// gone: the box must live as long as the delegate that serves it.
TEST_F(ScriptNodesTest, TheEditBoxLivesAsLongAsItsDelegate) {
    // A first box fills the caches every box shares, so counts below are its own.
    engine::EditBox::create(engine::Size(200, 40));
    // The warm-up box goes before the baseline is taken, so only the lasting shared objects are
    // counted in it.
    engine::AutoreleasePool::current()->clear();
    const long before = engine::Ref::liveObjectCount();
    CYEditBox* delegate = CYEditBox::create();
    // The test retains the delegate but not the box. When the pool is cleared below, the box can
    // survive only through a reference held by the delegate.
    delegate->retain();
    delegate->setCCEditBox(engine::EditBox::create(engine::Size(200, 40)));
    delegate->setDelegate();
    engine::AutoreleasePool::current()->clear();
    // The delegate alone accounts for before + 1, so a higher count means that the box is alive as
    // well.
    EXPECT_GT(engine::Ref::liveObjectCount(), before + 1) << "the box outlived its pool";
    EXPECT_EQ(delegate->getCCEditBox()->getDelegate(), delegate);

    engine::EditBox* other = engine::EditBox::create(engine::Size(10, 10));
    engine::EditBox* first = delegate->getCCEditBox();
    // Replacing the box makes the delegate give up its reference, so the test needs its own to be
    // able to ask the old box for its delegate afterwards.
    first->retain();
    delegate->setCCEditBox(other);
    EXPECT_EQ(first->getDelegate(), nullptr) << "a replaced box forgets the delegate";
    first->release();
    delegate->release();
    engine::AutoreleasePool::current()->clear();
    EXPECT_EQ(engine::Ref::liveObjectCount(), before) << "box and delegate both gone";
}

// Guards against a script-made component dying at the end of the frame that made
// it: create hands the script the one reference, so it lives until the script
// gives it up.
TEST_F(ScriptNodesTest, AComponentAScriptMakesIsItsOwnUntilItReleasesIt) {
    engine::Node::create();  // the first node brings the director's lasting objects
    engine::AutoreleasePool::current()->clear();
    const long before = engine::Ref::liveObjectCount();
    // kept is a global table because a local would end with this chunk, and the next two chunks
    // use the same objects. The node is retained by hand since its create autoreleases it, while
    // the component needs no retain.
    ASSERT_EQ(luaL_dostring(state_,
                            "kept = { component = CZExtentInfoComponent:create() }; "
                            "kept.node = Node:create(); kept.node:retain(); "
                            "firstCount = kept.component:getReferenceCount()"),
              0)
        << lua_tostring(state_, -1);
    EXPECT_EQ(number("firstCount"), 1) << "not autoreleased";
    engine::AutoreleasePool::current()->clear();  // the frame ends

    ASSERT_EQ(luaL_dostring(state_,
                            "local c = kept.component; "
                            "c:getDictionary():setObject(Dictionary:create(), 'k'); "
                            "added = kept.node:addComponent(c); "
                            "found = kept.node:getComponent('ExtentInfo') == c; "
                            "heldCount = c:getReferenceCount()"),
              0)
        << lua_tostring(state_, -1);
    EXPECT_TRUE(isTrue("added"));
    EXPECT_TRUE(isTrue("found"));
    EXPECT_EQ(number("heldCount"), 2) << "the script's reference and the node's";

    // This collection runs while kept still refers to both objects, so the release calls below
    // also show that it did not take them away.
    lua_gc(state_, LUA_GCCOLLECT, 0);
    // The component drops from 2 references to 1, the node's. Releasing the node then takes its
    // last reference, since the pool's went at the end of the frame, and the component and its
    // dictionary go with it.
    ASSERT_EQ(luaL_dostring(state_, "kept.component:release(); kept.node:release(); kept = nil"), 0)
        << lua_tostring(state_, -1);
    engine::AutoreleasePool::current()->clear();
    lua_gc(state_, LUA_GCCOLLECT, 0);
    EXPECT_EQ(engine::Ref::liveObjectCount(), before) << "node, component and dictionary freed";
}

TEST_F(ScriptNodesTest, CallFuncGivesTheScriptItsNodeAndItsObject) {
    // The handler reports through globals, as the test cannot see its arguments directly.
    // seenObject becomes -1 when no object is passed, which keeps it a number in both cases.
    const int handler = handlerFor(
        "return function(node, object) seenNode = node:getTag(); "
        "seenObject = object and object:getTag() or -1; objectWasNil = object == nil end");
    engine::Node* node = engine::Node::create();
    node->setTag(42);
    engine::Node* extra = engine::Node::create();
    extra->setTag(7);

    CZCallFuncNO* action = CZCallFuncNO::create(handler, extra);
    action->startWithTarget(node);
    // The action is driven by hand with its final time of 1, so no action manager or running scene
    // is needed.
    action->update(1);
    EXPECT_EQ(number("seenNode"), 42);
    EXPECT_EQ(number("seenObject"), 7);

    CZCallFuncNO* copy = action->copy();
    copy->startWithTarget(node);
    copy->update(1);
    EXPECT_EQ(number("seenObject"), 7) << "a copy carries the same object";

    CZCallFuncNO* bare = CZCallFuncNO::create(
        handlerFor("return function(node, object) objectWasNil = object == nil end"), nullptr);
    bare->startWithTarget(node);
    bare->update(1);
    EXPECT_TRUE(isTrue("objectWasNil")) << "a missing object arrives as nil";
}

// The script API rows of the small classes, as a game script uses them.
TEST_F(ScriptNodesTest, ScriptsReachTheSmallClassesThroughTheGameApi) {
    // A failed assert raises an error, which ends the chunk and leaves the message on the stack,
    // where the check below prints it. The steps therefore run in order up to the first failure.
    // The component is released by the script because its create hands over a reference.
    const char* chunk = R"(
        local r = CZRectangleNode:create(Color4B(1, 2, 3, 4), 30, 12)
        assert(tolua.type(r) == "CZRectangleNode", "rectangle type " .. tolua.type(r))
        assert(r:getContentSize().width == 30, "rectangle width")
        r:setColor(Color3B(5, 6, 7))
        r:setOpacity(9)
        assert(CZRectangleNode:create() and CZRectangleNode:create(Color4B(0, 0, 0, 0)), "creators")

        local touch = CZTouch:create()
        touch:setTouchInfo(3, 10, 20)
        assert(touch:getId() == 3, "touch id")

        local component = CZExtentInfoComponent:create()
        assert(component:getDictionary(), "component dictionary")
        component:release()

        local layer = Layer:create()
        local events = {}
        layer:registerScriptTouchHandler(function(event, x, y)
            events[#events + 1] = event
            return event == "began"
        end)
        assert(LayerTouchDispatcher:ccTouchBegan(layer, touch) == true, "the layer claims")
        LayerTouchDispatcher:ccTouchMoved(layer, touch)
        LayerTouchDispatcher:ccTouchEnded(layer, touch)
        LayerTouchDispatcher:ccTouchCancelled(layer, touch)
        assert(table.concat(events, " ") == "began moved ended cancelled", table.concat(events, " "))

        local action = CZCallFuncNO:create(function() end, layer)
        assert(tolua.type(action) == "CZCallFuncNO", "action type")
        local delegate = CYEditBox:create()
        assert(delegate:getCCEditBox() == nil, "no edit box yet")
        local field = EditBox:create(Size(200, 40))
        delegate:setCCEditBox(field)
        local ended = 0
        delegate:setEditEndCallback(function() ended = ended + 1 end)
        -- The engine's own setter takes the delegate side of the object.
        assert(tolua.type(delegate.__CCEditBoxDelegate__) == "EditBoxDelegate", "delegate view")
        field:setDelegate(delegate.__CCEditBoxDelegate__)
        field:openKeyboard()
        field:pressReturn()
        assert(ended == 1, "the script heard the end of editing")
    )";
    EXPECT_EQ(luaL_dostring(state_, chunk), 0) << lua_tostring(state_, -1);
    lua_settop(state_, 0);
}

}  // namespace
