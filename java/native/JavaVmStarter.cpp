/*
 * Starts a Java VM inside a native process and then brings up the app's Java side in it.
 * startJavaVm() must succeed first, as startDesktopSide() works through the JNIEnv it delivers. If
 * asked to, the VM prints through a hook that also gathers its messages for javaVmMessages().
 */
#include "java/native/JavaVmStarter.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace qev_java {
namespace {

// Guards messages, since the VM may print from its own threads while javaVmMessages() copies the
// text.
std::mutex messagesMutex;
std::string messages;

jint JNICALL collectMessage(FILE* stream, const char* format, va_list args) {
    char buffer[4096];
    // The VM expects the result of a vfprintf, so the formatted length is returned.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::lock_guard<std::mutex> lock(messagesMutex);
    messages += buffer;
    std::fputs(buffer, stream);
    return n;
}

// The pending exception has to be cleared because most JNI calls are not allowed while one is
// pending. The result is false in every case, so callers can return it directly.
bool failed(JNIEnv* env, const char* what, std::string* error) {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    *error = what;
    return false;
}

}  // namespace

bool startJavaVm(const JavaVmOptions& options, JavaVM** vm, JNIEnv** env, std::string* error) {
    std::vector<std::string> texts = {"-Djava.class.path=" + options.classPath};
    if (!options.libraryPath.empty()) texts.push_back("-Djava.library.path=" + options.libraryPath);
    texts.insert(texts.end(), options.options.begin(), options.options.end());
    std::vector<JavaVMOption> vmOptions(texts.size());
    // The options point into texts, which must neither change nor go away before
    // JNI_CreateJavaVM() returns.
    for (size_t i = 0; i < texts.size(); ++i) vmOptions[i].optionString = texts[i].data();
    if (options.collectMessages) {
        JavaVMOption hook;
        // "vfprintf" is a name JNI reserves for this hook; the function itself travels in
        // extraInfo.
        hook.optionString = const_cast<char*>("vfprintf");
        hook.extraInfo = reinterpret_cast<void*>(&collectMessage);
        vmOptions.push_back(hook);
    }
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // An option the VM does not know makes the start fail instead of being ignored.
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(vm, reinterpret_cast<void**>(env), &args) != JNI_OK) {
        *error = "the Java VM did not start";
        return false;
    }
    return true;
}

std::string javaVmMessages() {
    std::lock_guard<std::mutex> lock(messagesMutex);
    return messages;
}

bool startDesktopSide(JNIEnv* env, std::string* error) {
    jclass launcher = env->FindClass("com/quorvan/qevxy/DesktopLauncher");
    if (!launcher) return failed(env, "no desktop launcher on the class path", error);
    jmethodID load = env->GetStaticMethodID(launcher, "loadNativeLibrary", "()V");
    if (!load) return failed(env, "the desktop launcher cannot load the core library", error);
    // Loading comes before JavaTools is touched, so the library's native code is there when
    // setJNIEnv runs.
    env->CallStaticVoidMethod(launcher, load);
    // Deleting a local reference is allowed while an exception is pending, so this may come before
    // the check.
    env->DeleteLocalRef(launcher);
    if (env->ExceptionCheck()) return failed(env, "loading the core library failed", error);
    jclass tools = env->FindClass("com/quorvan/qevxy/JavaTools");
    if (!tools) return failed(env, "no JavaTools on the class path", error);
    jmethodID constructor = env->GetMethodID(tools, "<init>", "()V");
    jmethodID setEnv = env->GetMethodID(tools, "setJNIEnv", "()V");
    if (!constructor || !setEnv) return failed(env, "JavaTools lacks setJNIEnv", error);
    jobject instance = env->NewObject(tools, constructor);
    env->DeleteLocalRef(tools);
    if (!instance) return failed(env, "JavaTools could not be made", error);
    env->CallVoidMethod(instance, setEnv);
    env->DeleteLocalRef(instance);
    if (env->ExceptionCheck()) return failed(env, "JavaTools.setJNIEnv failed", error);
    return true;
}

}  // namespace qev_java
