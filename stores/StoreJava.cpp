#include "stores/StoreJava.h"

#include "app/JavaText.h"
#include "engine/base/Log.h"

void StoreJava::setJNIEnv(JNIEnv* env, jobject wrapper) {
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK) vm = nullptr;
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
    if (!hasWrapper) engine::log("%s", missingObject_);
    if (!vm) {
        engine::log("no Java VM available");
        return 0;
    }
    if (vm->GetEnv(reinterpret_cast<void**>(env), JNI_VERSION_1_4) == JNI_OK) return 0;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr) != JNI_OK) {
        engine::log("Failed to get the environment using AttachCurrentThread()");
        *env = nullptr;
        return 0;
    }
    return 1;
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
    if (vm) vm->DetachCurrentThread();
}

StoreCall::StoreCall(StoreJava& store, const char* trace) : store_(store), trace_(trace) {
    attached_ = store_.getEnv(&env_) == 1;
    if (env_) step(1);
}

StoreCall::~StoreCall() {
    if (env_) {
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
    if (env->ExceptionCheck()) return std::string();
    auto text = static_cast<jstring>(result);
    std::string utf8 = utf8FromJava(env, text);
    if (text) env->DeleteLocalRef(text);
    engine::log("Return_Object %s", utf8.c_str());
    return utf8;
}

StoreText::StoreText(JNIEnv* env, jstring text) {
    if (!text) return;
    text_ = utf8FromJava(env, text);
    isNull_ = false;
}
