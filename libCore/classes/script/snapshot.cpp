/*
 * Walks the Lua heap depth-first from the registry and answers a table that maps object addresses
 * to text: a kind or source line, then one line per referrer. snapshot sets up the scratch state,
 * mark records each value it is given and descends on first sight, and report copies the records
 * back to the script. The helpers share a stack contract: mark consumes the value on top of L,
 * while markTable, markUserdata, markFunction and markThread leave theirs there for mark to pop.
 */
#include "script/snapshot.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Bookkeeping lives in a scratch state so the walk does not change the heap it
// describes. Its stack holds one record table per kind, then one for the
// source texts.
enum Slot { TableSlot = 1, UserdataSlot, FunctionSlot, ThreadSlot, SourceSlot };

// scratch is made and closed by snapshot; running is the thread that called it, which markThread
// needs to recognise snapshot's own frame.
struct Walk {
    lua_State* scratch;
    lua_State* running;
};

// 0 stands for kinds that get no record, such as strings, numbers and light userdata; mark drops
// those.
int slotOf(int type) {
    switch (type) {
        case LUA_TTABLE:
            return TableSlot;
        case LUA_TUSERDATA:
            return UserdataSlot;
        case LUA_TFUNCTION:
            return FunctionSlot;
        case LUA_TTHREAD:
            return ThreadSlot;
        default:
            return 0;
    }
}

// Adds a line such as "0x55e0 : name" to the object's text. The key is pushed first and stays
// below the four joined pieces, so the raw set finds key and value in place. isNew starts from an
// empty string, because concatenating the nil of a missing record would raise an error.
void appendReferrer(Walk& walk, int slot, const void* object, const void* parent,
                    const char* description, bool isNew) {
    lua_State* s = walk.scratch;
    char address[32];
    std::snprintf(address, sizeof address, "%p : ", parent);
    lua_pushlightuserdata(s, const_cast<void*>(object));
    if (isNew) {
        lua_pushstring(s, "");
    } else {
        lua_pushlightuserdata(s, const_cast<void*>(object));
        lua_rawget(s, slot);
    }
    lua_pushstring(s, address);
    lua_pushstring(s, description);
    lua_pushliteral(s, "\n");
    lua_concat(s, 4);
    lua_rawset(s, slot);
}

// Functions and threads share this one table, as two live objects never have the same address.
void setSource(Walk& walk, const void* object, const char* text, size_t length) {
    lua_State* s = walk.scratch;
    lua_pushlightuserdata(s, const_cast<void*>(object));
    lua_pushlstring(s, text, length);
    lua_rawset(s, SourceSlot);
}

void mark(Walk& walk, lua_State* L, const void* parent, const char* description);

// Expects the table on top of L and leaves it there. Weak values and weak keys are not followed,
// since such links do not keep an object alive.
void markTable(Walk& walk, lua_State* L, const void* self) {
    bool weakKeys = false;
    bool weakValues = false;
    if (lua_getmetatable(L, -1)) {
        // Read raw, so that no metamethod of the script runs during the walk.
        lua_pushliteral(L, "__mode");
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TSTRING) {
            const char* mode = lua_tostring(L, -1);
            weakKeys = std::strchr(mode, 'k') != nullptr;
            weakValues = std::strchr(mode, 'v') != nullptr;
        }
        lua_pop(L, 1);
        // Pops the metatable, which puts the table back where lua_next expects it.
        mark(walk, L, self, "[metatable]");
    }
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (!weakValues) {
            char description[128];
            switch (lua_type(L, -2)) {
                case LUA_TSTRING:
                    std::snprintf(description, sizeof description, "%s", lua_tostring(L, -2));
                    break;
                // A number key must not go through lua_tostring: that converts it in place and
                // would confuse the next lua_next.
                case LUA_TNUMBER:
                    std::snprintf(description, sizeof description, "[%lg]",
                                  static_cast<double>(lua_tonumber(L, -2)));
                    break;
                case LUA_TBOOLEAN:
                    std::snprintf(description, sizeof description, "[%s]",
                                  lua_toboolean(L, -2) ? "true" : "false");
                    break;
                default:
                    std::snprintf(description, sizeof description, "[%s:%p]",
                                  lua_typename(L, lua_type(L, -2)), lua_topointer(L, -2));
                    break;
            }
            // Consumes the value and leaves the key on top for the next step.
            mark(walk, L, self, description);
        } else {
            lua_pop(L, 1);
        }
        // mark pops what it records, so it gets a copy and the original key carries the iteration
        // on.
        if (!weakKeys) {
            lua_pushvalue(L, -1);
            mark(walk, L, self, "[key]");
        }
    }
}

