/*
 * Calls static Java methods for the native side and brings message box answers back. A bridge
 * method names a Java method and its signature and goes through callStatic, which gets the
 * environment, converts the arguments, finds the method and makes the call, or answers an empty
 * value on failure. Calls reach Java only after setJavaTools has stored the VM and the tools
 * object. A box's answer arrives separately: setMessageBoxParams stores who wants it, and a
 * button's JNI export later leads to onAlertViewBack. There is one set of box fields, so a newer
 * box's parameters replace the older ones.
 */
#include "app/MutualJava.h"

#include <atomic>
#include <vector>

#include "app/JavaText.h"
#include "engine/base/Log.h"
#include "util/CZScriptEngineManager.h"
#include "util/CZScriptEngineProtocol.h"

namespace {

// Both are written by setJavaTools and read by calls on other threads, hence atomic.
std::atomic<JavaVM*> g_javaVM{nullptr};
std::atomic<jobject> gCallbackObject{nullptr};

// One static call: the environment, the arguments' local references and the
// method, released in the right order whichever way the call ends.
class StaticCall {
public:
    // On a thread the VM already knows, getJNIEnv answers 0 but still fills env_, so attached_
    // stays false. Without a VM env_ stays null, which callers must test before using any other
    // method here.
    StaticCall() { attached_ = MutualJava::getJNIEnv(&env_) == 1; }
    ~StaticCall() {
        if (env_) {
            for (jobject local : locals_) env_->DeleteLocalRef(local);
            if (class_) env_->DeleteLocalRef(class_);
        }
        // Last, because env_ is not valid once the thread is detached. A thread that was attached
        // before this call must stay so, as its Java callers still need it.
        if (attached_) g_javaVM.load()->DetachCurrentThread();
    }
    StaticCall(const StaticCall&) = delete;
    StaticCall& operator=(const StaticCall&) = delete;

    JNIEnv* env() const { return env_; }
    jclass javaClass() const { return class_; }
    jmethodID method() const { return method_; }

    jvalue toJava(const char* text) {
        jvalue value;
        value.l = newJavaString(env_, text);
        // Remembered for the destructor: on a thread that stays attached, local references would
        // otherwise pile up until control returns to Java.
        if (value.l) locals_.push_back(value.l);
        if (env_->ExceptionCheck()) {  // out of memory: the call goes on with null
            env_->ExceptionClear();
        }
        return value;
    }
    jvalue toJava(bool flag) {
        jvalue value;
        value.z = flag ? JNI_TRUE : JNI_FALSE;
        return value;
    }

    bool lookUp(const char* name, const char* signature) {
        // The class comes from the object, not from FindClass, which on a natively attached thread
        // searches the system class loader and would miss the app's classes.
        if (jobject tools = gCallbackObject.load()) class_ = env_->GetObjectClass(tools);
        engine::trace("jni", "GetStaticMethodID");
        if (class_) {
            method_ = env_->GetStaticMethodID(class_, name, signature);
            // A failed lookup leaves an exception pending, and most JNI calls are not allowed
            // while one is.
            if (!method_) env_->ExceptionClear();  // NoSuchMethodError
        }
        if (!class_ || !method_) {
            engine::trace("jni", "GetMethodID() Error.....%s", name);
            return false;
        }
        engine::trace("jni", "CallStaticVoidMethod %s", name);
        return true;
    }

