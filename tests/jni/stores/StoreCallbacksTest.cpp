// Every store export the Java side calls, through the real JVM into the game's
// script engine: the handler slot each one reads and what the script function
// receives, with the nil and empty-text rules; handler replacement; the
// delayed calls; results from other threads.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "StderrCapture.h"
#include "StoreTestSupport.h"
#include "app/MutualJava.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "stores/SDK360Serv.h"
#include "stores/SDK91Serv.h"
#include "stores/SDKDJServ.h"
#include "stores/SDKDKServ.h"
#include "stores/SDKUCServ.h"
#include "stores/SDKWDServ.h"
#include "stores/SDKXYServ.h"
#include "stores/SDKXiaoMiServ.h"
#include "stores/SDKYYHServ.h"
#include "stores/StoreResults.h"

using namespace testing_support;

namespace {

const char* const kText = "Ljava/lang/String;";

// Joins parameter codes into a JNI method descriptor with a void return, so sig({"I", kText})
// gives "(ILjava/lang/String;)V". The order must match the Java declaration, or the method lookup
// fails.
std::string sig(std::initializer_list<const char*> params) {
    std::string s = "(";
    for (const char* p : params) s += p;
    return s + ")V";
}

// A slot of a bridge, seen as a setter.
using Slot = std::function<void(int)>;

// The setter keeps the bare bridge pointer, so the bridge has to outlive each row or test that
// holds the slot.
Slot scriptSlot(StoreBridge* bridge) {
    return [bridge](int h) { bridge->setScriptHandler(h); };
}
// The pay handler has a slot of its own, so a row that names the wrong one of the two sees no
// delivery and fails.
Slot paySlot(StoreBridge* bridge) {
    return [bridge](int h) { bridge->setPayCheckScriptHandler(h); };
}

// One export with the slot it should read and the text the script should see. The test fires a row
// twice, so fire has to be repeatable and makes its Java texts anew on each call. In expected,
// arguments are joined by commas, texts are quoted and a missing value is nil.
struct ExportRow {
    std::string name;
    Slot slot;
    std::function<void()> fire;  // calls the Java native
    std::string expected;        // what record(...) saw
};

// GoogleTest finds this by argument lookup and uses it to show a failing row by name; otherwise it
// would dump the struct's bytes.
void PrintTo(const ExportRow& row, std::ostream* out) {
    *out << row.name;
}

// Class names are in the slash form that FindClass takes, not the dotted Java form.
const char* const Q = "com/quorvan/qev/QihooBaseSDK";
const char* const ND = "com/quorvan/qev91/SDK91";
const char* const UC = "com/quorvan/qevuc/uc/SDKUC";
const char* const WD = "com/quorvan/wdj/SDKWD";
const char* const DK = "com/quorvan/qevDK/DKBaseSDK";
const char* const YYH = "com/quorvan/qevYYH/YYHBaseSDK";
const char* const DJ = "com/quorvan/qev/downjoy/SDKDJ";
const char* const MI = "com/quorvan/qev/mi/XiaoMiBaseSDK";
const char* const XY = "com/quorvan/qevxy/XYSDK";

// (boolean, String, String, String) logins of Duoku, AppChina and Xiaomi.
std::vector<ExportRow> flagLoginRows(const char* label, const char* cls, StoreBridge* bridge) {
    // The descriptors are captured by value below because the lambdas run long after this function
    // has returned; references to these locals would dangle.
    const std::string s = sig({"Z", kText, kText, kText});
    const std::string p = sig({"Z", kText});
    const std::string name(label);
    return {
        {name + "_LoginOk", scriptSlot(bridge),
         [cls, s] {
             callWrapper(cls, "LoginCallBack", s.c_str(), JNI_TRUE, javaText(u"uid-1"),
                         javaText(u"会话"), javaText(u""));
         },
         "true,\"uid-1\",\"会话\",\"\""},
        {name + "_LoginFailedReadsNoText", scriptSlot(bridge),
         [cls, s] {
             // Real texts are passed along with the false flag, so the expected nils prove that
             // the flag blanks them and not that they were absent.
             callWrapper(cls, "LoginCallBack", s.c_str(), JNI_FALSE, javaText(u"a"), javaText(u"b"),
                         javaText(u"c"));
         },
         "false,nil,nil,nil"},
        {name + "_PayOk", paySlot(bridge),
         [cls, p] { callWrapper(cls, "PayCallBack", p.c_str(), JNI_TRUE, javaText(u"order-3")); },
         "true,\"order-3\""},
        {name + "_PayFailedNullOrder", paySlot(bridge),
         [cls, p] { callWrapper(cls, "PayCallBack", p.c_str(), JNI_FALSE, nullptr); }, "false,nil"},
    };
}

// Runs while GoogleTest registers the parameterized tests, before a fixture's SetUp(). It may
// therefore fetch bridges and build lambdas, but calls into Java wrappers have to stay inside
// fire.
std::vector<ExportRow> exportRows() {
    SDK360Serv* q = SDK360Serv::shareSDK360Serv();
    SDK91Serv* nd = SDK91Serv::getInstance();
    // This tail starts with the quote that closes the event name: "\"init" + ndEvent reads
    // "init",true,nil,nil,nil. The events without texts share it, so each row adds just the
    // opening quote and the name.
    const std::string ndEvent = "\",true,nil,nil,nil";
    std::vector<ExportRow> rows = {
        {"Qihoo_LoginCallBack", scriptSlot(q),
         [] { callWrapper(Q, "LoginCallBack", sig({kText}).c_str(), javaText(u"code-1")); },
         "\"code-1\""},
        {"Qihoo_LoginCancel", scriptSlot(q), [] { callWrapper(Q, "LoginCancel", "()V"); }, "nil"},
        // The message is logged only.
        {"Qihoo_PayCallBack", paySlot(q),
         [] {
             callWrapper(Q, "PayCallBack", sig({"I", kText, kText, kText}).c_str(), 7,
                         javaText(u"msg"), javaText(u"a"), nullptr);
         },
         "7,\"a\",nil"},
        {"Qihoo_Finish360LoginAndStartGameCallBack", [q](int h) { q->setFinishScriptHandler(h); },
         [] { callWrapper(Q, "Finish360LoginAndStartGameCallBack", "()V"); }, ""},

        {"ND_InitCallBack", scriptSlot(nd), [] { callWrapper(ND, "InitCallBack", "()V"); },
         "\"init" + ndEvent},
        {"ND_LoginCallBack", scriptSlot(nd),
         [] {
             // The null sits between two texts to show that it becomes nil in its own place and
             // does not pull the third argument forward.
             callWrapper(ND, "LoginCallBack", sig({kText, kText, kText}).c_str(), javaText(u"a"),
                         nullptr, javaText(u"c"));
         },
         "\"login\",true,\"a\",nil,\"c\""},
        {"ND_SessionInvalidCallBack", scriptSlot(nd),
         [] { callWrapper(ND, "SessionInvalidCallBack", "()V"); }, "\"sessionInvalid" + ndEvent},
        {"ND_LeavePlatformStaysLoggedIn", scriptSlot(nd),
         [] { callWrapper(ND, "LeavePlatformCallBack", "(Z)V", JNI_FALSE); }, "\"leavel" + ndEvent},
        {"ND_LeavePlatformLoggedOut", scriptSlot(nd),
         [] { callWrapper(ND, "LeavePlatformCallBack", "(Z)V", JNI_TRUE); },
         "\"leavelogout" + ndEvent},
        {"ND_PauseCallBack", scriptSlot(nd), [] { callWrapper(ND, "PauseCallBack", "()V"); },
         "\"pauseexit" + ndEvent},
        {"ND_UniPayCallBack", paySlot(nd),
         [] {
             callWrapper(ND, "UniPayCallBack", sig({"I", kText, kText}).c_str(), 3, javaText(u"x"),
                         javaText(u"y"));
         },
         "3,\"x\",\"y\""},

        {"UC_LoginResultCallback", scriptSlot(SDKUCServ::getInstance()),
         [] {
             callWrapper(UC, "LoginResultCallback", sig({"I", kText}).c_str(), 0, javaText(u"sid"));
         },
         "0,\"sid\""},
        {"UC_PayCallback", paySlot(SDKUCServ::getInstance()),
         [] {
             // A negative code checks that the sign survives the trip, and the null order has to
             // arrive as nil, not as an empty text.
             callWrapper(UC, "PayCallback", sig({"I", kText}).c_str(), -1, nullptr);
         },
         "-1,nil"},

        {"WD_LoginResultCallback", scriptSlot(SDKWDServ::getInstance()),
         [] {
             callWrapper(WD, "LoginResultCallback", sig({"I", kText, kText, kText}).c_str(), 1,
                         javaText(u"a"), javaText(u"b"), javaText(u"c"));
         },
         "1,\"a\",\"b\",\"c\""},
        {"WD_PayResultCallback", paySlot(SDKWDServ::getInstance()),
         [] {
             callWrapper(WD, "PayResultCallback", sig({"I", kText}).c_str(), 2, javaText(u"o"));
         },
         "2,\"o\""},

        {"DJ_LoginCallBack", scriptSlot(SDKDJServ::getInstance()),
         [] {
             callWrapper(DJ, "LoginCallBack", sig({"I", kText, kText, kText}).c_str(), 5,
                         javaText(u"a"), nullptr, javaText(u"c"));
         },
         "5,\"a\",nil,\"c\""},
        {"DJ_PayCallBack", paySlot(SDKDJServ::getInstance()),
         [] {
             callWrapper(DJ, "PayCallBack", sig({"I", kText}).c_str(), 6, javaText(u"o"));
         },
         "6,\"o\""},

        {"XY_LoginOk", scriptSlot(SDKXYServ::getInstance()),
         [] {
             callWrapper(XY, "LoginCallBack", sig({"Z", kText, kText, kText}).c_str(), JNI_TRUE,
                         javaText(u"a"), javaText(u"b"), javaText(u"c"));
         },
         "true,\"a\",\"b\",\"c\""},
        // A failed login still hands over its third text.
        {"XY_LoginFailedKeepsTheThirdText", scriptSlot(SDKXYServ::getInstance()),
         [] {
             // Unlike the flag logins built by flagLoginRows(), where failure blanks all three
             // texts, this one blanks the first two and still delivers the third.
             callWrapper(XY, "LoginCallBack", sig({"Z", kText, kText, kText}).c_str(), JNI_FALSE,
                         javaText(u"a"), javaText(u"b"), javaText(u"reason"));
         },
         "false,nil,nil,\"reason\""},
        {"XY_PayOk", paySlot(SDKXYServ::getInstance()),
         [] {
             // The empty first text must stay "" and not turn into nil; a script can tell the two
             // apart.
             callWrapper(XY, "PayCallBack", sig({"I", kText, kText}).c_str(), 0, javaText(u""),
                         javaText(u"order-1"));
         },
         "0,\"\",\"order-1\""},
        {"XY_PayFailedGivesEmptyTexts", paySlot(SDKXYServ::getInstance()),
         [] {
             // With the non-zero code 3 both texts are dropped, yet they arrive as "" and not nil,
             // which differs from the failed logins.
             callWrapper(XY, "PayCallBack", sig({"I", kText, kText}).c_str(), 3, javaText(u"msg"),
                         javaText(u"order-2"));
         },
         "3,\"\",\"\""},
    };
    // Three stores share one callback shape, so their rows are generated: four each, twelve in
    // all. The label prefix keeps the test names distinct.
    for (auto more : {flagLoginRows("DK", DK, SDKDKServ::shareSDKDKServ()),
                      flagLoginRows("YYH", YYH, SDKYYHServ::shareSDKYYHServ()),
                      flagLoginRows("Mi", MI, SDKXiaoMiServ::shareSDKXiaoMiServ())}) {
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

// Runs once per row. The base class must be set up first, since the local frame and the wrappers
// need its JVM, and the teardown undoes the steps in the opposite order.
class StoreExportTest : public JniTest, public ::testing::WithParamInterface<ExportRow> {
protected:
    void SetUp() override {
        JniTest::SetUp();
        // The Java texts a test makes live until the test ends.
        testEnv()->PushLocalFrame(64);
        installStoreWrappers();
        // The shared bridges outlive a single test, so a handler left by an earlier one would
        // still sit in its slot and receive this test's results.
        clearStoreHandlers();
    }
    void TearDown() override {
        clearStoreHandlers();
        // Frees the Java texts made since the matching push; passing null means that no reference
        // is carried out of the frame.
        testEnv()->PopLocalFrame(nullptr);
        JniTest::TearDown();
    }
    ScriptRecorder scripts;
};

}  // namespace

TEST_P(StoreExportTest, HandsTheJavaValuesToTheHandlerOfItsSlot) {
    const ExportRow& row = GetParam();
    // Fired once with the slot empty: the result has to be dropped, not kept for later. If it were
    // kept, the second firing would show two deliveries and the size check below would fail.
    row.fire();
    EXPECT_TRUE(scripts.seen().empty()) << "delivered without a handler";

    row.slot(scripts.newHandler());
    row.fire();
    std::vector<std::string> seen = scripts.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], row.expected);
    row.slot(0);
}

