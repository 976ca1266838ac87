/*
 * Links the store tests to the recording wrappers in the VM and to the game's Lua engine. Wrappers
 * are started through callWrapper, and what their doubles record is copied by recordedCalls into
 * values that describe can print. ScriptRecorder defines a Lua function that appends to a global
 * table, hands out handler ids for it and reads the table back. The bridges and the engine are
 * shared across the process, so tests have to clear handlers and recorded lines between them.
 */
#include "StoreTestSupport.h"

#include <cstdarg>

#include "engine/script/ScriptHandlerTable.h"
#include "stores/SDK360Serv.h"
#include "stores/SDK91Serv.h"
#include "stores/SDKDJServ.h"
#include "stores/SDKDKServ.h"
#include "stores/SDKUCServ.h"
#include "stores/SDKWDServ.h"
#include "stores/SDKXYServ.h"
#include "stores/SDKXiaoMiServ.h"
#include "stores/SDKYYHServ.h"
#include "script/CZLuaEngine.h"
#include "util/CZScriptEngineManager.h"

extern "C" {
#include <lua.h>
}

namespace testing_support {

const std::vector<std::string>& storeWrapperClasses() {
    static const std::vector<std::string> classes = {
        "com/quorvan/qev/QihooBaseSDK",  "com/quorvan/qev91/SDK91",
        "com/quorvan/qevuc/uc/SDKUC",    "com/quorvan/wdj/SDKWD",
        "com/quorvan/qevDK/DKBaseSDK",   "com/quorvan/qevYYH/YYHBaseSDK",
        "com/quorvan/qev/downjoy/SDKDJ", "com/quorvan/qev/mi/XiaoMiBaseSDK",
        "com/quorvan/qevxy/XYSDK",
    };
    return classes;
}

void installStoreWrappers() {
    for (const std::string& name : storeWrapperClasses()) {
        callWrapper(name.c_str(), "install", "()V");
    }
}

void clearStoreHandlers() {
    StoreBridge* bridges[] = {
        SDK360Serv::shareSDK360Serv(), SDK91Serv::getInstance(),
        SDKUCServ::getInstance(),      SDKWDServ::getInstance(),
        SDKDKServ::shareSDKDKServ(),   SDKYYHServ::shareSDKYYHServ(),
        SDKDJServ::getInstance(),      SDKXiaoMiServ::shareSDKXiaoMiServ(),
        SDKXYServ::getInstance(),
    };
    for (StoreBridge* bridge : bridges) {
        bridge->unsetScriptHandler();
        bridge->unsetPayCheckScriptHandler();
    }
    // The finish slot is cleared on SDK360Serv directly, apart from the two slots reached through
    // StoreBridge.
    SDK360Serv::shareSDK360Serv()->unsetFinishScriptHandler();
}

jstring javaText(const char16_t* text) {
    // Null has to be caught first, because a std::u16string cannot be built from a null pointer.
    if (!text) return nullptr;
    std::u16string value(text);
    return testEnv()->NewString(reinterpret_cast<const jchar*>(value.data()),
                                static_cast<jsize>(value.size()));
}

void callWrapper(const char* className, const char* method, const char* signature, ...) {
    JNIEnv* env = testEnv();
    jclass cls = env->FindClass(className);
    // ASSERT_NE leaves only this function, so the caller carries on after a failure here.
    ASSERT_NE(cls, nullptr) << className;
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    ASSERT_NE(id, nullptr) << className << "." << method << signature;
    va_list args;
    va_start(args, signature);
    // The variadic arguments have to match the JNI signature string in number and type; the
    // compiler cannot check this.
    env->CallStaticVoidMethodV(cls, id, args);
    va_end(args);
    // The flag outlives ExceptionClear, which has to run so that later JNI calls start without a
    // pending exception.
    bool threw = env->ExceptionCheck();
    if (threw) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    env->DeleteLocalRef(cls);
    EXPECT_FALSE(threw) << className << "." << method;
}

std::vector<JavaCall> recordedCalls() {
    std::vector<JavaCall> calls;
    const int count = doubleCallCount();
    for (int i = 0; i < count; ++i) {
        JavaCall call{doubleCallName(i), {}};
        const int args = doubleArgCount(i);
        for (int a = 0; a < args; ++a) call.args.push_back(doubleArg(i, a));
        calls.push_back(call);
    }
    return calls;
}

std::string describe(const std::vector<JavaCall>& calls) {
    std::string text;
    for (const JavaCall& call : calls) {
        text += call.name + "(";
        for (size_t i = 0; i < call.args.size(); ++i) {
            if (i) text += ", ";
            for (char16_t unit : call.args[i]) text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        text += ")\n";
    }
    return text;
}

ScriptRecorder::ScriptRecorder() {
    CZLuaEngine* scripts = CZLuaEngine::defaultEngine();
    CZScriptEngineManager::sharedManager()->setScriptEngine(scripts);
    // Running this again empties seen for each new recorder. select('#', ...) also counts nil
    // arguments, which the length of a table could miss.
    scripts->executeString(
        "seen = {}\n"
        "function record(...)\n"
        "  local parts = {}\n"
        "  for i = 1, select('#', ...) do\n"
        "    local v = select(i, ...)\n"
        "    parts[i] = type(v) == 'string' and ('\"' .. v .. '\"') or tostring(v)\n"
        "  end\n"
        "  seen[#seen + 1] = table.concat(parts, ',')\n"
        "end\n");
}

// Only the registration is undone; the default engine and its Lua globals are not reset here.
ScriptRecorder::~ScriptRecorder() {
    CZScriptEngineManager::sharedManager()->removeScriptEngine();
}

lua_State* ScriptRecorder::state() {
    return CZLuaEngine::defaultEngine()->getLuaState();
}

int ScriptRecorder::newHandler() {
    lua_getglobal(state(), "record");
    int handler = engine::ScriptHandlerTable::retainFunction(state(), -1);
    // Takes the function pushed by lua_getglobal off again, leaving the stack balanced.
    lua_pop(state(), 1);
    return handler;
}

bool ScriptRecorder::isHeld(int handler) {
    bool held = engine::ScriptHandlerTable::pushFunction(state(), handler);
    lua_pop(state(), 1);
    return held;
}

std::vector<std::string> ScriptRecorder::seen() {
    std::vector<std::string> lines;
    lua_getglobal(state(), "seen");
    const int count = static_cast<int>(lua_objlen(state(), -1));
    // Lua arrays start at 1. Each line is popped before the next read, so that -1 means the table
    // again.
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(state(), -1, i);
        lines.push_back(lua_tostring(state(), -1));
        lua_pop(state(), 1);
    }
    lua_pop(state(), 1);
    return lines;
}

}  // namespace testing_support
