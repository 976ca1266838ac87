#include "DesktopJava.h"

#include <jni.h>

#include "app/DesktopSession.h"
#include "java/native/JavaVmStarter.h"

namespace {

JavaVM* javaVM = nullptr;
JNIEnv* env = nullptr;

bool failed(const char* what, std::string* error) {
    if (env && env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    *error = what;
    return false;
}

}  // namespace

bool DesktopJava::start(const DesktopJavaOptions& options, std::string* error, bool* misused) {
    qev_java::JavaVmOptions vm;
    vm.classPath = QEV_DESKTOP_CLASS_PATH;
    vm.libraryPath = QEV_GAME_LIBRARY_DIR;
    vm.options = {"-Dqev.assets=" + options.assets, "-Dqev.writable=" + options.writable,
                  "-Dqev.answers=" + options.answers, "-Dqev.storesFile=" + options.storeOutcomes,
                  // Signals stay with the runner, so Ctrl-C ends it at once.
                  "-Xrs",
                  // qevdesktop's class archive; a VM that cannot map it loads the classes.
                  "-XX:SharedArchiveFile=" QEV_DESKTOP_CLASS_ARCHIVE};
    if (!qev_java::startJavaVm(vm, &javaVM, &env, error)) return false;
    if (!qev_java::startDesktopSide(env, error)) {
        *error += " (class path " QEV_DESKTOP_CLASS_PATH ", library path " QEV_GAME_LIBRARY_DIR ")";
        return false;
    }
    if (!DesktopSession::attachJava(env, error)) return false;
    // As the app starts, each sandbox store hands itself to its bridge.
    jclass stores = env->FindClass("com/quorvan/qevxy/StoreSandbox");
    jmethodID startAll = stores ? env->GetStaticMethodID(stores, "startAll", "()V") : nullptr;
    if (!startAll) return failed("the desktop StoreSandbox lacks startAll", error);
    env->CallStaticVoidMethod(stores, startAll);
    if (jthrowable thrown = env->ExceptionOccurred()) {
        // The sandbox names the file and the entry; its stack says nothing more.
        env->ExceptionClear();
        jclass throwable = env->FindClass("java/lang/Throwable");
        jmethodID getMessage =
            throwable ? env->GetMethodID(throwable, "getMessage", "()Ljava/lang/String;") : nullptr;
        auto message =
            getMessage ? static_cast<jstring>(env->CallObjectMethod(thrown, getMessage)) : nullptr;
        env->ExceptionClear();
        std::string text = "the sandbox stores' outcomes are misspelt";
        if (const char* chars = message ? env->GetStringUTFChars(message, nullptr) : nullptr) {
            text = chars;
            env->ReleaseStringUTFChars(message, chars);
        }
        *error = "--stores: " + text;
        if (misused) *misused = true;
        return false;
    }
    return true;
}
