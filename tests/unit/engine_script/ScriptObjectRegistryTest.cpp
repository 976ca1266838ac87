/*
 * Pushes reference-counted C++ objects into Lua and checks which script value stands for them over
 * their lifetime. A live object keeps one value, whose type may become more derived, and that
 * value loses its pointer and its script fields when the object dies. The value holds no
 * reference, so tests release what they make. The fixture registers a small class hierarchy in a
 * new Lua state first, since type checks depend on it. The last test covers the conversion of
 * function arguments into handler ids.
 */
#include "engine/script/ScriptObjectRegistry.h"

#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ToluaSupport.h"

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

namespace engine {
namespace {

class Thing : public Ref {
public:
    // The object starts with a reference count of 1 that belongs to the caller, so each test has
    // to end with a release().
    static Thing* make() { return new Thing(); }
};

// Two bound classes, Base and Derived : Base, as the generated bindings make them.
void registerClasses(lua_State* state) {
    tolua_usertype(state, "Base");
    tolua_usertype(state, "Derived");
    tolua_module(state, nullptr, 0);
    tolua_beginmodule(state, nullptr);
    // The type names are registered above before classes are linked by name. An empty base name
    // means no parent, and the null last argument means there is no collector function, so Lua's
    // garbage collection does not delete the object.
    tolua_cclass(state, "Base", "Base", "", nullptr);
    tolua_cclass(state, "Derived", "Derived", "Base", nullptr);
    tolua_endmodule(state);
}

class ScriptObjectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { registerClasses(state()); }
    lua_State* state() { return stack.getLuaState(); }

    void run(const char* code) {
        ASSERT_EQ(0, luaL_dostring(state(), code)) << lua_tostring(state(), -1);
    }

    bool isType(int index, const char* type) {
        tolua_Error error;
        // Turns a position counted from the top into one counted from the bottom: with three
        // values, -1 becomes 3 - 1 + 1 = 3. The absolute position stays right whatever is pushed
        // afterwards.
        if (index < 0) index = lua_gettop(state()) + index + 1;
        return tolua_isusertype(state(), index, type, 0, &error) != 0;
    }