void markUserdata(Walk& walk, lua_State* L, const void* self) {
    if (lua_getmetatable(L, -1)) mark(walk, L, self, "[metatable]");
    // The environment table of a userdata is what gets listed as "[uservalue]".
    lua_getfenv(L, -1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
    } else {
        mark(walk, L, self, "[uservalue]");
    }
}

void markFunction(Walk& walk, lua_State* L, const void* self) {
    lua_getfenv(L, -1);
    if (lua_istable(L, -1)) {
        mark(walk, L, self, "[environment]");
    } else {
        lua_pop(L, 1);
    }
    int upvalues = 0;
    // lua_getupvalue pushes a value only when it answers a name, so the break leaves nothing to
    // pop. Upvalues of C functions have an empty name and are shown as "[upvalue]".
    for (int i = 1;; ++i) {
        const char* name = lua_getupvalue(L, -1, i);
        if (!name) break;
        ++upvalues;
        mark(walk, L, self, *name ? name : "[upvalue]");
    }
    lua_Debug info;
    // The ">" option pops the function it describes; the copy keeps the original on the stack.
    lua_pushvalue(L, -1);
    lua_getinfo(L, ">S", &info);
    // A C function without upvalues gets no source text, so report labels it "cfunction"; one with
    // upvalues reads "[C]:-1".
    if (lua_iscfunction(L, -1) && upvalues == 0) return;
    // Large enough for the longest short_src, the colon and the number, so the returned length
    // equals what was written.
    char source[LUA_IDSIZE + 32];
    const int length =
        std::snprintf(source, sizeof source, "%s:%d", info.short_src, info.linedefined);
    setSource(walk, self, source, static_cast<size_t>(length));
}

void markThread(Walk& walk, lua_State* L, const void* self) {
    lua_State* thread = lua_tothread(L, -1);
    luaL_Buffer text;
    // The buffer lives on the scratch state: L's stack must stay as the walk left it.
    luaL_buffinit(walk.scratch, &text);
    lua_Debug info;
    // Level 0 of the running thread is snapshot itself, whose stack slots are the walk's own
    // temporaries; other threads start at their top frame.
    for (int level = thread == walk.running ? 1 : 0; lua_getstack(thread, level, &info); ++level) {
        lua_getinfo(thread, "Sl", &info);
        luaL_addstring(&text, info.short_src);
        // The line is -1 where none is known, as in C functions.
        if (info.currentline >= 0) {
            char line[32];
            std::snprintf(line, sizeof line, ":%d ", info.currentline);
            luaL_addstring(&text, line);
        }
        for (int i = 1;; ++i) {
            // lua_getlocal pushes onto the inspected thread, which may have no spare slot. For L
            // itself, mark has already reserved the room.
            if (thread != L && !lua_checkstack(thread, 1)) break;
            const char* name = lua_getlocal(thread, &info, i);
            if (!name) break;
            char description[128];
            std::snprintf(description, sizeof description, "%s : %s:%d", name, info.short_src,
                          info.currentline);
            // mark reads from L, so a value of another thread is moved over, which also restores
            // that thread's stack.
            if (thread != L) lua_xmove(thread, L, 1);
            // Nested marks must leave the scratch stack level, because the open buffer may keep
            // pieces of its text there.
            mark(walk, L, self, description);
        }
    }
    luaL_pushresult(&text);
    size_t length = 0;
    const char* source = lua_tolstring(walk.scratch, -1, &length);
    lua_pushlightuserdata(walk.scratch, const_cast<void*>(self));
    lua_pushlstring(walk.scratch, source, length);
    lua_rawset(walk.scratch, SourceSlot);
    lua_pop(walk.scratch, 1);
}

