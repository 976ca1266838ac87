/*
 * Carries native calls into a store's Java wrapper from any thread. A StoreCall asks getEnv for an
 * environment, attaching the thread if needed, looks the method up on the wrapper's class, and
 * frees its local references before it detaches. mutex_ guards vm_ and wrapper_ and is not held
 * while Java code runs, because the wrapper's start() comes back into setJNIEnv, which locks it.
 */
#include "stores/StoreJava.h"

#include <atomic>

#include "app/JavaText.h"
#include "engine/base/Log.h"

namespace {
std::atomic<JavaVM*> firstUseVm{nullptr};
}  // namespace

void StoreJava::startOnFirstUse(JavaVM* vm) {
    firstUseVm = vm;
}

// One exception check covers three failures: class not found, no start() method, or start()
// throwing. Success is judged by whether a wrapper is now kept, not by start() returning.
bool StoreJava::startWrapper(JNIEnv* env) {
    jclass wrapper = env->FindClass(wrapperClass_);
    jmethodID start = wrapper ? env->GetStaticMethodID(wrapper, "start", "()V") : nullptr;
    if (start) env->CallStaticVoidMethod(wrapper, start);
    if (env->ExceptionCheck()) {
        engine::log("starting the store wrapper %s failed", wrapperClass_);
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    if (wrapper) env->DeleteLocalRef(wrapper);
    std::lock_guard<std::mutex> lock(mutex_);
    return wrapper_ != nullptr;
}

void StoreJava::setJNIEnv(JNIEnv* env, jobject wrapper) {
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK) vm = nullptr;
    // The passed reference dies when the export returns, so a global one is kept. A null wrapper
    // empties the link.
    jobject kept = wrapper ? env->NewGlobalRef(wrapper) : nullptr;
    jobject replaced = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (vm) vm_ = vm;
        replaced = wrapper_;
        wrapper_ = kept;
    }
    // A call on another thread holds its own local class reference, not this one.
    if (replaced) env->DeleteGlobalRef(replaced);
}

int StoreJava::getEnv(JNIEnv** env) {
    *env = nullptr;
    JavaVM* vm = nullptr;
    bool hasWrapper = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        vm = vm_;
        hasWrapper = wrapper_ != nullptr;
    }
    // Set only when there is no wrapper, this store names a class and startOnFirstUse gave a VM;
    // it then also stands in for a missing vm_.
    JavaVM* starter = hasWrapper || !wrapperClass_ ? nullptr : firstUseVm.load();
    if (!vm) vm = starter;
    if (!hasWrapper && !starter) engine::log("%s", missingObject_);
    if (!vm) {
        engine::log("no Java VM available");
        return 0;
    }
    // Stays 0 for a thread the VM already knows, which the caller must leave attached.
    int attached = 0;
    if (vm->GetEnv(reinterpret_cast<void**>(env), JNI_VERSION_1_4) != JNI_OK) {
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr) != JNI_OK) {
            engine::log("Failed to get the environment using AttachCurrentThread()");
            *env = nullptr;
            return 0;
        }
        attached = 1;
    }
    if (starter && !startWrapper(*env)) engine::log("%s", missingObject_);
    return attached;
}

jclass StoreJava::wrapperClass(JNIEnv* env) {
    std::lock_guard<std::mutex> lock(mutex_);
    return wrapper_ ? env->GetObjectClass(wrapper_) : nullptr;
}

void StoreJava::detach() {
    JavaVM* vm = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        vm = vm_;
    }
    if (!vm) vm = firstUseVm.load();
    if (vm) vm->DetachCurrentThread();
}

StoreCall::StoreCall(StoreJava& store, const char* trace) : store_(store), trace_(trace) {
    attached_ = store_.getEnv(&env_) == 1;
    if (env_) step(1);
}

StoreCall::~StoreCall() {
    if (env_) {
        // Deleting local references needs a live environment, so it comes before detach().
        for (jobject local : locals_) env_->DeleteLocalRef(local);
        if (class_) env_->DeleteLocalRef(class_);
    }
    if (attached_) store_.detach();
    if (env_) step(7);
}

void StoreCall::step(int number) {
    if (trace_) engine::log("%s%d", trace_, number);
}

jvalue StoreCall::toJava(const char* text) {
    jvalue value;
    value.l = newJavaString(env_, text);
    // Kept for release in the destructor; on a thread that stays attached, references would
    // otherwise pile up.
    if (value.l) locals_.push_back(value.l);
    if (env_->ExceptionCheck()) env_->ExceptionClear();  // out of memory: null goes on
    return value;
}

jvalue StoreCall::toJava(float number) {
    jvalue value;
    value.f = number;
    return value;
}

jvalue StoreCall::toJava(bool flag) {
    jvalue value;
    value.z = flag ? JNI_TRUE : JNI_FALSE;
    return value;
}

jvalue StoreCall::toJava(int number) {
    jvalue value;
    value.i = number;
    return value;
}

// With the trace Pay, a missing method logs Pay1 to Pay4, then Pay7 from the destructor.
bool StoreCall::lookUp(const char* name, const char* signature) {
    class_ = store_.wrapperClass(env_);
    step(3);
    if (!class_) return false;
    engine::log("GetStaticMethodID");
    method_ = env_->GetStaticMethodID(class_, name, signature);
    step(4);
    if (!method_) {
        env_->ExceptionClear();  // NoSuchMethodError
        engine::log("GetMethodID() Error.....%s", name);
        return false;
    }
    step(5);
    engine::log("CallStaticVoidMethod %s", name);
    return true;
}

bool StoreCall::threw(const char* name) {
    if (!env_->ExceptionCheck()) return false;
    engine::log("Java exception in %s", name);
    env_->ExceptionDescribe();
    env_->ExceptionClear();
    return true;
}

std::string storeStringResult(JNIEnv* env, jobject result) {
    // The pending exception is left for threw() to log and clear; the text cannot be converted
    // while it is pending.
    if (env->ExceptionCheck()) return std::string();
    auto text = static_cast<jstring>(result);
    std::string utf8 = utf8FromJava(env, text);
    if (text) env->DeleteLocalRef(text);
    engine::log("Return_Object %s", utf8.c_str());
    return utf8;
}

extern "C" JNIEXPORT void JNICALL Java_com_quorvan_qevxy_StoreSandbox_startOnFirstUse(JNIEnv* env,
                                                                                      jclass) {
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) == JNI_OK) StoreJava::startOnFirstUse(vm);
}

StoreText::StoreText(JNIEnv* env, jstring text) {
    // Keeps a Java null apart from an empty string: c_str() answers null for the first and an
    // empty text for the second.
    if (!text) return;
    text_ = utf8FromJava(env, text);
    isNull_ = false;
}
