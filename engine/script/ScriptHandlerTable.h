// The table of script functions held by native code. A function handed to
// native code becomes an integer id (counting up from 1 in each script state; a
// new id on every hand-over); 0 means none. Main thread only.
#pragma once

struct lua_State;

namespace engine {

class ScriptHandlerTable {
public:
    // Keeps the value at `index` when it is a function and returns its new id;
    // returns 0 for anything else.
    static int retainFunction(lua_State* state, int index);
    // Forgets the id; unknown ids and 0 are ignored.
    static void releaseFunction(lua_State* state, int id);
    // Pushes the function of the id, or nil; answers whether it pushed a function.
    static bool pushFunction(lua_State* state, int id);
};

}  // namespace engine