    // A Java exception must not stay pending into the next JNI call.
    bool threw(const char* name) {
        if (!env_->ExceptionCheck()) return false;
        engine::trace("jni", "Java exception in %s", name);
        // Prints the pending exception, so it must precede the clear that discards it.
        env_->ExceptionDescribe();
        env_->ExceptionClear();
        return true;
    }

private:
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
    jclass class_ = nullptr;
    jmethodID method_ = nullptr;
    std::vector<jobject> locals_;
};

// The call pattern every row of the bridge table shares. invoke makes the
// typed static call; its result is discarded when Java threw.
template <typename Result, typename Invoke, typename... Args>
Result callStatic(const char* name, const char* signature, Result empty, Invoke invoke,
                  Args... args) {
    StaticCall call;
    if (!call.env()) return empty;
    // The braces convert the arguments from left to right, in the order the signature lists them.
    // The extra slot avoids an array of length zero when there are no arguments: copyFile's three
    // fill 3 of 4 slots, and isWIFIEnabled has one that goes unused.
    jvalue values[sizeof...(Args) + 1] = {call.toJava(args)...};
    // The values' references belong to call, so this early return frees them too.
    if (!call.lookUp(name, signature)) return empty;
    Result result = invoke(call.env(), call.javaClass(), call.method(), values);
    // Checked before the result is used, since a JNI call that threw returns nothing meaningful.
    if (call.threw(name)) return empty;
    return result;
}

// The lambda returns a dummy 0 because callStatic needs a result type; failures are only logged,
// and the caller learns nothing of them.
template <typename... Args>
void callVoid(const char* name, const char* signature, Args... args) {
    callStatic(
        name, signature, 0,
        [](JNIEnv* env, jclass cls, jmethodID method, const jvalue* values) {
            env->CallStaticVoidMethodA(cls, method, values);
            return 0;
        },
        args...);
}

// False means either that Java said no or that the call failed; only the log tells the two apart.
template <typename... Args>
bool callBoolean(const char* name, const char* signature, Args... args) {
    return callStatic(
        name, signature, false,
        [](JNIEnv* env, jclass cls, jmethodID method, const jvalue* values) {
            return env->CallStaticBooleanMethodA(cls, method, values) == JNI_TRUE;
        },
        args...);
}

// For Java methods without arguments. As with the other numeric helpers, a failed call gives 0,
// the same as a real answer of 0.
int callInt(const char* name) {
    return callStatic(name, "()I", 0,
                      [](JNIEnv* env, jclass cls, jmethodID method, const jvalue* values) {
                          return static_cast<int>(env->CallStaticIntMethodA(cls, method, values));
                      });
}

float callFloat(const char* name) {
    return callStatic(
        name, "()F", 0.0f, [](JNIEnv* env, jclass cls, jmethodID method, const jvalue* values) {
            return static_cast<float>(env->CallStaticFloatMethodA(cls, method, values));
        });
}

// Java's long has 64 bits, so a size such as 3221225472 bytes (3 GB), too large for a signed
// 32-bit int, comes through whole.
template <typename... Args>
int64_t callLong(const char* name, const char* signature, Args... args) {
    return callStatic(
        name, signature, int64_t{0},
        [](JNIEnv* env, jclass cls, jmethodID method, const jvalue* values) {
            return static_cast<int64_t>(env->CallStaticLongMethodA(cls, method, values));
        },
        args...);
}

std::string callString(const char* name) {
    return callStatic(
        name, "()Ljava/lang/String;", std::string(),
        [](JNIEnv* env, jclass cls, jmethodID method, const jvalue* values) {
            auto object = static_cast<jstring>(env->CallStaticObjectMethodA(cls, method, values));
            // Reading the string would be a JNI call with an exception pending. The empty text
            // returned here is replaced by callStatic's own empty value once threw has cleared the
            // exception.
            if (env->ExceptionCheck()) return std::string();
            std::string text = utf8FromJava(env, object);
            // This reference was made inside the lambda, so StaticCall does not know of it and it
            // must be freed here, after the text is copied out.
            if (object) env->DeleteLocalRef(object);
            engine::trace("jni", "Return_Object %s", text.c_str());
            return text;
        });
}

// JNI signatures: argument types in brackets, then the result, where V is void and Z is boolean.
// They must match the Java declarations exactly, or the lookup fails.
const char* const kText2 = "(Ljava/lang/String;Ljava/lang/String;)V";
const char* const kTextToBoolean = "(Ljava/lang/String;)Z";

}  // namespace

MutualJava* MutualJava::shareMutualJava() {
    // A function-local static is initialised once even when threads race to it, and init has run
    // before any of them gets the pointer.
    static MutualJava* instance = [] {
        auto* made = new MutualJava();
        made->init();
        return made;
    }();
    return instance;
}

MutualJava::~MutualJava() = default;

bool MutualJava::init() {
    return true;
}

int MutualJava::getJNIEnv(JNIEnv** env) {
    *env = nullptr;
    if (!gCallbackObject.load()) engine::trace("jni", "gCallbackObject is null");
    JavaVM* vm = g_javaVM.load();
    if (!vm) {
        engine::trace("jni", "no Java VM available");
        return 0;
    }
    // GetEnv answers JNI_OK (0) on an attached thread and the negative JNI_EDETACHED on an unknown
    // one, which is what leads to the attach below.
    jint status = vm->GetEnv(reinterpret_cast<void**>(env), JNI_VERSION_1_4);
    engine::trace("jni", "GetEnv ret %d", status);
    if (status >= 0) return 0;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr) < 0) {
        engine::trace("jni", "Failed to get the environment using AttachCurrentThread()");
        *env = nullptr;
        return 0;
    }
    return 1;
}

void MutualJava::setJavaTools(JNIEnv* env, jobject tools) {
    JavaVM* vm = nullptr;
    // The VM is stored before the object. A call that falls between the two finds no class and
    // answers its empty value.
    if (env->GetJavaVM(&vm) == JNI_OK) g_javaVM.store(vm);
    // An earlier reference is kept: a worker thread may be calling through it.
    gCallbackObject.store(tools ? env->NewGlobalRef(tools) : nullptr);
}

