#include "TestJvm.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/AppHost.h"

namespace testing_support {
namespace {

std::mutex g_messagesMutex;
std::string g_messages;

jint JNICALL collectMessage(FILE* stream, const char* format, va_list args) {
    char buffer[4096];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    g_messages += buffer;
    std::fputs(buffer, stream);
    return n;
}

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
jclass g_tools = nullptr;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "test JVM: %s\n", what);
    std::abort();
}

void checkNoException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    fail(what);
}

void start() {
    std::string classPath = std::string("-Djava.class.path=") + QEV_DOUBLES_JAR;
    JavaVMOption options[3];
    options[0].optionString = const_cast<char*>(classPath.c_str());
    options[1].optionString = const_cast<char*>("-Xcheck:jni");
    options[2].optionString = const_cast<char*>("vfprintf");
    options[2].extraInfo = reinterpret_cast<void*>(&collectMessage);
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = 3;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args) != JNI_OK) {
        fail("JNI_CreateJavaVM failed");
    }
    jclass local = g_env->FindClass("com/quorvan/qevxy/JavaTools");
    checkNoException(g_env, "no JavaTools double on the class path");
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

jmethodID method(const char* name, const char* signature) {
    jmethodID id = testEnv()->GetStaticMethodID(g_tools, name, signature);
    checkNoException(testEnv(), name);
    return id;
}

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
    std::lock_guard<std::mutex> lock(g_messagesMutex);
    return g_messages;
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
    jstring text = env->NewString(reinterpret_cast<const jchar*>(value.data()),
                                  static_cast<jsize>(value.size()));
    env->CallStaticVoidMethod(
        toolsClass(),
        testing_support::method("setResult", "(Ljava/lang/String;Ljava/lang/String;)V"), name,
        text);
    checkNoException(env, "setResult");
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(text);
}

void setDoubleResult(const char* method, const char* asciiValue) {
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
