// One store's link to its Java SDK wrapper: the VM and a global reference to
// the wrapper object, both set by the store's setJNIEnv export, and static
// calls on that object's class.
//
// Calls may be made from any thread: a thread the VM does not know is attached
// for the one call and detached right after it. On the desktop a wrapper can
// also be started by the first call that needs it (see startOnFirstUse), so
// that a run pays only for the stores it uses. Without a VM, an object or a
// method of that name and signature a call logs why, calls nothing and answers
// false or empty text. A Java exception thrown by the call is logged and
// cleared; the answer is then the empty one.
#pragma once

#include <jni.h>

#include <mutex>
#include <string>
#include <vector>

class StoreJava {
public:
    // missingObject: the line logged by every call made before setJNIEnv.
    // wrapperClass: the wrapper's class (JNI form), whose static start() makes
    // a wrapper and hands it to setJNIEnv; null: never started on first use.
    explicit StoreJava(const char* missingObject, const char* wrapperClass = nullptr)
        : missingObject_(missingObject), wrapperClass_(wrapperClass) {}
    StoreJava(const StoreJava&) = delete;
    StoreJava& operator=(const StoreJava&) = delete;

    // Keeps the VM and a new global reference to the wrapper object; a reference
    // kept before is deleted.
    void setJNIEnv(JNIEnv* env, jobject wrapper);
    // From now on a call finding no wrapper starts it first, through `vm`
    // (null: never, as on the device, where each store's SDK hands itself over
    // at the app's start). Any thread.
    static void startOnFirstUse(JavaVM* vm);

    // The environment getter: fills env (null when there is no VM or attaching
    // failed) and answers 1 when it attached the thread, which the caller must
    // then detach; else 0.
    int getEnv(JNIEnv** env);

    // trace, when given, logs "<trace>1" to "<trace>7" at the steps of the call.
    template <typename... Args>
    void callVoid(const char* method, const char* signature, Args... args);
    template <typename... Args>
    void callVoidTraced(const char* trace, const char* method, const char* signature, Args... args);
    template <typename... Args>
    bool callBoolean(const char* method, const char* signature, Args... args);
    // The Java string as UTF-8, logged "Return_Object %s"; empty for null.
    template <typename... Args>
    std::string callString(const char* method, const char* signature, Args... args);

private:
    friend class StoreCall;
    // A new local reference to the wrapper's class, or null.
    jclass wrapperClass(JNIEnv* env);
    void detach();
    // Runs the wrapper class's start() when first use starts it; true once a
    // wrapper is kept.
    bool startWrapper(JNIEnv* env);

    template <typename Result, typename Invoke, typename... Args>
    Result call(const char* trace, const char* method, const char* signature, Result empty,
                Invoke invoke, Args... args);

    const char* missingObject_;
    const char* wrapperClass_;
    std::mutex mutex_;
    JavaVM* vm_ = nullptr;
    jobject wrapper_ = nullptr;
};

// One static call's environment, arguments and class, released whichever way
// the call ends.
class StoreCall {
public:
    StoreCall(StoreJava& store, const char* trace);
    ~StoreCall();
    StoreCall(const StoreCall&) = delete;
    StoreCall& operator=(const StoreCall&) = delete;

    JNIEnv* env() const { return env_; }
    jclass javaClass() const { return class_; }
    jmethodID method() const { return method_; }

    jvalue toJava(const char* text);
    jvalue toJava(float value);
    jvalue toJava(bool flag);
    jvalue toJava(int value);
    // Takes the class and looks the method up; false (logged) when either is missing.
    bool lookUp(const char* name, const char* signature);
    // Logs and clears a pending Java exception.
    bool threw(const char* name);
    void step(int number);

private:
    StoreJava& store_;
    const char* trace_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
    jclass class_ = nullptr;
    jmethodID method_ = nullptr;
    std::vector<jobject> locals_;
};

// A Java string argument of an export as UTF-8 text; null stays null.
class StoreText {
public:
    StoreText() = default;
    StoreText(JNIEnv* env, jstring text);
    const char* c_str() const { return isNull_ ? nullptr : text_.c_str(); }

private:
    std::string text_;
    bool isNull_ = true;
};

template <typename Result, typename Invoke, typename... Args>
Result StoreJava::call(const char* trace, const char* method, const char* signature, Result empty,
                       Invoke invoke, Args... args) {
    StoreCall call(*this, trace);
    if (!call.env()) return empty;
    jvalue values[sizeof...(Args) + 1] = {call.toJava(args)...};
    call.step(2);
    if (!call.lookUp(method, signature)) return empty;
    Result result = invoke(call.env(), call.javaClass(), call.method(), values);
    call.step(6);
    if (call.threw(method)) return empty;
    return result;
}

template <typename... Args>
void StoreJava::callVoidTraced(const char* trace, const char* method, const char* signature,
                               Args... args) {
    call(
        trace, method, signature, 0,
        [](JNIEnv* env, jclass cls, jmethodID id, const jvalue* values) {
            env->CallStaticVoidMethodA(cls, id, values);
            return 0;
        },
        args...);
}

template <typename... Args>
void StoreJava::callVoid(const char* method, const char* signature, Args... args) {
    callVoidTraced(nullptr, method, signature, args...);
}

template <typename... Args>
bool StoreJava::callBoolean(const char* method, const char* signature, Args... args) {
    return call(
        nullptr, method, signature, false,
        [](JNIEnv* env, jclass cls, jmethodID id, const jvalue* values) {
            return env->CallStaticBooleanMethodA(cls, id, values) == JNI_TRUE;
        },
        args...);
}

std::string storeStringResult(JNIEnv* env, jobject result);

template <typename... Args>
std::string StoreJava::callString(const char* method, const char* signature, Args... args) {
    return call(
        nullptr, method, signature, std::string(),
        [](JNIEnv* env, jclass cls, jmethodID id, const jvalue* values) {
            return storeStringResult(env, env->CallStaticObjectMethodA(cls, id, values));
        },
        args...);
}