// GoogleTest accepts letters, digits and underscores in these suffixes and needs each to be
// unique, so a new row's name has to follow both rules.
INSTANTIATE_TEST_SUITE_P(EveryExport, StoreExportTest, ::testing::ValuesIn(exportRows()),
                         [](const ::testing::TestParamInfo<ExportRow>& info) {
                             return info.param.name;
                         });

namespace {

// Shares the set-up of the export tests but also attaches the result queue to this thread, so that
// results coming from other threads can be told apart and held back.
class StoreHandlerTest : public JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        // The Java texts a test makes live until the test ends.
        testEnv()->PushLocalFrame(64);
        installStoreWrappers();
        clearStoreHandlers();
        // As the game's first handler does: this test thread is the main thread.
        StoreResults::attachToMainLoop();
    }
    void TearDown() override {
        clearStoreHandlers();
        testEnv()->PopLocalFrame(nullptr);
        JniTest::TearDown();
    }
    ScriptRecorder scripts;
};

}  // namespace

TEST_F(StoreHandlerTest, AReplacedHandlerIsReleasedAndTheNewOneKept) {
    SDKXYServ* xy = SDKXYServ::getInstance();
    const int first = scripts.newHandler();
    const int second = scripts.newHandler();
    // A third handler that is never put in a slot, so that a release aimed at the wrong id would
    // show up in the last check.
    const int bystander = scripts.newHandler();
    xy->setScriptHandler(first);
    xy->setScriptHandler(second);
    EXPECT_FALSE(scripts.isHeld(first));
    EXPECT_TRUE(scripts.isHeld(second));
    EXPECT_EQ(xy->getScriptHandler(), second);
    xy->unsetScriptHandler();
    EXPECT_FALSE(scripts.isHeld(second));
    EXPECT_EQ(xy->getScriptHandler(), 0);
    // Unsetting an already empty slot must release nothing; the bystander still being held
    // confirms it.
    xy->unsetScriptHandler();
    EXPECT_TRUE(scripts.isHeld(bystander));
}

