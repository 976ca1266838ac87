/*
 * Backs the generated bindings in three ways: it tracks which engine objects a script owns, checks
 * and converts script arguments, and supplies small numeric and geometry helpers. The ownership
 * set ties new, delete and collection together: an object enters through gameApiOwn, and whoever
 * gets true from gameApiDisown must settle its one reference. The buffer members read argument
 * lengths straight from the script stack, so they depend on the argument positions of their
 * bindings. completeGameApi has to run once "wstring" is a registered type.
 */
#include "script/GameApiSupport.h"

#include <sys/time.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <unordered_set>
#include <vector>

extern "C" {
#include <lauxlib.h>
}

#include "engine/script/ScriptObjectRegistry.h"
#include "util/CGameUtility.h"
#include "util/CZConvert.h"
#include "storage/CZFileUtils.h"

namespace {

// Objects the script holds one reference of (made by new, not yet deleted).
// One of them cannot die, so its address is never reused while listed.
std::unordered_set<engine::Ref*>& scriptOwned() {
    static std::unordered_set<engine::Ref*> owned;
    return owned;
}

}  // namespace

void gameApiOwn(engine::Ref* object) {
    if (object) scriptOwned().insert(object);
}

bool gameApiDisown(engine::Ref* object) {
    // erase answers 0 or 1, so a second delete of the same object gets false and the reference is
    // given up once.
    return scriptOwned().erase(object) > 0;
}

int gameApiRegisterGc(lua_State* state, int index) {
    if (engine::Ref* object = engine::ScriptObjectRegistry::toObject(state, index)) {
        // Leaving the set first means a later delete from the script finds nothing to release; the
        // pool then drops the reference.
        if (gameApiDisown(object)) object->autorelease();
        return 0;
    }
    // The parentheses stop the macro of this name from expanding, which would turn the line into a
    // call to gameApiRegisterGc itself.
    return (tolua_register_gc)(state, index);
}

int gameApiIsIntArray(lua_State* state, int index, const char*, int def, tolua_Error* error) {
    // An omitted optional argument passes: with def set, index 3 on a stack of 2 values is
    // accepted.
    if (def && lua_gettop(state) < (index < 0 ? -index : index)) return 1;
    if (lua_istable(state, index)) return 1;
    error->index = index;
    error->array = 0;
    error->type = "table";
    return 0;
}

void* gameApiToIntArray(lua_State* state, int index, void*) {
    static LUA_INT_ARRAY values;
    values.clear();
    const size_t length = lua_objlen(state, index);
    values.reserve(length);
    for (size_t i = 1; i <= length; ++i) {
        lua_rawgeti(state, index, static_cast<int>(i));
        // Fractions are dropped, so 2.9 gives 2 and -2.9 gives -2; a numeric string such as "7"
        // counts as 7.
        const double value = lua_tonumber(state, -1);
        // Out of range (or NaN) would be undefined as an int.
        values.push_back(value > INT_MIN && value < INT_MAX ? static_cast<int>(value) : 0);
        lua_pop(state, 1);
    }
    return &values;
}

void CGameUtility_randomize() {
    // The seed is in whole seconds, so two calls within one second restart the same sequence.
    srand48(static_cast<long>(std::time(nullptr)));
}

double CGameUtility_random(double a, double b) {
    // r runs from 0 to 2^31 - 1, so the result can be a but stops short of b before rounding. With
    // a = 10, b = 20 and r = 2^30 it is 15.
    return a + (b - a) * static_cast<double>(lrand48()) * (1.0 / 2147483648.0);
}

