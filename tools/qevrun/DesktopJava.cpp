#include "DesktopJava.h"

#include <jni.h>

#include "java/native/JavaVmStarter.h"

namespace {

JavaVM* javaVM = nullptr;
JNIEnv* env = nullptr;
jclass toolsClass = nullptr;
jmethodID deliverAnswersMethod = nullptr;
jmethodID isExitRequestedMethod = nullptr;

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
                  "-Dqev.answers=" + options.answers,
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

bool DesktopJava::isExitRequested() {
    if (!toolsClass) return false;
    const bool requested = env->CallStaticBooleanMethod(toolsClass, isExitRequestedMethod);
    if (env->ExceptionCheck()) env->ExceptionClear();
    return requested;
}
