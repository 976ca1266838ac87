// What the generated game API needs beside the classes it binds: the engine's
// types under their script names, the handler type, and the members that exist
// only for scripts or are made safe for them. Main thread only.
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/String.h"
#include "engine/script/ToluaSupport.h"

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include <type_traits>
#include <vector>

// Engine objects and script ownership. An object made by new belongs to the
// script by one reference, which delete gives up once; one made by new_local
// (or by calling its class) hands that reference to the frame's autorelease
// pool instead of to a collector (its script value lives as long as the object,
// so a collector would never run). delete of an object the script does not own
// (a creator's result, a local, one deleted already) changes nothing: a parent
// may hold it.
void gameApiOwn(engine::Ref* object);
// True when the script owned the object; it no longer does.
bool gameApiDisown(engine::Ref* object);

template <class T>
T* gameApiNew(T* object) {
    if constexpr (std::is_base_of_v<engine::Ref, T>) gameApiOwn(object);
    return object;
}

template <class T>
void gameApiDelete(T* object) {
    if constexpr (std::is_base_of_v<engine::Ref, T>) {
        if (object && gameApiDisown(object)) object->release();
    } else {
        delete object;
    }
}
#undef Mtolua_new
#define Mtolua_new(EXP) gameApiNew(new EXP)
#undef Mtolua_delete
#define Mtolua_delete(EXP) gameApiDelete(EXP)

// Other values are registered for collection as usual.
int gameApiRegisterGc(lua_State* state, int index);
#define tolua_register_gc(L, lo) gameApiRegisterGc(L, lo)

// The generated code names engine types as scripts do.
using Object = engine::Ref;
using Point = engine::Point;
using Size = engine::Size;
using Rect = engine::Rect;
using Color3B = engine::Color3B;
using Color4B = engine::Color4B;
using String = engine::String;
using Dictionary = engine::Dictionary;
using wstring = std::u32string;

#include "engine/input/Touch.h"
#include "engine/nodes/Node.h"
using Touch = engine::Touch;
using Node = engine::Node;

// A script function argument; the binding hands native code its reference id.
typedef int LUA_FUNCTION;

// A script table of numbers, read by index from 1 up to its length; entries that
// are not numbers read as 0.
typedef std::vector<int> LUA_INT_ARRAY;
int gameApiIsIntArray(lua_State* state, int index, const char* type, int def, tolua_Error* error);
// Answers a copy valid until the next call; the generated code copies it at once.
void* gameApiToIntArray(lua_State* state, int index, void* def);

// CGameUtility's script-only members.
void CGameUtility_randomize();
// a + (b - a) * r / 2^31 with r the next 31 bits of the 48-bit generator.
double CGameUtility_random(double a, double b);
double CGameUtility_getSystemTime();
float CGameUtility_limit(float value, float low, float high);
bool CGameUtility_ccpEqual(Point a, Point b);
float CGameUtility_ccpCross(Point a, Point b);
bool CGameUtility_ccc3BEqual(Color3B a, Color3B b);

// nil is accepted for the touch and the node; it gives a zero point or
// rectangle instead of reaching native code that would dereference it.
Point CGameUtility_GetTouchPoint(Touch* touch);
Rect CGameUtility_getRect(Node* node);

// The buffer-level members never write into the script's buffers and never read
// past what the script handed over. The conversions run on private buffers and
// answer only their status or count: the script's strings are immutable and a
// "wchar_t" object has no known size. Input lengths are cut to the string's own.
int CGameUtility_g2uBuffer(lua_State* state, const char* in, size_t inLength, const char* out,
                           size_t outLength);
int CGameUtility_u2gBuffer(lua_State* state, const char* in, size_t inLength, const char* out,
                           size_t outLength);
// Answers the units decoded; out is not written.
int CGameUtility_myUTF8_to_UNICODE(lua_State* state, void* out, const char* in, int length);
// Nothing can be read from a "wchar_t" object of unknown size: answers 0.
int CGameUtility_myUNICODE_to_UTF8(lua_State* state, const char* out, void* in, int count);
// The length is cut to the userdata's own size; a light userdata has none: false.
bool CGameUtility_IsUTF8(lua_State* state, void* bytes, long length);

std::string CZConvert_g2u(std::string& text);
std::string CZConvert_u2g(std::string& text);

// Gives value types made by the game API (wide strings) their destructor and
// declares the client-command parameter type.
void completeGameApi(lua_State* state);

class CZFileUtils;
// Writes no more than the script string holds.
bool CZFileUtils_writeFileData(CZFileUtils* self, lua_State* state, const char* name,
                               const char* data, unsigned long length);