TEST_F(StoreHandlerTest, EverySlotReleasesWhatItHeld) {
    std::vector<std::pair<const char*, std::function<void(int)>>> slots = {
        {"360 script", scriptSlot(SDK360Serv::shareSDK360Serv())},
        {"360 pay", paySlot(SDK360Serv::shareSDK360Serv())},
        {"360 finish", [](int h) { SDK360Serv::shareSDK360Serv()->setFinishScriptHandler(h); }},
        {"91 pay", paySlot(SDK91Serv::getInstance())},
        {"UC script", scriptSlot(SDKUCServ::getInstance())},
        {"WD pay", paySlot(SDKWDServ::getInstance())},
        {"DK script", scriptSlot(SDKDKServ::shareSDKDKServ())},
        {"YYH pay", paySlot(SDKYYHServ::shareSDKYYHServ())},
        {"DJ script", scriptSlot(SDKDJServ::getInstance())},
        {"Mi pay", paySlot(SDKXiaoMiServ::shareSDKXiaoMiServ())},
    };
    // Each slot is filled and then refilled, and it is the refill that must release the first
    // handler. The closing 0 empties the slot, so the second handler does not stay behind in a
    // shared bridge.
    for (auto& [name, set] : slots) {
        const int held = scripts.newHandler();
        set(held);
        set(scripts.newHandler());
        EXPECT_FALSE(scripts.isHeld(held)) << name;
        set(0);
    }
}