// Records the value on top of L's stack and pops it.
void mark(Walk& walk, lua_State* L, const void* parent, const char* description) {
    // Covers the temporaries a helper pushes before its nested marks reserve their own.
    luaL_checkstack(L, 8, "snapshot: nesting too deep");
    const int type = lua_type(L, -1);
    const int slot = slotOf(type);
    if (slot == 0) {
        lua_pop(L, 1);
        return;
    }
    const void* self = lua_topointer(L, -1);
    lua_pushlightuserdata(walk.scratch, const_cast<void*>(self));
    lua_rawget(walk.scratch, slot);
    const bool known = !lua_isnil(walk.scratch, -1);
    lua_pop(walk.scratch, 1);
    // Recorded before descending, which ends cycles: for t.self = t, the second visit finds t
    // known and only adds a line.
    appendReferrer(walk, slot, self, parent, description, !known);
    if (!known) {
        switch (type) {
            case LUA_TTABLE:
                markTable(walk, L, self);
                break;
            case LUA_TUSERDATA:
                markUserdata(walk, L, self);
                break;
            case LUA_TFUNCTION:
                markFunction(walk, L, self);
                break;
            case LUA_TTHREAD:
                markThread(walk, L, self);
                break;
        }
    }
    lua_pop(L, 1);
}

// Joins first line and referrers, giving for example "table", a newline and "0x55e0 : cfg". The
// result is created after the walk and so does not list itself. Its keys are light userdata, which
// do not keep the objects alive; an address may be reused once its object dies.
void report(Walk& walk, lua_State* L) {
    static const char* const plainFirstLines[] = {nullptr, "table", "userdata", "cfunction", ""};
    lua_State* s = walk.scratch;
    lua_newtable(L);
    for (int slot = TableSlot; slot <= ThreadSlot; ++slot) {
        lua_pushnil(s);
        while (lua_next(s, slot) != 0) {
            const void* object = lua_touserdata(s, -2);
            lua_pushvalue(s, -2);
            // Swaps the copied key for the source text or nil, leaving key, referrers and source
            // on the stack in that order.
            lua_rawget(s, SourceSlot);
            const char* first = plainFirstLines[slot];
            size_t firstLength = std::strlen(first);
            if (slot >= FunctionSlot && !lua_isnil(s, -1)) {
                first = lua_tolstring(s, -1, &firstLength);
            }
            size_t referrersLength = 0;
            const char* referrers = lua_tolstring(s, -2, &referrersLength);
            lua_pushlightuserdata(L, const_cast<void*>(object));
            lua_pushlstring(L, first, firstLength);
            lua_pushliteral(L, "\n");
            lua_pushlstring(L, referrers, referrersLength);
            lua_concat(L, 3);
            lua_rawset(L, -3);
            // Keeps the key for lua_next.
            lua_pop(s, 2);
        }
    }
}

int snapshot(lua_State* L) {
    Walk walk{luaL_newstate(), L};
    if (!walk.scratch) return luaL_error(L, "snapshot: cannot make a scratch state");
    // Creation order matters: each table lands at the stack index its Slot value names.
    for (int slot = TableSlot; slot <= SourceSlot; ++slot) lua_newtable(walk.scratch);
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    mark(walk, L, nullptr, "[registry]");
    report(walk, L);
    lua_close(walk.scratch);
    return 1;
}

}  // namespace

extern "C" int luaopen_snapshot(lua_State* state) {
    // lua_pushthread pushes the thread in either case and answers 0 for a coroutine, hence the pop
    // before the error.
    if (!lua_pushthread(state)) {
        lua_pop(state, 1);
        return luaL_error(state, "Must require in main thread");
    }
    // Makes the main thread reachable from the registry, so a walk started in a coroutine still
    // covers the main thread's frames.
    lua_setfield(state, LUA_REGISTRYINDEX, "mainthread");
    lua_pushcfunction(state, snapshot);
    lua_setglobal(state, "snapshot");
    return 0;
}