// Must run before the box can be answered, because onAlertViewBack reads these fields. The button
// set is kept since a button's number alone does not say what was chosen.
void MutualJava::setMessageBoxParams(int buttons, void* userData,
                                     CGameUtility::MessageBoxCallback callback, int tag,
                                     int handler) {
    boxButtons = buttons;
    boxUserData = userData;
    boxCallback = callback;
    boxTag = tag;
    boxHandler = handler;
}

void MutualJava::setMessageBoxParams(int buttons, const CGameUtility::MessageBoxParams& params) {
    setMessageBoxParams(buttons, params.userData, params.callback, params.tag, params.handler);
}

void MutualJava::onAlertViewBack(int button) {
    CGameUtility::MessageResult result = CGameUtility::resultFor(boxButtons, button);
    if (boxCallback) boxCallback(result, boxUserData);
    // A handler of 0 means that no script function waits for the answer; the native call-back has
    // already run by then.
    if (boxHandler == 0) return;
    if (CZScriptEngineProtocol* scripts = CZScriptEngineManager::sharedManager()->getScriptEngine())
        scripts->executeOnMessageBoxResult(boxHandler, result, boxTag);
}

int MutualJava::test() {
    int value = callInt("test");
    engine::trace("jni", "test %d", value);
    return value;
}

std::string MutualJava::getDeviceID() {
    std::string id = callString("getDeviceID");
    engine::trace("jni", "getDeviceID = %s", id.c_str());
    return id;
}

// The four box methods differ only in the Java method they name. They return nothing: the choice
// comes back later through onAlertViewBack.
void MutualJava::MessageBox_BtnOK(const char* title, const char* text) {
    callVoid("MessageBoxBtnOK", kText2, title, text);
}

void MutualJava::MessageBox_BtnOKCancel(const char* title, const char* text) {
    callVoid("MessageBoxBtnOKCancel", kText2, title, text);
}

// The name is looked up exactly as spelled here, so correcting it on this side alone would break
// the call.
void MutualJava::MessageBox_BtnRetryCanel(const char* title, const char* text) {
    callVoid("MessageBoxBtnRetryCanel", kText2, title, text);
}

void MutualJava::MessageBox_BtnYESNO(const char* title, const char* text) {
    callVoid("MessageBoxBtnYESNO", kText2, title, text);
}

void MutualJava::openExplorer(const char* url) {
    callVoid("openExplorer", "(Ljava/lang/String;)V", url);
}

void MutualJava::enabledScreenLocked(bool enabled) {
    callVoid("enabledScreenLocked", "(Z)V", enabled);
}

void MutualJava::writeFileData(const char* first, const char* second) {
    callVoid("writeFileData", kText2, first, second);
}

bool MutualJava::copyAssetsDir(const char* source, const char* destination, std::string* reason) {
    struct Outcome {
        bool copied;
        std::string reason;
    };
    // The whole outcome travels as callStatic's result, so a failed call can carry a reason of its
    // own in the empty value.
    const Outcome outcome = callStatic(
        "copyAssetsDir", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
        Outcome{false, "the Java side's copyAssetsDir could not be called or threw (see the log)"},
        [](JNIEnv* env, jclass cls, jmethodID method, const jvalue* values) {
            auto object = static_cast<jstring>(env->CallStaticObjectMethodA(cls, method, values));
            // A pending exception makes the call pattern answer its empty outcome.
            if (env->ExceptionCheck()) return Outcome{false, std::string()};
            // Null is the success answer. A returned text such as "disk full" gives copied = false
            // with that text as the reason.
            if (!object) return Outcome{true, std::string()};
            Outcome failed{false, utf8FromJava(env, object)};
            env->DeleteLocalRef(object);
            return failed;
        },
        source, destination);
    // Written on success too, where it becomes empty, so an old reason does not linger in the
    // caller's string. A null pointer means the caller does not want it.
    if (reason) *reason = outcome.reason;
    return outcome.copied;
}

bool MutualJava::createDirectory(const char* path) {
    // A null path is replaced for the log only, as printing null with %s is undefined; Java
    // receives a null string.
    engine::trace("jni", "CZFileUtils createDirectory fileName = %s", path ? path : "(null)");
    return callBoolean("createDirectory", kTextToBoolean, path);
}

bool MutualJava::isDirectoryExists(const char* path) {
    engine::trace("jni", "CZFileUtils isDirectoryExists");
    return callBoolean("isDirectoryExists", kTextToBoolean, path);
}

bool MutualJava::removeDirectory(const char* path) {
    engine::trace("jni", "CZFileUtils removeDirectory");
    return callBoolean("removeDirectory", kTextToBoolean, path);
}