TEST_F(StoreHandlerTest, ADeletedScriptMadeBridgeReleasesItsHandlers) {
    // A separate instance instead of the shared one, because the test deletes it. Two different
    // slots are filled so that a destructor releasing just one of them would fail.
    auto* own = new SDK360Serv();
    const int script = scripts.newHandler();
    const int finish = scripts.newHandler();
    own->setScriptHandler(script);
    own->setFinishScriptHandler(finish);
    delete own;
    EXPECT_FALSE(scripts.isHeld(script));
    EXPECT_FALSE(scripts.isHeld(finish));
}

TEST_F(StoreHandlerTest, The360CloseExitViewReopensTheExitGate) {
    // The gate is shut first, so the true read afterwards can only come from the callback and not
    // from a value left by an earlier test.
    MutualJava::shareMutualJava()->setexitController(false);
    callWrapper(Q, "CloseExitView", "()V");
    EXPECT_TRUE(MutualJava::shareMutualJava()->getexitController());
    // The export reaches the exit gate alone; no script function may be called on the way.
    EXPECT_TRUE(scripts.seen().empty());
}

namespace {

// A running scene and frames, for the delayed calls and the queued results.
class StoreFrameTest : public StoreHandlerTest {
protected:
    void SetUp() override {
        StoreHandlerTest::SetUp();
        director()->setAnimationInterval(1.0 / 60);
        director()->startAnimation();
        director()->runWithScene(engine::Scene::create());
        // One frame runs before the check, so the scene is in place when the test body starts; the
        // delayed calls are counted as actions on that scene.
        director()->mainLoop();
        ASSERT_NE(director()->getRunningScene(), nullptr);
    }
    void TearDown() override {
        // The director is ended and given one more frame before the base teardown, while the JVM
        // and the script recorder are still there.
        director()->end();
        director()->mainLoop();
        StoreHandlerTest::TearDown();
    }
    static engine::Director* director() { return engine::Director::getInstance(); }
    // Frames run until done() holds, at most limit; the count run.
    int framesUntil(const std::function<bool()>& done, int limit = 20) {
        int frames = 0;
        // The condition is tested before each frame: if it already holds the result is 0, and if
        // it never holds the loop stops at limit instead of hanging.
        while (!done() && frames < limit) {
            director()->mainLoop();
            ++frames;
        }
        return frames;
    }
};

}  // namespace

