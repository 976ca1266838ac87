// The bridge's static calls against a real JVM and the recording JavaTools.
#include <jni.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "JniTest.h"
#include "StderrCapture.h"
#include "TestJvm.h"
#include "app/MutualJava.h"
#include "engine/platform/JniHelper.h"

using namespace testing_support;

// The hook the VM runs when it loads the library. Declared here so that LoadHookTest can also call
// it by hand.
extern "C" jint JNI_OnLoad(JavaVM* vm, void* reserved);

namespace {

MutualJava* bridge() {
    return MutualJava::shareMutualJava();
}

// Rows compare results as text, so a bool has to be spelled the same way as in expectedResult.
std::string str(bool value) {
    return value ? "true" : "false";
}

// One row per Java method: how the native side calls it, what the double answers
// (empty: no answer set), the arguments Java must receive and the native result.
struct BridgeRow {
    const char* javaMethod;
    // Runs the bridge call only when the test invokes it and turns the result into text, which
    // lets one test body serve int, bool, float and string methods alike.
    std::function<std::string()> call;
    std::u16string answer;
    // Arguments in the text form the double records, in Java parameter order. A Java boolean is
    // therefore expected as "true", and an empty list means the method takes nothing.
    std::vector<std::u16string> expectedArgs;
    // The native result as text, or "-" for a call that returns nothing.
    std::string expectedResult;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the method name for a
// failed row. Without it the struct would be dumped as raw bytes.
void PrintTo(const BridgeRow& row, std::ostream* out) {
    *out << row.javaMethod;
}

// The two texts cover UTF-8 sequences of two bytes (Ü), three bytes (标) and four bytes (😀). The
// last is a surrogate pair in UTF-16 and is encoded differently in JNI's modified UTF-8, so a
// conversion that mixes the two encodings fails here.
const char kTitle[] = "标题 Ünïcode";
const char kText[] = "正文 😀 text";

// Builds the table that BridgeCallTest runs through. Nothing here touches the bridge or the JVM,
// because each call sits in a lambda. A new bridge method needs one more row, with a javaMethod
// that no other row uses.
std::vector<BridgeRow> bridgeRows() {
    // Adapts a call without a result to the signature of BridgeRow::call by answering "-" after it
    // ran.
    auto none = [](std::function<void()> f) {
        return [f] {
            f();
            return std::string("-");
        };
    };
    // kTitle and kText again as UTF-16, the form in which the doubles hand arguments back. The two
    // pairs must be changed together.
    std::vector<std::u16string> titleText = {u"标题 Ünïcode", u"正文 😀 text"};
    return {
        {"test", [] { return std::to_string(bridge()->test()); }, u"42", {}, "42"},
        {"getDeviceID", [] { return bridge()->getDeviceID(); }, u"设备-Ω-😀", {}, "设备-Ω-😀"},
        {"MessageBoxBtnOK", none([] { bridge()->MessageBox_BtnOK(kTitle, kText); }), u"", titleText,
         "-"},
        {"MessageBoxBtnOKCancel", none([] { bridge()->MessageBox_BtnOKCancel(kTitle, kText); }),
         u"", titleText, "-"},
        {"MessageBoxBtnRetryCanel", none([] { bridge()->MessageBox_BtnRetryCanel(kTitle, kText); }),
         u"", titleText, "-"},
        {"MessageBoxBtnYESNO", none([] { bridge()->MessageBox_BtnYESNO(kTitle, kText); }), u"",
         titleText, "-"},
        {"openExplorer",
         none([] { bridge()->openExplorer("http://127.0.0.1/ü"); }),
         u"",
         {u"http://127.0.0.1/ü"},
         "-"},
        {"enabledScreenLocked",
         none([] { bridge()->enabledScreenLocked(true); }),
         u"",
         {u"true"},
         "-"},
        {"writeFileData",
         none([] { bridge()->writeFileData("one", "two"); }),
         u"",
         {u"one", u"two"},
         "-"},
        // null: the copy is whole; a text: why not.
        {"copyAssetsDir",
         [] { return str(bridge()->copyAssetsDir("img", "/w/doc", nullptr)); },
         u"",
         {u"img", u"/w/doc"},
         "true"},

        {"createDirectory",
         [] { return str(bridge()->createDirectory("/w/新")); },
         u"true",
         {u"/w/新"},
         "true"},
        {"isDirectoryExists",
         [] { return str(bridge()->isDirectoryExists("/w/d")); },
         u"true",
         {u"/w/d"},
         "true"},
        {"removeDirectory",
         [] { return str(bridge()->removeDirectory("/w/d")); },
         u"true",
         {u"/w/d"},
         "true"},
        {"copyFile",
         [] { return str(bridge()->copyFile("/w/a", "/w/b", true)); },
         u"true",
         {u"/w/a", u"/w/b", u"true"},
         "true"},
        {"deleteFile",
         [] { return str(bridge()->deleteFile("/w/a")); },
         u"true",
         {u"/w/a"},
         "true"},
        {"getBatteryLeve",
         [] { return std::to_string(bridge()->getBatteryLeve()); },
         u"0.75",
         {},
         "0.750000"},
        {"isWIFIEnabled", [] { return str(bridge()->isWIFIEnabled()); }, u"true", {}, "true"},
        {"is3GEnabled", [] { return str(bridge()->is3GEnabled()); }, u"true", {}, "true"},
        // The Java int is taken as unsigned.
        {"getNetState",
         [] { return std::to_string(bridge()->getNetState("ignored")); },
         u"-1",
         {},
         "4294967295"},
        {"getThisProcessMemeryInfo",
         [] { return std::to_string(bridge()->getThisProcessMemeryInfo()); },
         u"123.5",
         {},
         "123.500000"},
        {"getAvailableInternalMemorySize",
         [] { return std::to_string(bridge()->getAvailableInternalMemorySize()); },
         u"6442450944",
         {},
         "6442450944"},
        {"getTotalInternalMemorySize",
         [] { return std::to_string(bridge()->getTotalInternalMemorySize()); },
         u"3221225472",
         {},
         "3221225472"},
        {"getClientVersion",
         [] { return bridge()->getClientVersion(); },
         u"1.2.3.4",
         {},
         "1.2.3.4"},
        {"GetCurTimeFrom1970",
         [] { return std::to_string(bridge()->GetCurTimeFrom1970()); },
         u"1700000000123",
         {},
         "1700000000123"},
        {"GetUnixTimeFromStringTime",
         [] { return std::to_string(bridge()->GetUnixTimeFromStringTime("2024-01-02 03:04:05")); },
         u"-1704164645000",
         {u"2024-01-02 03:04:05"},
         "-1704164645000"},
        {"getChannelID",
         [] { return bridge()->getChannelID(); },
         u"渠道 channel",
         {},
         "渠道 channel"},
        {"TalkingDataAppCpaTrackPoint", none([] { bridge()->CapAppTrackPoint(); }), u"", {}, "-"},
        {"exitGame", none([] { bridge()->exitGame(); }), u"", {}, "-"},
    };
}

// WithParamInterface adds GetParam() to a fixture that already has its own test base, which
// TestWithParam could not do without a second one.
class BridgeCallTest : public JniTest, public ::testing::WithParamInterface<BridgeRow> {};

}  // namespace

// Runs one row: set the double's answer, make the native call, then compare what Java recorded,
// what came back and what was logged. Taking getNetState, the double answers -1, the native side
// reads it as unsigned and the row expects "4294967295".
TEST_P(BridgeCallTest, CallsTheJavaMethodWithItsArgumentsAndConvertsTheResult) {
    const BridgeRow& row = GetParam();
    // An empty answer is left unset instead of being sent as "", so the double keeps its default.
    // For copyAssetsDir that difference decides the result: no answer means success, while a text
    // is a reason for failure.
    if (!row.answer.empty()) setDoubleResult(row.javaMethod, row.answer);
    // Opened after the answer is set and read before the checks, so the log covers row.call() and
    // nothing else.
    StderrCapture capture;
    std::string result = row.call();
    std::string log = capture.text();

    // ASSERT, because the checks below read call number 0, which must exist.
    ASSERT_EQ(doubleCallCount(), 1) << log;
    EXPECT_EQ(doubleCallName(0), row.javaMethod);
    // The counts must agree before the loop asks the double for each argument by index.
    ASSERT_EQ(doubleArgCount(0), static_cast<int>(row.expectedArgs.size()));
    for (size_t i = 0; i < row.expectedArgs.size(); ++i) {
        EXPECT_TRUE(doubleArg(0, static_cast<int>(i)) == row.expectedArgs[i]) << "argument " << i;
    }
    EXPECT_EQ(result, row.expectedResult);
    // The log says CallStaticVoidMethod whatever the Java method returns, so rows with text or
    // number results look for the same words.
    EXPECT_NE(log.find(std::string("CallStaticVoidMethod ") + row.javaMethod), std::string::npos)
        << log;
    // This is the message of a failed method lookup, which MissingMethodTest provokes on purpose.
    // Here it would mean that a name or signature does not match the double.
    EXPECT_EQ(log.find("GetMethodID() Error"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(EveryJavaMethod, BridgeCallTest, ::testing::ValuesIn(bridgeRows()),
                         [](const ::testing::TestParamInfo<BridgeRow>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique in the suite. The Java method names meet both conditions.
                             return std::string(info.param.javaMethod);
                         });

using BridgeLogTest = JniTest;

// Guards against a copy the Java side could not finish being taken as done.
TEST_F(BridgeLogTest, ACopyOfAssetsThatJavaAnswersWithAReasonFailsWithIt) {
    // Any text from Java is the reason for an incomplete copy, so the call must answer false and
    // hand the text on unchanged.
    setDoubleResult("copyAssetsDir", u"/w/doc/font/hbgz.TTF: No space left on device");
    std::string reason;
    EXPECT_FALSE(bridge()->copyAssetsDir("font", "/w/doc", &reason));
    EXPECT_EQ(reason, "/w/doc/font/hbgz.TTF: No space left on device");
}

// Checks the log wording itself: the general lines of a call, the returned value and the extra
// line of single operations. Changing one of these messages in the bridge means changing it here.
TEST_F(BridgeLogTest, LogsTheLinesOfTheCallPatternAndOfEachOperation) {
    setDoubleResult("getDeviceID", u"dev-1");
    setDoubleResult("getChannelID", u"chan-1");
    StderrCapture capture;
    bridge()->getDeviceID();
    bridge()->getChannelID();
    bridge()->createDirectory("/w/x");
    // The argument does not travel to Java, as the empty argument list in this method's row shows,
    // so null is accepted.
    bridge()->getNetState(nullptr);
    std::string log = capture.text();

    for (const char* line :
         {"GetEnv ret 0", "GetStaticMethodID", "Return_Object dev-1", "getDeviceID = dev-1",
          "Return_Object chan-1", "--------------getChannelID = chan-1",
          "CZFileUtils createDirectory fileName = /w/x", "getNetState"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // The operation announces itself before the Java call is made, so its line has to stand
    // earlier in the log.
    EXPECT_LT(log.find("CZFileUtils createDirectory"),
              log.find("CallStaticVoidMethod createDirectory"));
}

TEST_F(BridgeLogTest, AJavaExceptionIsClearedAndGivesTheEmptyResult) {
    // Integer.parseInt of a non-number throws inside the double.
    setDoubleResult("test", u"not a number");
    // The second answer makes a long-valued method throw as well, so both the int and the long
    // path are covered.
    setDoubleResult("getTotalInternalMemorySize", u"x");
    // The next bridge call follows directly on this one. Had the exception stayed pending, that
    // call would go into JNI with it, which JNI forbids for most functions.
    EXPECT_EQ(bridge()->test(), 0);
    EXPECT_EQ(bridge()->getTotalInternalMemorySize(), 0);
    EXPECT_FALSE(testEnv()->ExceptionCheck());
}

// Each malformed byte becomes one U+FFFD: FF, C0 and 80 give three of them, and the text around
// them survives. C0 80 is how modified UTF-8 writes a NUL, yet here it counts as two bad bytes and
// not as a character.
TEST_F(BridgeLogTest, MalformedUtf8ReachesJavaAsReplacementCharacters) {
    bridge()->openExplorer("bad\xFF\xC0\x80!");
    ASSERT_EQ(doubleCallCount(), 1);
    EXPECT_TRUE(doubleArg(0, 0) == u"bad\xFFFD\xFFFD\xFFFD!");
}

TEST_F(BridgeLogTest, AJavaNullStringBecomesEmptyText) {
    // No answer was set, so the double returns null. The capture only keeps the log lines out of
    // the test output, and its destructor puts stderr back.
    StderrCapture capture;
    EXPECT_EQ(bridge()->getClientVersion(), "");
    EXPECT_EQ(doubleCallCount(), 1);
}

using MissingMethodTest = JniTest;

// Hands the bridge an object whose class has none of the expected methods. Each call must log the
// failed lookup, skip the Java call and return the empty value of its type: 0, "", false or 0.0.
TEST_F(MissingMethodTest, AClassWithoutTheMethodsIsLoggedAndCallsNothing) {
    JNIEnv* env = testEnv();
    jclass objectClass = env->FindClass("java/lang/Object");
    // AllocObject makes the instance without running a constructor, which is enough since only its
    // class matters here.
    jobject plain = env->AllocObject(objectClass);
    // The setter is static, so this object stays in effect beyond the calls below until the second
    // setJavaTools call replaces it.
    MutualJava::setJavaTools(env, plain);

    StderrCapture capture;
    EXPECT_EQ(bridge()->test(), 0);
    EXPECT_EQ(bridge()->getDeviceID(), "");
    EXPECT_FALSE(bridge()->createDirectory("/w"));
    EXPECT_EQ(bridge()->getBatteryLeve(), 0.0f);
    EXPECT_EQ(bridge()->getTotalInternalMemorySize(), 0);
    bridge()->exitGame();
    std::string log = capture.text();

    for (const char* name : {"test", "getDeviceID", "createDirectory", "getBatteryLeve",
                             "getTotalInternalMemorySize", "exitGame"}) {
        EXPECT_NE(log.find(std::string("GetMethodID() Error.....") + name), std::string::npos)
            << name << "\n"
            << log;
    }
    // A failed lookup must end the call there. Going on with a null method ID would be undefined
    // behaviour in JNI.
    EXPECT_EQ(log.find("CallStaticVoidMethod"), std::string::npos);
    // GetStaticMethodID leaves a NoSuchMethodError pending when it finds nothing, so the bridge
    // has to clear it after each failed lookup.
    EXPECT_FALSE(env->ExceptionCheck());

    // The doubles again, so that the calls reach them.
    jmethodID constructor = env->GetMethodID(toolsClass(), "<init>", "()V");
    jobject tools = env->NewObject(toolsClass(), constructor);
    MutualJava::setJavaTools(env, tools);
    // Still zero, which shows that none of the six calls above reached the doubles. The single
    // call that follows then counts as one.
    EXPECT_EQ(doubleCallCount(), 0);
    bridge()->exitGame();
    EXPECT_EQ(doubleCallCount(), 1);
    // This thread is native code that does not return into Java, so local references are not
    // released for it and would pile up over the tests.
    env->DeleteLocalRef(tools);
    env->DeleteLocalRef(plain);
    env->DeleteLocalRef(objectClass);
}

using ThreadAttachTest = JniTest;

// Makes two bridge calls from a plain native thread and asks the VM about that thread before and
// after them. Both answers must be JNI_EDETACHED, so the bridge cleans up whatever it attached.
TEST_F(ThreadAttachTest, AThreadTheVmDoesNotKnowIsAttachedForOneCallAndDetachedAfter) {
    JavaVM* vm = testJvm();
    setDoubleResult("getChannelID", u"ch");
    jint before = 0, after = 0;
    std::string channel;
    std::thread worker([&] {
        JNIEnv* env = nullptr;
        // GetEnv only asks and never attaches, so this probe does not disturb what is being
        // tested.
        before = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
        channel = bridge()->getChannelID();
        bridge()->CapAppTrackPoint();
        after = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
    });
    // The worker writes to locals captured by reference, so they may be read only after the join.
    worker.join();

    EXPECT_EQ(before, JNI_EDETACHED);
    EXPECT_EQ(after, JNI_EDETACHED);
    EXPECT_EQ(channel, "ch");
    ASSERT_EQ(doubleCallCount(), 2);
    // The doubles record the Java thread of each call. The worker's attachment is a thread of its
    // own and must not appear as the main one.
    EXPECT_NE(doubleThreadName(0), "main");
    // Each call attached afresh, so Java saw two different threads.
    EXPECT_NE(doubleThreadId(0), doubleThreadId(1));
}

// The counterpart for an attached thread: the bridge must not detach what it did not attach, or
// testEnv() would be unusable for the rest of the process.
TEST_F(ThreadAttachTest, AThreadTheVmKnowsStaysAttached) {
    JavaVM* vm = testJvm();
    EXPECT_EQ(bridge()->test(), 0);
    JNIEnv* env = nullptr;
    EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4), JNI_OK);
    // A JNIEnv belongs to one thread, so the same pointer shows that the call left this thread's
    // attachment alone.
    EXPECT_EQ(env, testEnv());
    JNIEnv* bridgeEnv = nullptr;
    // 0 means that the thread already had an environment, so the caller owes no detach.
    // GetJniEnvAttachesAnUnknownThreadAndSaysSo covers the other answer, 1.
    EXPECT_EQ(MutualJava::getJNIEnv(&bridgeEnv), 0);
    EXPECT_EQ(bridgeEnv, testEnv());
}

using LoadHookTest = JniTest;

TEST_F(LoadHookTest, LoadingTheLibraryHandsTheVmToTheEngineAndAnswersJni14) {
    // The double loaded the library at start, so the hook has already run once.
    EXPECT_EQ(engine::JniHelper::getJavaVM(), testJvm());
    // The hook must bear a second run. The value is JNI_VERSION_1_4, with major version 1 in the
    // upper 16 bits and minor version 4 in the lower.
    EXPECT_EQ(JNI_OnLoad(testJvm(), nullptr), 0x10004);
}

namespace {

// Thread.activeCount counts the live threads in the caller's thread group and its subgroups,
// including some that are not the test's. Only the difference between two readings is meaningful.
int liveJavaThreads() {
    JNIEnv* env = testEnv();
    jclass thread = env->FindClass("java/lang/Thread");
    jint count =
        env->CallStaticIntMethod(thread, env->GetStaticMethodID(thread, "activeCount", "()I"));
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(thread);
    return count;
}

}  // namespace

TEST_F(ThreadAttachTest, GetJniEnvAttachesAnUnknownThreadAndSaysSo) {
    JavaVM* vm = testJvm();
    int attached = -1;
    JNIEnv* env = nullptr;
    std::thread worker([&] {
        attached = MutualJava::getJNIEnv(&env);
        // An answer of 1 passes the duty to detach to the caller, and JNI requires an attached
        // native thread to detach before it ends.
        if (attached == 1) vm->DetachCurrentThread();
    });
    worker.join();
    EXPECT_EQ(attached, 1);
    // The environment died with the detach, so the pointer may only be compared here, not used.
    EXPECT_NE(env, nullptr);
}

// Unlike the bridge, which attaches for each call, the engine helper attaches once and keeps the
// thread attached. Two requests must give the same environment, and GetEnv must answer JNI_OK
// between them and the thread's end.
TEST_F(LoadHookTest, TheEngineHelperKeepsAWorkerAttachedUntilItEnds) {
    JavaVM* vm = testJvm();
    int threadsBefore = liveJavaThreads();
    JNIEnv* first = nullptr;
    JNIEnv* second = nullptr;
    jint during = 0;
    std::thread worker([&] {
        first = engine::JniHelper::getEnv();
        second = engine::JniHelper::getEnv();
        JNIEnv* env = nullptr;
        during = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
    });
    // The thread's exit work is finished when join returns, so the detach is already done when the
    // threads are counted again.
    worker.join();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(during, JNI_OK);
    // Detached as the thread ended, so its Java thread is gone too.
    EXPECT_EQ(liveJavaThreads(), threadsBefore);
}
