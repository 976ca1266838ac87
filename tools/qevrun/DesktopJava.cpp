#include "DesktopJava.h"

#include <jni.h>

#include <vector>

namespace {

JavaVM* javaVM = nullptr;
JNIEnv* env = nullptr;
jclass toolsClass = nullptr;
jmethodID deliverAnswersMethod = nullptr;
jmethodID isExitRequestedMethod = nullptr;
jclass storesClass = nullptr;
jmethodID pendingStoreAnswersMethod = nullptr;

bool failed(const char* what, std::string* error) {
    if (env && env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    *error = what;
    return false;
}

}  // namespace

bool DesktopJava::start(const DesktopJavaOptions& options, std::string* error) {
    std::vector<std::string> texts = {
        std::string("-Djava.class.path=") + QEV_DESKTOP_JAR,
        std::string("-Djava.library.path=") + QEV_GAME_LIBRARY_DIR,
        "-Dqev.assets=" + options.assets,
        "-Dqev.writable=" + options.writable,
        "-Dqev.answers=" + options.answers,
        "-Dqev.storesFile=" + options.storeOutcomes,
        // Signals stay with the runner, so Ctrl-C ends it at once.
        "-Xrs",
    };
    std::vector<JavaVMOption> vmOptions(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) vmOptions[i].optionString = texts[i].data();
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&javaVM, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        return failed("the Java VM did not start", error);
    }
    jclass launcher = env->FindClass("com/quorvan/qevxy/DesktopLauncher");
    if (!launcher) return failed("no desktop launcher in " QEV_DESKTOP_JAR, error);
    jmethodID load = env->GetStaticMethodID(launcher, "loadNativeLibrary", "()V");
    if (!load) return failed("the desktop launcher cannot load the core library", error);
    env->CallStaticVoidMethod(launcher, load);
    if (env->ExceptionCheck()) {
        return failed("loading the core library from " QEV_GAME_LIBRARY_DIR " failed", error);
    }
    jclass tools = env->FindClass("com/quorvan/qevxy/JavaTools");
    if (!tools) return failed("no JavaTools in " QEV_DESKTOP_JAR, error);
    toolsClass = static_cast<jclass>(env->NewGlobalRef(tools));
    jmethodID constructor = env->GetMethodID(tools, "<init>", "()V");
    jmethodID setEnv = env->GetMethodID(tools, "setJNIEnv", "()V");
    deliverAnswersMethod = env->GetStaticMethodID(tools, "deliverAnswers", "()V");
    isExitRequestedMethod = env->GetStaticMethodID(tools, "isExitRequested", "()Z");
    if (!constructor || !setEnv || !deliverAnswersMethod || !isExitRequestedMethod) {
        return failed("the desktop JavaTools lacks a method the runner needs", error);
    }
    jobject instance = env->NewObject(tools, constructor);
    if (!instance) return failed("JavaTools could not be made", error);
    env->CallVoidMethod(instance, setEnv);
    if (env->ExceptionCheck()) return failed("JavaTools.setJNIEnv failed", error);
    env->DeleteLocalRef(instance);
    jclass stores = env->FindClass("com/quorvan/qevxy/StoreSandbox");
    if (!stores) return failed("no StoreSandbox in " QEV_DESKTOP_JAR, error);
    storesClass = static_cast<jclass>(env->NewGlobalRef(stores));
    jmethodID startAll = env->GetStaticMethodID(stores, "startAll", "()V");
    pendingStoreAnswersMethod = env->GetStaticMethodID(stores, "pendingCount", "()I");
    if (!startAll || !pendingStoreAnswersMethod) {
        return failed("the desktop StoreSandbox lacks a method the runner needs", error);
    }
    env->CallStaticVoidMethod(stores, startAll);
    if (env->ExceptionCheck()) {
        return failed(
            "the sandbox stores did not start: their outcomes are misspelt (the Java "
            "message above names the entry)",
            error);
    }
    env->DeleteLocalRef(stores);
    env->DeleteLocalRef(tools);
    env->DeleteLocalRef(launcher);
    return true;
}

void DesktopJava::deliverAnswers() {
    if (!toolsClass) return;
    env->CallStaticVoidMethod(toolsClass, deliverAnswersMethod);
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
}

int DesktopJava::pendingStoreAnswers() {
    if (!storesClass) return 0;
    const int count = env->CallStaticIntMethod(storesClass, pendingStoreAnswersMethod);
    if (env->ExceptionCheck()) env->ExceptionClear();
    return count;
}

bool DesktopJava::isExitRequested() {
    if (!toolsClass) return false;
    const bool requested = env->CallStaticBooleanMethod(toolsClass, isExitRequestedMethod);
    if (env->ExceptionCheck()) env->ExceptionClear();
    return requested;
}