bool MutualJava::copyFile(const char* source, const char* destination, bool overwrite) {
    engine::trace("jni", "CZFileUtils copyFile");
    // The final Z in the argument list takes overwrite, which the bool form of toJava converts.
    return callBoolean("copyFile", "(Ljava/lang/String;Ljava/lang/String;Z)Z", source, destination,
                       overwrite);
}

bool MutualJava::deleteFile(const char* path) {
    engine::trace("jni", "CZFileUtils deleteFile");
    return callBoolean("deleteFile", kTextToBoolean, path);
}

float MutualJava::getBatteryLeve() {
    engine::trace("jni", "getBatteryLeve");
    return callFloat("getBatteryLeve");
}

bool MutualJava::isWIFIEnabled() {
    engine::trace("jni", "isWIFIEnabled");
    return callBoolean("isWIFIEnabled", "()Z");
}

bool MutualJava::is3GEnabled() {
    engine::trace("jni", "is3GEnabled");
    return callBoolean("is3GEnabled", "()Z");
}

unsigned int MutualJava::getNetState(const char*) {
    engine::trace("jni", "getNetState");
    // The cast keeps the bits, so a Java answer of -1 would arrive as 4294967295; a failed call
    // gives 0.
    return static_cast<unsigned int>(callInt("getNetState"));
}

float MutualJava::getThisProcessMemeryInfo() {
    return callFloat("getThisProcessMemeryInfo");
}

int64_t MutualJava::getAvailableInternalMemorySize() {
    return callLong("getAvailableInternalMemorySize", "()J");
}

int64_t MutualJava::getTotalInternalMemorySize() {
    return callLong("getTotalInternalMemorySize", "()J");
}

std::string MutualJava::getClientVersion() {
    return callString("getClientVersion");
}

int64_t MutualJava::GetCurTimeFrom1970() {
    return callLong("GetCurTimeFrom1970", "()J");
}

int64_t MutualJava::GetUnixTimeFromStringTime(const char* text) {
    return callLong("GetUnixTimeFromStringTime", "(Ljava/lang/String;)J", text);
}

std::string MutualJava::getChannelID() {
    std::string id = callString("getChannelID");
    engine::trace("jni", "--------------getChannelID = %s", id.c_str());
    return id;
}

void MutualJava::CapAppTrackPoint() {
    // The Java method's name differs from this one's, so search for the quoted name on the Java
    // side.
    callVoid("TalkingDataAppCpaTrackPoint", "()V");
}

void MutualJava::exitGame() {
    callVoid("exitGame", "()V");
}

void MutualJava::ShowExitGameMessageBox() {
    // Asks whether to quit the game. Passing this as user data is sound because the shared
    // instance is never freed, however late the answer comes.
    CGameUtility::MessageBox("是否确定退出游戏", "友情提示", CGameUtility::mbbtnYesNo, this,
                             &MessageBoxSite::OnExitCallBack);
}

void MutualJava::onExitCallBack(CGameUtility::MessageResult result, void*) {
    // Set for either answer and before exitGame, so a No also leaves the flag true again.
    exitController = true;
    if (result == CGameUtility::MsgResultYes) exitGame();
}

// Static, so it fits a plain function pointer; userData must be the MutualJava that
// ShowExitGameMessageBox passed, as the cast is unchecked.
void MessageBoxSite::OnExitCallBack(CGameUtility::MessageResult result, void* userData) {
    static_cast<MutualJava*>(userData)->onExitCallBack(result, userData);
}

extern "C" {

// The VM finds these exports by symbol name, which spells out the Java package, class and method;
// renaming either side alone breaks the link. This one has to be called before other bridge calls
// can reach Java.
JNIEXPORT void JNICALL Java_com_quorvan_qevxy_JavaTools_setJNIEnv(JNIEnv* env, jobject tools) {
    MutualJava::setJavaTools(env, tools);
    engine::trace("jni", "Java_com_quorvan_qev_JavaTools_setJNIEnv");
}

// Reports the first button. The answer is handled on the calling thread, so Java must call this on
// the main one.
JNIEXPORT void JNICALL Java_com_quorvan_qevxy_JavaTools_AlertViewBack1(JNIEnv*, jobject) {
    engine::trace("jni", "Java_com_quorvan_qev_JavaTools_AlertViewBack1");
    MutualJava::shareMutualJava()->onAlertViewBack(1);
}

// Reports the second button, with the same rule about the thread.
JNIEXPORT void JNICALL Java_com_quorvan_qevxy_JavaTools_AlertViewBack2(JNIEnv*, jobject) {
    engine::trace("jni", "Java_com_quorvan_qev_JavaTools_AlertViewBack1");
    engine::trace("jni", "Java_com_quorvan_qev_JavaTools_AlertViewBack1");
    MutualJava::shareMutualJava()->onAlertViewBack(2);
}

}  // extern "C"