TEST_F(StoreFrameTest, TheUcLogoutScriptRunsAFiftiethOfASecondLaterNotInsideTheCallback) {
    const char* const ran = "dofile luaScript/platform/uc/Logout.lua";
    StderrCapture capture;
    callWrapper(UC, "LogoutCallback", "()V");
    // Read before a frame has run, so text found here could only have been printed inside the
    // callback itself.
    std::string insideCallback = capture.text();
    EXPECT_EQ(insideCallback.find(ran), std::string::npos) << insideCallback;

    std::string log;
    int frames = 0;
    while (log.find(ran) == std::string::npos && frames < 20) {
        // A new capture for each pass holds the output of one frame. Adding it to log lets the
        // loop stop at the frame that first printed the line, which makes the count exact.
        StderrCapture frame;
        director()->mainLoop();
        log += frame.text();
        ++frames;
    }
    // 0.05 s at 60 frames a second: the third frame is the first past the delay.
    EXPECT_NE(log.find(ran), std::string::npos) << log;
    EXPECT_EQ(frames, 3) << log;
}

TEST_F(StoreFrameTest, The360ExitAsksForTheQuitDialogOnlyAfterTheDelay) {
    SDK360Serv::shareSDK360Serv()->exitGame();
    // No frame has run yet, so a call counted here would mean that exitGame() went to Java
    // directly.
    EXPECT_EQ(doubleCallCount(), 0);
    const int frames = framesUntil([] { return doubleCallCount() > 0; });
    ASSERT_EQ(doubleCallCount(), 1);
    EXPECT_EQ(doubleCallName(0), "QihooBaseSDK.doSdkQuit");
    // Frames are counted from the request: after two the dialog must not have been asked for, and
    // the third has to ask for it. The count of 1 above also rules out a repeated request.
    EXPECT_EQ(frames, 3);
}

