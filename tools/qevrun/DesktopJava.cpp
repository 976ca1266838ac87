#include "DesktopJava.h"

#include <jni.h>

#include "java/native/JavaVmStarter.h"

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
    qev_java::JavaVmOptions vm;
    vm.classPath = QEV_DESKTOP_JAR;
    vm.libraryPath = QEV_GAME_LIBRARY_DIR;
    vm.options = {"-Dqev.assets=" + options.assets, "-Dqev.writable=" + options.writable,
                  "-Dqev.answers=" + options.answers, "-Dqev.storesFile=" + options.storeOutcomes,
                  // Signals stay with the runner, so Ctrl-C ends it at once.
                  "-Xrs"};
    if (!qev_java::startJavaVm(vm, &javaVM, &env, error)) return false;
    if (!qev_java::startDesktopSide(env, error)) {
        *error += " (class path " QEV_DESKTOP_JAR ", library path " QEV_GAME_LIBRARY_DIR ")";
        return false;
    }
    jclass tools = env->FindClass("com/quorvan/qevxy/JavaTools");
    toolsClass = static_cast<jclass>(env->NewGlobalRef(tools));
    env->DeleteLocalRef(tools);
    deliverAnswersMethod = env->GetStaticMethodID(toolsClass, "deliverAnswers", "()V");
    isExitRequestedMethod = env->GetStaticMethodID(toolsClass, "isExitRequested", "()Z");
    if (!deliverAnswersMethod || !isExitRequestedMethod) {
        return failed("the desktop JavaTools lacks a method the runner needs", error);
    }
    // As the app starts, each sandbox store hands itself to its bridge.
    jclass stores = env->FindClass("com/quorvan/qevxy/StoreSandbox");
    if (!stores) return failed("no StoreSandbox in " QEV_DESKTOP_JAR, error);
    storesClass = static_cast<jclass>(env->NewGlobalRef(stores));
    env->DeleteLocalRef(stores);
    jmethodID startAll = env->GetStaticMethodID(storesClass, "startAll", "()V");
    pendingStoreAnswersMethod = env->GetStaticMethodID(storesClass, "pendingCount", "()I");
    if (!startAll || !pendingStoreAnswersMethod) {
        return failed("the desktop StoreSandbox lacks a method the runner needs", error);
    }
    env->CallStaticVoidMethod(storesClass, startAll);
    if (env->ExceptionCheck()) {
        return failed(
            "the sandbox stores did not start: their outcomes are misspelt (the Java "
            "message above names the entry)",
            error);
    }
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
