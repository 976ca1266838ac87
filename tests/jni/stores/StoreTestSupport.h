// What the store tests share: the nine recording wrappers handed to the
// bridges, Java calls of the wrappers' native callbacks, and a script engine
// with a handler that records what it receives.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "JniTest.h"

struct lua_State;

namespace testing_support {

// The Java class names of the nine wrappers, in slash form.
const std::vector<std::string>& storeWrapperClasses();
// Calls setJNIEnv of a new instance of every wrapper double.
void installStoreWrappers();
// Empties every handler slot of the nine bridges, so that a test in the same
// process starts with none.
void clearStoreHandlers();

// A new local Java string (UTF-16), or null for nullptr.
jstring javaText(const char16_t* text);
// Calls a static method of a wrapper double, natives included; fails on a Java exception.
void callWrapper(const char* className, const char* method, const char* signature, ...);

// One recorded Java call: "Class.method" and its arguments as Java saw them.
struct JavaCall {
    std::string name;
    std::vector<std::u16string> args;
};
std::vector<JavaCall> recordedCalls();
std::string describe(const std::vector<JavaCall>& calls);

// The game's script engine, registered, with record(...) keeping each call's
// arguments as one line: strings quoted, nil and booleans as words.
class ScriptRecorder {
public:
    ScriptRecorder();
    ~ScriptRecorder();
    // A new handler id for the recording function.
    int newHandler();
    // Whether the id still names a function.
    bool isHeld(int handler);
    std::vector<std::string> seen();
    lua_State* state();
};

}  // namespace testing_support