TEST_F(StoreFrameTest, ResultsFromAnotherThreadWaitForTheMainThreadsNextFrameInOrder) {
    SDKXYServ::getInstance()->setScriptHandler(scripts.newHandler());
    SDKXYServ::getInstance()->setPayCheckScriptHandler(scripts.newHandler());
    JavaVM* vm = testJvm();
    // The worker captures the VM and not an environment, because a JNIEnv is valid on its own
    // thread alone. Attaching gives this thread one of its own.
    std::thread worker([vm] {
        JNIEnv* env = nullptr;
        vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
        // On a thread attached from native code there is no Java caller, so FindClass uses the
        // system class loader and the class has to be on the JVM's class path.
        jclass cls = env->FindClass(XY);
        jmethodID login = env->GetStaticMethodID(
            cls, "LoginCallBack", "(ZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        jmethodID pay =
            env->GetStaticMethodID(cls, "PayCallBack", "(ILjava/lang/String;Ljava/lang/String;)V");
        jstring a = env->NewStringUTF("uid"), b = env->NewStringUTF("token"),
                c = env->NewStringUTF("name"), order = env->NewStringUTF("order-7");
        env->CallStaticVoidMethod(cls, login, JNI_TRUE, a, b, c);
        // Most JNI functions may not be called while an exception is pending, so it is cleared
        // before the next call. The test judges by what the scripts recorded.
        if (env->ExceptionCheck()) env->ExceptionClear();
        env->CallStaticVoidMethod(cls, pay, 0, b, order);
        if (env->ExceptionCheck()) env->ExceptionClear();
        env->DeleteLocalRef(cls);
        // Detaching also frees the thread's remaining local references, which is why the four
        // strings are not deleted one by one.
        vm->DetachCurrentThread();
    });
    // Joining first means both Java calls have returned, so the checks that follow see a settled
    // queue: one login plus one payment makes 2.
    worker.join();
    EXPECT_TRUE(scripts.seen().empty()) << "delivered on the worker thread";
    EXPECT_EQ(StoreResults::pendingCount(), 2u);

    // A single frame has to empty the whole queue and keep the order of the calls, login first and
    // payment second, although they go to different handlers.
    director()->mainLoop();
    std::vector<std::string> seen = scripts.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "true,\"uid\",\"token\",\"name\"");
    EXPECT_EQ(seen[1], "0,\"token\",\"order-7\"");
    EXPECT_EQ(StoreResults::pendingCount(), 0u);
}

TEST_F(StoreFrameTest, AUcLogoutFromAnotherThreadIsScheduledOnTheMainThread) {
    JavaVM* vm = testJvm();
    std::thread worker([vm] {
        JNIEnv* env = nullptr;
        vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
        jclass cls = env->FindClass(UC);
        env->CallStaticVoidMethod(cls, env->GetStaticMethodID(cls, "LogoutCallback", "()V"));
        if (env->ExceptionCheck()) env->ExceptionClear();
        env->DeleteLocalRef(cls);
        vm->DetachCurrentThread();
    });
    worker.join();
    // The logout waits in the same queue as the store results. The scene must have no action yet,
    // since the worker thread may not touch the scene.
    EXPECT_EQ(StoreResults::pendingCount(), 1u);
    EXPECT_EQ(director()->getRunningScene()->numberOfRunningActions(), 0u);
    // The frame takes the entry off the queue and turns it into one running action, the delayed
    // script call. The delay starts here, on the main thread, not when Java made the call.
    director()->mainLoop();
    EXPECT_EQ(StoreResults::pendingCount(), 0u);
    EXPECT_EQ(director()->getRunningScene()->numberOfRunningActions(), 1u);
}

TEST_F(StoreFrameTest, ResultsOnTheMainThreadAreDeliveredAtOnce) {
    SDKDKServ::shareSDKDKServ()->setPayCheckScriptHandler(scripts.newHandler());
    callWrapper(DK, "PayCallBack", "(ZLjava/lang/String;)V", JNI_TRUE, javaText(u"o"));
    // No frame runs between the call and this check. SetUp() attached this thread as the main one,
    // so the result skips the queue and the pending count stays 0.
    EXPECT_EQ(scripts.seen().size(), 1u);
    EXPECT_EQ(StoreResults::pendingCount(), 0u);
}