    LuaStack stack;
};

TEST_F(ScriptObjectRegistryTest, SameObjectGivesTheSameValue) {
    Thing* a = Thing::make();
    Thing* b = Thing::make();
    stack.pushObject(a, "Base");
    stack.pushObject(a, "Base");
    stack.pushObject(b, "Base");
    // The raw comparison skips any __eq metamethod, so it tests that both places hold the very
    // same userdata and not just the same pointer.
    EXPECT_TRUE(lua_rawequal(state(), 1, 2));
    EXPECT_FALSE(lua_rawequal(state(), 1, 3));
    EXPECT_EQ(a, tolua_tousertype(state(), 1, nullptr)) << "tolua++ reads the pointer";
    EXPECT_EQ(a, ScriptObjectRegistry::toObject(state(), 1));
    EXPECT_EQ(1u, a->getReferenceCount()) << "a script value does not own its object";

    // Still the same value after the script dropped every reference to it.
    lua_setglobal(state(), "held");
    // The global took the top value, the one for b. Clearing the stack therefore leaves the script
    // without a reference to the value of a before the full collection.
    lua_settop(state(), 0);
    lua_gc(state(), LUA_GCCOLLECT, 0);
    stack.pushObject(a, "Base");
    run("function keep(x) kept = x end");
    lua_getglobal(state(), "keep");
    // lua_call expects the function below its arguments, so keep is moved under the value that was
    // pushed first.
    lua_insert(state(), 1);
    lua_call(state(), 1, 0);
    stack.pushObject(a, "Base");
    lua_getglobal(state(), "kept");
    EXPECT_TRUE(lua_rawequal(state(), -1, -2));
    lua_settop(state(), 0);
    a->release();
    b->release();
}

TEST_F(ScriptObjectRegistryTest, ValueOfADestroyedObjectIsInvalidated) {
    const long before = Ref::liveObjectCount();
    Thing* a = Thing::make();
    stack.pushObject(a, "Base");
    lua_setglobal(state(), "old");
    // This gives up the sole reference, so the object dies while the global still holds its script
    // value.
    a->release();
    EXPECT_EQ(before, Ref::liveObjectCount());

    lua_getglobal(state(), "old");
    // The userdata itself survives as long as the script holds it; what is taken away is the
    // pointer inside, so later use finds null rather than freed memory.
    EXPECT_EQ(nullptr, tolua_tousertype(state(), -1, nullptr));
    EXPECT_EQ(nullptr, ScriptObjectRegistry::toObject(state(), -1));
    EXPECT_TRUE(isType(-1, "Base")) << "the dead value keeps its type for the error text";
    tolua_Error error;
    EXPECT_EQ(0, toluaIsObject(state(), -1, "Base", 0, &error)) << "refused as an argument";
    lua_pop(state(), 1);

    // A new object, even at the same address, gets a new value.
    Thing* next = Thing::make();
    stack.pushObject(next, "Base");
    lua_getglobal(state(), "old");
    EXPECT_FALSE(lua_rawequal(state(), -1, -2));
    // The new value lies below the old one, hence -2; invalidating the old value must not affect
    // it.
    EXPECT_EQ(next, tolua_tousertype(state(), -2, nullptr));
    lua_settop(state(), 0);
    next->release();
}

TEST_F(ScriptObjectRegistryTest, ForgettingInvalidatesBeforeDeath) {
    Thing* a = Thing::make();
    stack.pushObject(a, "Base");
    // The object is still alive with its one reference here, so the null comes from forget() and
    // not from the destructor.
    ScriptObjectRegistry::forget(a);
    EXPECT_EQ(nullptr, tolua_tousertype(state(), -1, nullptr));
    stack.pushObject(a, "Base");
    EXPECT_FALSE(lua_rawequal(state(), -1, -2)) << "a forgotten object starts a new value";
    EXPECT_EQ(a, tolua_tousertype(state(), -1, nullptr));
    lua_settop(state(), 0);
    a->release();
}

TEST_F(ScriptObjectRegistryTest, ValueMovesToAMoreDerivedTypeOnly) {
    Thing* a = Thing::make();
    stack.pushObject(a, "Base");
    EXPECT_FALSE(isType(-1, "Derived"));
    stack.pushObject(a, "Derived");
    // The first value was changed in place, so script references taken while it was a Base now see
    // a Derived as well.
    EXPECT_TRUE(lua_rawequal(state(), -1, -2));
    EXPECT_TRUE(isType(-1, "Derived"));
    stack.pushObject(a, "Base");
    EXPECT_TRUE(isType(-1, "Derived")) << "pushing as a base type keeps the derived one";
    stack.pushObject(a, "Unrelated");
    EXPECT_TRUE(isType(-1, "Derived")) << "an unrelated type does not replace it";
    lua_settop(state(), 0);
    a->release();
}

TEST_F(ScriptObjectRegistryTest, NullPushesNilAndUnknownTypesStillHaveIdentity) {
    stack.pushObject(nullptr, "Base");
    EXPECT_TRUE(lua_isnil(state(), -1));
    Thing* a = Thing::make();
    // registerClasses() does not know this name, yet repeated pushes have to give one value that
    // carries it as its type.
    stack.pushObject(a, "NeverBound");
    stack.pushObject(a, "NeverBound");
    EXPECT_TRUE(lua_rawequal(state(), -1, -2));
    EXPECT_TRUE(isType(-1, "NeverBound"));
    lua_settop(state(), 0);
    a->release();
}

TEST_F(ScriptObjectRegistryTest, ScriptFieldsLiveOnTheValueUntilTheObjectDies) {
    Thing* a = Thing::make();
    stack.pushObject(a, "Derived");
    lua_setglobal(state(), "obj");
    run("obj.score = 12");
    stack.pushObject(a, "Derived");
    // The field was set through the global and is read through a second push, so it must be stored
    // with the shared value.
    lua_getfield(state(), -1, "score");
    EXPECT_EQ(12, lua_tointeger(state(), -1));
    lua_settop(state(), 0);
    a->release();
    // The global still holds the dead value. Reading a field from it has to give nil without
    // raising an error.
    run("assert(obj.score == nil, 'fields go with the object')");
}

TEST_F(ScriptObjectRegistryTest, ObjectsOutliveAClosedStack) {
    Thing* a = Thing::make();
    {
        // The inner stack closes its Lua state while the object lives on, so the registry has to
        // drop what it kept for that state before the object is pushed elsewhere.
        LuaStack other;
        other.pushObject(a, "Object");
    }
    stack.pushObject(a, "Base");
    EXPECT_EQ(a, tolua_tousertype(state(), -1, nullptr));
    lua_settop(state(), 0);
    a->release();  // must not reach the closed state
}

TEST_F(ScriptObjectRegistryTest, HandlerConversionTakesOnlyFunctions) {
    run("f = function() end n = 3");
    tolua_Error error;
    lua_getglobal(state(), "f");
    lua_getglobal(state(), "n");
    EXPECT_TRUE(toluaIsHandler(state(), 1, "LUA_FUNCTION", 0, &error));
    EXPECT_FALSE(toluaIsHandler(state(), 2, "LUA_FUNCTION", 0, &error));
    EXPECT_STREQ("function", error.type);
    // The conversion answers a pointer to an int, which is copied at once. Each conversion retains
    // the function anew, so the same argument gives 1 and then 2.
    const int first = *static_cast<int*>(toluaToHandler(state(), 1, nullptr));
    const int second = *static_cast<int*>(toluaToHandler(state(), 1, nullptr));
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);
    lua_settop(state(), 0);
}

}  // namespace
}  // namespace engine
