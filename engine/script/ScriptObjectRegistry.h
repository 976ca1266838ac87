// One script value per engine object. The first push of an object makes a
// tolua++-compatible userdata of the given type and records it under the
// object's script id; later pushes give the same value, moved to a more derived
// type when one is asked for. When the object dies (or is forgotten) the value's
// pointer is cleared, so calls through it raise a script error instead of
// touching freed memory. Main thread only.
#pragma once

struct lua_State;

namespace engine {

class Ref;

class ScriptObjectRegistry {
public:
    // Pushes nil for a null object. A type the binding library does not know yet
    // is declared as a bare type, so the value still has an identity.
    static void push(lua_State* state, Ref* object, const char* typeName);
    // Invalidates the object's value in every attached state.
    static void forget(Ref* object);
    // The native object of a value pushed here, null when dead or not one.
    static Ref* toObject(lua_State* state, int index);

    // States that hear about dying objects; the stack attaches its state on
    // creation and detaches it before closing.
    static void attach(lua_State* state);
    static void detach(lua_State* state);
};

}  // namespace engine
