/*
 * Runs a Java VM inside the test process and calls static methods of the desktop JavaTools and of
 * java.lang.System through JNI. The VM, its environment and the two classes are set up once by
 * start(), behind startDesktopJava(), and are then shared by the rest of the code. After a Java
 * call, check() looks for a pending exception and aborts the process if there is one. Results are
 * turned into C++ strings and their Java references dropped at once. JavaAnswersEachFrame links
 * deliverAnswers() to the director's scheduler.
 */
#include "DesktopJavaSide.h"

#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/AppHost.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "java/native/JavaVmStarter.h"

namespace update_testing {
namespace {

JavaVM* vm = nullptr;
// A JNIEnv belongs to one thread, here the one that started the VM, so calls through it from
// another thread are not allowed.
JNIEnv* env = nullptr;
// Both classes are global references kept for the life of the process, so they can be used in
// later calls without a new lookup.
jclass tools = nullptr;
jclass systemClass = nullptr;

// Ends the process instead of failing one test, since without a working VM the following calls
// would have nothing to run on.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "desktop Java side: %s\n", what.c_str());
    std::abort();
}

// Belongs right after a JNI call that can throw: with an exception pending, most other JNI
// functions must not be called. The Java stack trace is printed before the process ends.
void check(const char* what) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    fail(what);
}

jclass globalClass(const char* name) {
    jclass local = env->FindClass(name);
    check(name);
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// Run once, through startDesktopJava(). Collecting the VM's messages here is what lets
// desktopJavaMessages() return the warnings of -Xcheck:jni later.
void start() {
    qev_java::JavaVmOptions options;
    options.classPath = QEV_DESKTOP_JAR;
    options.libraryPath = QEV_GAME_LIBRARY_DIR;
    options.options = {"-Xcheck:jni"};
    options.collectMessages = true;
    std::string error;
    if (!qev_java::startJavaVm(options, &vm, &env, &error) ||
        !qev_java::startDesktopSide(env, &error)) {
        fail(error);
    }
    tools = globalClass("com/quorvan/qevxy/JavaTools");
    systemClass = globalClass("java/lang/System");
    // The core reaches the desktop Java side as the app's does.
    AppHost::install();
}

// Looks the method up afresh on each call. A wrong name or signature raises a Java exception, so
// it ends the process here with the method's name.
jmethodID toolsMethod(const char* name, const char* signature) {
    startDesktopJava();
    jmethodID id = env->GetStaticMethodID(tools, name, signature);
    check(name);
    return id;
}

// Takes the local reference of a call's result, checked first.
std::string utf8(jobject value, const char* what) {
    check(what);
    auto text = static_cast<jstring>(value);
    // A Java null and an empty Java string both come out as an empty string.
    if (!text) return std::string();
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string result(chars);
    // The characters belong to the VM and are given back after the copy, while the string's
    // reference is still valid.
    env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    return result;
}

void callWithText(const char* method, const std::string& text) {
    jmethodID id = toolsMethod(method, "(Ljava/lang/String;)V");
    jstring value = env->NewStringUTF(text.c_str());
    env->CallStaticVoidMethod(tools, id, value);
    check(method);
    // This thread never returns to Java, which would free local references by itself, so each is
    // deleted by hand or they would pile up.
    env->DeleteLocalRef(value);
}

}  // namespace

void startDesktopJava() {
    static std::once_flag once;
    // Later calls return at once, so functions that need the VM can call this freely.
    std::call_once(once, start);
}

std::string desktopJavaMessages() {
    return qev_java::javaVmMessages();
}

void setJavaProperty(const std::string& key, const std::string& value) {
    startDesktopJava();
    jmethodID id = env->GetStaticMethodID(
        systemClass, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    jstring k = env->NewStringUTF(key.c_str());
    jstring v = env->NewStringUTF(value.c_str());
    // setProperty returns the former value as a new local reference, or null if there was none.
    // Deleting it is one of the few JNI calls allowed while an exception is pending, so it may
    // come before the check.
    env->DeleteLocalRef(env->CallStaticObjectMethod(systemClass, id, k, v));
    check("System.setProperty");
    env->DeleteLocalRef(k);
    env->DeleteLocalRef(v);
}

void clearJavaProperty(const std::string& key) {
    startDesktopJava();
    jmethodID id = env->GetStaticMethodID(systemClass, "clearProperty",
                                          "(Ljava/lang/String;)Ljava/lang/String;");
    jstring k = env->NewStringUTF(key.c_str());
    env->DeleteLocalRef(env->CallStaticObjectMethod(systemClass, id, k));
    check("System.clearProperty");
    env->DeleteLocalRef(k);
}

void queueAnswers(const std::string& answers) {
    callWithText("queueAnswers", answers);
}

void forgetShown() {
    env->CallStaticVoidMethod(tools, toolsMethod("forgetShown", "()V"));
    check("forgetShown");
}

void deliverAnswers() {
    env->CallStaticVoidMethod(tools, toolsMethod("deliverAnswers", "()V"));
    check("deliverAnswers");
}

std::vector<ShownBox> shownBoxes() {
    const int count = env->CallStaticIntMethod(tools, toolsMethod("shownBoxCount", "()I"));
    check("shownBoxCount");
    // The two ints are the number of the box and the part of it: 0 for the buttons, 1 for the
    // title, 2 for the text, in the order of the array below.
    jmethodID field = toolsMethod("shownBox", "(II)Ljava/lang/String;");
    std::vector<ShownBox> boxes;
    for (int i = 0; i < count; ++i) {
        ShownBox box;
        std::string* parts[] = {&box.buttons, &box.title, &box.text};
        for (int f = 0; f < 3; ++f) {
            *parts[f] = utf8(env->CallStaticObjectMethod(tools, field, i, f), "shownBox");
        }
        boxes.push_back(box);
    }
    return boxes;
}

std::vector<std::string> openedUrls() {
    const int count = env->CallStaticIntMethod(tools, toolsMethod("openedUrlCount", "()I"));
    check("openedUrlCount");
    jmethodID url = toolsMethod("openedUrl", "(I)Ljava/lang/String;");
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i) {
        urls.push_back(utf8(env->CallStaticObjectMethod(tools, url, i), "openedUrl"));
    }
    return urls;
}

JavaAnswersEachFrame::JavaAnswersEachFrame() {
    startDesktopJava();
    // The object's address serves only as the key under which the task is registered; the lambda
    // uses nothing of the object. This is why the class can't be copied: a copy would have another
    // address and remove nothing.
    engine::Director::getInstance()->getScheduler()->schedule([](float) { deliverAnswers(); }, this,
                                                              0, false, "java answers");
}

JavaAnswersEachFrame::~JavaAnswersEachFrame() {
    engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
}

}  // namespace update_testing