double CGameUtility_getSystemTime() {
    timeval now;
    gettimeofday(&now, nullptr);
    // Wall-clock seconds since the epoch; the value jumps when the system clock is set.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

float CGameUtility_limit(float value, float low, float high) {
    // The upper bound is applied last and wins if the bounds cross: limit(5, 10, 3) gives 3. A NaN
    // value also ends as high.
    const float atLeastLow = value < low ? low : value;
    return atLeastLow < high ? atLeastLow : high;
}

bool CGameUtility_ccpEqual(Point a, Point b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    // The tolerance is absolute, not scaled to the coordinates; a NaN difference compares as
    // unequal.
    return dx >= -FLT_EPSILON && dx <= FLT_EPSILON && dy >= -FLT_EPSILON && dy <= FLT_EPSILON;
}

float CGameUtility_ccpCross(Point a, Point b) {
    // The sign tells the turn from a to b: (1, 0) and (0, 1) give 1, swapped they give -1.
    return a.x * b.y - a.y * b.x;
}

bool CGameUtility_ccc3BEqual(Color3B a, Color3B b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

Point CGameUtility_GetTouchPoint(Touch* touch) {
    return touch ? CGameUtility::GetTouchPoint(touch) : Point();
}

Rect CGameUtility_getRect(Node* node) {
    return node ? CGameUtility::getRect(node) : Rect();
}

namespace {

// Argument 2 of a static member is its first script argument (1 is the class).
const int firstArgument = 2;

size_t scriptStringLength(lua_State* state, int index) {
    // Tests the exact type because lua_objlen would turn a number into a string in place; numbers
    // and nil count as length 0.
    return lua_type(state, index) == LUA_TSTRING ? lua_objlen(state, index) : 0;
}

size_t smaller(size_t a, size_t b) {
    return a < b ? a : b;
}

int convertPrivately(int (*convert)(const char*, size_t, char*, size_t), lua_State* state,
                     const char* in, size_t inLength, size_t outLength) {
    // A claimed length of 10 for "abc" becomes 3, and nil becomes 0, so convert is told of no more
    // input than exists.
    inLength = smaller(inLength, scriptStringLength(state, firstArgument));
    std::vector<char> out(outLength);
    return convert(in, inLength, out.data(), out.size());
}

}  // namespace

int CGameUtility_g2uBuffer(lua_State* state, const char* in, size_t inLength, const char*,
                           size_t outLength) {
    return convertPrivately(&CGameUtility::g2u, state, in, inLength, outLength);
}

int CGameUtility_u2gBuffer(lua_State* state, const char* in, size_t inLength, const char*,
                           size_t outLength) {
    return convertPrivately(&CGameUtility::u2g, state, in, inLength, outLength);
}

int CGameUtility_myUTF8_to_UNICODE(lua_State* state, void*, const char* in, int length) {
    if (!in || length <= 0) return 0;
    // The text is the second script argument; the first is the unused output object.
    const size_t available = scriptStringLength(state, firstArgument + 1);
    const int count = static_cast<int>(smaller(static_cast<size_t>(length), available));
    // The decoder may read a cut-off sequence in full: keep zero bytes behind it.
    std::string bytes(in, static_cast<size_t>(count));
    bytes.append(3, '\0');
    std::vector<char32_t> out(static_cast<size_t>(count) + 1);
    return CGameUtility::myUTF8_to_UNICODE(out.data(), bytes.data(), count);
}

int CGameUtility_myUNICODE_to_UTF8(lua_State*, const char*, void*, int) {
    return 0;
}

bool CGameUtility_IsUTF8(lua_State* state, void* bytes, long length) {
    // A null pointer answers false, while a real one with no length to check answers true.
    if (!bytes || length <= 0) return bytes != nullptr;
    if (lua_type(state, firstArgument) != LUA_TUSERDATA) return false;
    const long size = static_cast<long>(lua_objlen(state, firstArgument));
    return CGameUtility::IsUTF8(bytes, length < size ? length : size);
}

bool CZFileUtils_writeFileData(CZFileUtils* self, lua_State* state, const char* name,
                               const char* data, unsigned long length) {
    // No data with a length is refused as such, not cut to an empty write.
    if (!data) return self->writeFileData(name, nullptr, length);
    // Arguments: the object, the name, the data.
    const unsigned long available = static_cast<unsigned long>(scriptStringLength(state, 3));
    // An embedded zero byte does not shorten the write, since the length comes from Lua and not
    // from strlen.
    return self->writeFileData(name, data, length < available ? length : available);
}

std::string CZConvert_g2u(std::string& text) {
    // Passing c_str() ends the text at its first zero byte.
    return CZConvert::g2u(text.c_str());
}

std::string CZConvert_u2g(std::string& text) {
    return CZConvert::u2g(text.c_str());
}

namespace {

int collectWideString(lua_State* state) {
    delete static_cast<wstring*>(tolua_tousertype(state, 1, nullptr));
    return 0;
}

}  // namespace

void completeGameApi(lua_State* state) {
    // Client commands hand their parameters over under this type.
    tolua_usertype(state, "IQEVIntfParams");
    // If the type is not registered yet this pushes nil and no collector is set. The raw set below
    // bypasses any __newindex on the metatable.
    luaL_getmetatable(state, "wstring");
    if (lua_istable(state, -1)) {
        lua_pushliteral(state, ".collector");
        lua_pushcfunction(state, collectWideString);
        lua_rawset(state, -3);
    }
    lua_pop(state, 1);
}
