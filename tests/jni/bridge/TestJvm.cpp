/*
 * Starts one JVM per process on first use and turns calls on the JavaTools double into plain C++
 * values. start() runs once, from testJvm(), and fills the VM, environment and class kept in
 * file-level variables; the calls into the double reach these through testEnv() and toolsClass(),
 * so the first such call brings up the VM. Answers are set before the call under test, and the
 * recorded calls are read back by index after it. A Java exception found by a check is printed and
 * ends the process. The environment is valid only on the thread that started the VM.
 */
#include "TestJvm.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/AppHost.h"
#include "java/native/JavaVmStarter.h"

namespace testing_support {
namespace {

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
jclass g_tools = nullptr;

// Aborts instead of failing one test, because no JNI test can go on without the VM or its doubles.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "test JVM: %s\n", what);
    std::abort();
}

void checkNoException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return;
    // Prints the Java stack trace first, as it would be lost with the abort.
    env->ExceptionDescribe();
    fail(what);
}

// Runs inside the call_once of testJvm(). It must therefore use g_env directly: testEnv() or
// method() would enter the same call_once again and hang.
void start() {
    qev_java::JavaVmOptions options;
    options.classPath = QEV_DOUBLES_JAR;
    // Makes the VM check JNI calls and report misuse. The messages are collected so that
    // jvmMessages() can return them.
    options.options = {"-Xcheck:jni"};
    options.collectMessages = true;
    std::string error;
    if (!qev_java::startJavaVm(options, &g_vm, &g_env, &error)) fail(error.c_str());
    jclass local = g_env->FindClass("com/quorvan/qevxy/JavaTools");
    checkNoException(g_env, "no JavaTools double on the class path");
    // A local reference must not be kept across calls or threads, so the class is held by a global
    // one for the life of the process.
    g_tools = static_cast<jclass>(g_env->NewGlobalRef(local));
    g_env->DeleteLocalRef(local);
    jmethodID install = g_env->GetStaticMethodID(g_tools, "install", "(Ljava/lang/String;)V");
    jstring path = g_env->NewStringUTF(QEV_GAME_LIBRARY);
    g_env->CallStaticVoidMethod(g_tools, install, path);
    checkNoException(g_env, "loading the native library failed");
    g_env->DeleteLocalRef(path);
    // The core reaches the doubles as the app's does.
    AppHost::install();
}

// Looks the method up anew on each call and aborts with its name if the double lacks it, so the
// returned ID is never null.
jmethodID method(const char* name, const char* signature) {
    jmethodID id = testEnv()->GetStaticMethodID(g_tools, name, signature);
    checkNoException(testEnv(), name);
    return id;
}

// Returns JNI's modified UTF-8, which equals normal UTF-8 except for NUL and characters beyond
// U+FFFF. It serves method and thread names; arguments go through doubleArg() in UTF-16.
std::string utf8(JNIEnv* env, jstring text) {
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string result(chars);
    env->ReleaseStringUTFChars(text, chars);
    return result;
}

}  // namespace

JavaVM* testJvm() {
    static std::once_flag once;
    std::call_once(once, start);
    return g_vm;
}

JNIEnv* testEnv() {
    testJvm();
    return g_env;
}

std::string jvmMessages() {
    return qev_java::javaVmMessages();
}

jclass toolsClass() {
    testJvm();
    return g_tools;
}

void resetDoubles() {
    testEnv()->CallStaticVoidMethod(toolsClass(), method("reset", "()V"));
    checkNoException(testEnv(), "reset");
}

void setDoubleResult(const char* method, const std::u16string& value) {
    JNIEnv* env = testEnv();
    jstring name = env->NewStringUTF(method);
    // The length is passed along, so NULs and surrogate pairs reach Java unchanged.
    jstring text = env->NewString(reinterpret_cast<const jchar*>(value.data()),
                                  static_cast<jsize>(value.size()));
    // The parameter called method hides the helper of that name, hence the qualified call below.
    env->CallStaticVoidMethod(
        toolsClass(),
        testing_support::method("setResult", "(Ljava/lang/String;Ljava/lang/String;)V"), name,
        text);
    checkNoException(env, "setResult");
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(text);
}

void setDoubleResult(const char* method, const char* asciiValue) {
    // Each byte becomes one UTF-16 unit, which is right for ASCII only. Other text needs the
    // u16string overload.
    std::u16string value(asciiValue, asciiValue + std::char_traits<char>::length(asciiValue));
    setDoubleResult(method, value);
}

int doubleCallCount() {
    int count = testEnv()->CallStaticIntMethod(toolsClass(), method("callCount", "()I"));
    checkNoException(testEnv(), "callCount");
    return count;
}

std::string doubleCallName(int index) {
    JNIEnv* env = testEnv();
    auto name = static_cast<jstring>(env->CallStaticObjectMethod(
        toolsClass(), method("callName", "(I)Ljava/lang/String;"), index));
    checkNoException(env, "callName");
    std::string result = utf8(env, name);
    env->DeleteLocalRef(name);
    return result;
}

int doubleArgCount(int index) {
    int count = testEnv()->CallStaticIntMethod(toolsClass(), method("argCount", "(I)I"), index);
    checkNoException(testEnv(), "argCount");
    return count;
}

std::u16string doubleArg(int index, int argument) {
    JNIEnv* env = testEnv();
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(
        toolsClass(), method("arg", "(II)Ljava/lang/String;"), index, argument));
    checkNoException(env, "arg");
    // Keeps a Java null apart from an empty string.
    if (!text) return u"<null>";
    const jchar* chars = env->GetStringChars(text, nullptr);
    std::u16string result(reinterpret_cast<const char16_t*>(chars),
                          static_cast<size_t>(env->GetStringLength(text)));
    env->ReleaseStringChars(text, chars);
    env->DeleteLocalRef(text);
    return result;
}

std::string doubleThreadName(int index) {
    JNIEnv* env = testEnv();
    auto name = static_cast<jstring>(env->CallStaticObjectMethod(
        toolsClass(), method("threadName", "(I)Ljava/lang/String;"), index));
    checkNoException(env, "threadName");
    std::string result = utf8(env, name);
    env->DeleteLocalRef(name);
    return result;
}

long long doubleThreadId(int index) {
    long long id = testEnv()->CallStaticLongMethod(toolsClass(), method("threadId", "(I)J"), index);
    checkNoException(testEnv(), "threadId");
    return id;
}

void pressFirstButton() {
    testEnv()->CallStaticVoidMethod(toolsClass(), method("pressFirst", "()V"));
    checkNoException(testEnv(), "pressFirst");
}

void pressSecondButton() {
    testEnv()->CallStaticVoidMethod(toolsClass(), method("pressSecond", "()V"));
    checkNoException(testEnv(), "pressSecond");
}

}  // namespace testing_support
