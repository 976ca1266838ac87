// Every store operation the scripts call, against the recording wrappers in a
// real JVM: which Java methods run, with which signature-typed arguments, in
// which order, and what the operation answers.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "StderrCapture.h"
#include "StoreTestSupport.h"
#include "app/MutualJava.h"
#include "stores/SDK360Serv.h"
#include "stores/SDK91Serv.h"
#include "stores/SDKDJServ.h"
#include "stores/SDKDKServ.h"
#include "stores/SDKUCServ.h"
#include "stores/SDKWDServ.h"
#include "stores/SDKXYServ.h"
#include "stores/SDKXiaoMiServ.h"
#include "stores/SDKYYHServ.h"
#include "stores/StoreJava.h"

using namespace testing_support;

namespace {

// A boolean answer is compared as text, so it takes the same words that the doubles are given in a
// row's answers.
std::string str(bool value) {
    return value ? "true" : "false";
}

// An operation: what it calls in Java, what the doubles answer first, and the
// native result ("-" for none).
struct OperationRow {
    const char* name;
    std::function<std::string()> call;
    std::vector<JavaCall> expected;
    // Pairs of "Class.method" and the answer its double gives, set before the operation runs. The
    // empty default lets a row end after its expected calls.
    std::vector<std::pair<const char*, const char*>> answers = {};
    // The default equals what none() returns, so rows for void operations leave it out. An
    // operation that answers an empty string, such as Qihoo_payCost, has to say "" because that
    // differs from "-".
    std::string result = "-";
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OperationRow. A failure then names the row instead of dumping the bytes of the struct.
void PrintTo(const OperationRow& row, std::ostream* out) {
    *out << row.name;
}

// Gives a void operation the signature that OperationRow::call needs. The callable is copied into
// the closure, because it runs long after the expression that built it has ended.
template <typename F>
std::function<std::string()> none(F f) {
    return [f] {
        f();
        return std::string("-");
    };
}

// The exit confirmation goes through JavaTools (title first).
const JavaCall kExitBox = {"MessageBoxBtnYESNO", {u"友情提示", u"是否确定退出游戏"}};

// The values count up in the order of the setters the row expects, so two swapped fields show as,
// say, p4 where p3 belongs.
PayInfo qihooRecord() {
    PayInfo info;
    info.access_token = "p1";
    info.user_id = "p2";
    info.user_name = "p3";
    info.product_id = "p4";
    info.product_name = "p5";
    info.product_price = "p6";
    info.order_id = "p7";
    info.notify_url = "p8";
    info.appExt1 = "p9";
    info.appExt2 = "p10";
    return info;
}

// Fits a record type that has these six fields; the rows use it for DKPayInfo and YYHPayInfo. The
// values match sixSetters() one for one, and the Chinese name checks that text beyond ASCII
// reaches Java as the right UTF-16.
template <typename Record>
Record sixFieldRecord() {
    Record info;
    info.user_id = "u";
    info.product_price = "9.99";
    info.user_name = "名字";
    info.product_id = "gem";
    info.product_name = "Gem";
    info.pay_des = "d";
    return info;
}

// The three "never-" values sit in fields that must not reach Java: no expected call carries them,
// so passing one on would break the call count or an argument check. The others, x1 to x11, follow
// the order of the expected setters.
XYPayInfo xyRecord() {
    XYPayInfo info;
    info.mResource_id = "never-1";
    info.mTaocan_id = "never-2";
    info.mPay_RMB = "x1";
    info.mNotify_url = "x2";
    info.mSid = "never-3";
    info.mPay_type = "x3";
    info.mCard_id = "x4";
    info.mCard_pass = "x5";
    info.mPrice_game = "x6";
    info.mProduct_name = "x7";
    info.mProduct_count = "x8";
    info.mBind_id = "x9";
    info.mAppExt1 = "x10";
    info.mAppExt2 = "x11";
    return info;
}

// The class name comes without its package, as the doubles record it: "DKBaseSDK" gives
// "DKBaseSDK.setUserID" as the first call.
std::vector<JavaCall> sixSetters(const std::string& cls) {
    return {{cls + ".setUserID", {u"u"}},        {cls + ".setProductPrice", {u"9.99"}},
            {cls + ".setUserName", {u"名字"}},   {cls + ".setProductID", {u"gem"}},
            {cls + ".setProductName", {u"Gem"}}, {cls + ".setPaydes", {u"d"}}};
}

// gtest builds this table while it registers the tests, before a fixture's SetUp has run. So the
// function only fetches the bridges and describes the calls; the operations themselves run later,
// from the closures.
std::vector<OperationRow> operationRows() {
    // The closures capture these pointers by value. A capture by reference would dangle once this
    // function returns, since the rows outlive it.
    SDK360Serv* q = SDK360Serv::shareSDK360Serv();
    SDK91Serv* nd = SDK91Serv::getInstance();
    SDKUCServ* uc = SDKUCServ::getInstance();
    SDKWDServ* wd = SDKWDServ::getInstance();
    SDKDKServ* dk = SDKDKServ::shareSDKDKServ();
    SDKYYHServ* yyh = SDKYYHServ::shareSDKYYHServ();
    SDKDJServ* dj = SDKDJServ::getInstance();
    SDKXiaoMiServ* mi = SDKXiaoMiServ::shareSDKXiaoMiServ();
    SDKXYServ* xy = SDKXYServ::getInstance();
    const std::string Q = "QihooBaseSDK", DK = "DKBaseSDK", YYH = "YYHBaseSDK";
    return {
        {"Qihoo_init", [q] { return str(q->init()); }, {}, {}, "true"},
        {"Qihoo_Login", none([q] { q->Login(); }), {{"QihooBaseSDK.doLogin", {u"false", u"true"}}}},
        {"Qihoo_isLogin", [q] { return str(q->isLogin()); }, {}, {}, "false"},
        {"Qihoo_switchAccount",
         none([q] { q->switchAccount(); }),
         {{"QihooBaseSDK.doSdkSwitchAccount", {u"false", u"true"}}}},
        {"Qihoo_setPayInfo",
         none([q] { q->setPayInfo(qihooRecord()); }),
         {{Q + ".setAccessToken", {u"p1"}},
          {Q + ".setUserID", {u"p2"}},
          {Q + ".setUserName", {u"p3"}},
          {Q + ".setProductID", {u"p4"}},
          {Q + ".setProductName", {u"p5"}},
          {Q + ".setProductPrice", {u"p6"}},
          {Q + ".setOrderID", {u"p7"}},
          {Q + ".setNotifyUrl", {u"p8"}},
          {Q + ".setAppExt1", {u"p9"}},
          {Q + ".setAppExt2", {u"p10"}}}},
        {"Qihoo_payCost",
         [q] { return q->payCost(true, false, true); },
         {{"QihooBaseSDK.doSdkPay", {u"true", u"false", u"true"}}},
         {},
         ""},
        {"Qihoo_AntiAddictionQuery",
         none([q] { q->AntiAddictionQuery("q-1", "tok"); }),
         {{"QihooBaseSDK.doSdkAntiAddictionQuery", {u"q-1", u"tok"}}}},
        {"Qihoo_RealNameRegister", none([q] { q->RealNameRegister(true, true, "x"); }), {}},
        // No scene runs here: the quit comes at once.
        {"Qihoo_exitGame", none([q] { q->exitGame(); }), {{"QihooBaseSDK.doSdkQuit", {u"false"}}}},
        {"Qihoo_DelayExitGame",
         none([] { SDK360Serv::DelayExitGame(); }),
         {{"QihooBaseSDK.doSdkQuit", {u"false"}}}},
        {"Qihoo_isInited", [q] { return str(q->isInited()); }, {}, {}, "false"},

        {"ND_init",
         [nd] { return str(nd->init()); },
         {{"SDK91.init91SDK", {}},
          {"SDK91.getSessionInvalidListener", {}},
          {"SDK91.getLeavePlatformListener", {}}},
         {},
         "true"},
        {"ND_isInited", [nd] { return str(nd->isInited()); }, {}, {}, "false"},
        {"ND_login", none([nd] { nd->login(); }), {{"SDK91.doLogin", {}}}},
        {"ND_isLogin",
         [nd] { return str(nd->isLogin()); },
         {{"SDK91.isLogin", {}}},
         {{"SDK91.isLogin", "true"}},
         "true"},
        {"ND_logout", none([nd] { nd->logout(); }), {{"SDK91.logout", {}}}},
        {"ND_switchAccount",
         none([nd] { nd->switchAccount(); }),
         {{"SDK91.logout", {}}, {"SDK91.doLogin", {}}}},
        {"ND_payCost",
         [nd] { return nd->payCost("a", "订单", "c", 2.5f); },
         {{"SDK91.PayCost", {u"a", u"订单", u"c", u"2.5"}}},
         {{"SDK91.PayCost", "order-9"}},
         "order-9"},
        {"ND_setNdToolbarStyle",
         none([nd] { nd->setNdToolbarStyle(SDK91Serv::ToolBarAtBottomRight); }),
         {{"SDK91.setNdToolbarStyle", {u"6"}}}},
        {"ND_showAcountManage", none([nd] { nd->showAcountManage(); }), {}},
        {"ND_pause", none([nd] { nd->pause(); }), {{"SDK91.NdPause", {}}}},
        {"ND_OpenForum", none([nd] { nd->OpenForum(); }), {{"SDK91.enterPlatformForum", {}}}},
        {"ND_OpenWebsite", none([nd] { nd->OpenWebsite(); }), {{"SDK91.showWebsite", {}}}},
        {"ND_exitGame", none([nd] { nd->exitGame(); }), {{"SDK91.NdExit", {}}}},

        {"UC_init",
         [uc] { return str(uc->init()); },
         {{"SDKUC.createFloatButton", {}}},
         {},
         "true"},
        {"UC_Login", none([uc] { uc->Login(); }), {{"SDKUC.login", {}}}},
        {"UC_logout", none([uc] { uc->logout(); }), {{"SDKUC.logout", {}}}},
        {"UC_CreateFloatMenu",
         none([uc] { uc->CreateFloatMenu(1.5f, 2.25f, true); }),
         {{"SDKUC.showFloatButton", {u"1.5", u"2.25", u"true"}}}},
        {"UC_PayCost",
         none([uc] { uc->PayCost(6.5f, "a", "b"); }),
         {{"SDKUC.pay", {u"6.5", u"a", u"b"}}}},
        {"UC_exitGame", none([uc] { uc->exitGame(); }), {kExitBox}},

        {"WD_init", [wd] { return str(wd->init()); }, {}, {}, "true"},
        {"WD_login", none([wd] { wd->login(); }), {{"SDKWD.Login", {}}}},
        {"WD_loginout", none([wd] { wd->loginout(); }), {{"SDKWD.logout", {}}}},
        {"WD_PayCost",
         none([wd] { wd->PayCost("a", "b", "c", "d"); }),
         {{"SDKWD.Pay", {u"a", u"b", u"c", u"d"}}}},
        {"WD_exitGame", none([wd] { wd->exitGame(); }), {kExitBox}},

        {"DK_Login", none([dk] { dk->Login(); }), {{"DKBaseSDK.doLogin", {}}}},
        {"DK_isLogin",
         [dk] { return str(dk->isLogin()); },
         {{"DKBaseSDK.isLogin", {}}},
         {{"DKBaseSDK.isLogin", "true"}},
         "true"},
        {"DK_Logout", none([dk] { dk->Logout(); }), {{"DKBaseSDK.dkLogout", {}}}},
        {"DK_setPayInfo", none([dk] { dk->setPayInfo(sixFieldRecord<DKPayInfo>()); }),
         sixSetters(DK)},
        {"DK_doPay", none([dk] { dk->doPay(); }), {{"DKBaseSDK.doPay", {}}}},
        {"DK_accountManager",
         none([dk] { dk->accountManager(); }),
         {{"DKBaseSDK.accountManager", {}}}},
        {"DK_exitGame", none([dk] { dk->exitGame(); }), {kExitBox}},

        {"YYH_Login", none([yyh] { yyh->Login(); }), {{"YYHBaseSDK.doLogin", {}}}},
        {"YYH_isLogin",
         [yyh] { return str(yyh->isLogin()); },
         {{"YYHBaseSDK.isLogin", {}}},
         {},
         "false"},
        {"YYH_Logout", none([yyh] { yyh->Logout(); }), {{"YYHBaseSDK.doLogout", {}}}},
        {"YYH_setPayInfo", none([yyh] { yyh->setPayInfo(sixFieldRecord<YYHPayInfo>()); }),
         sixSetters(YYH)},
        {"YYH_doPay", none([yyh] { yyh->doPay(); }), {{"YYHBaseSDK.doPay", {}}}},
        {"YYH_accountManager",
         none([yyh] { yyh->accountManager(); }),
         {{"YYHBaseSDK.accountManager", {}}}},
        {"YYH_exitGame", none([yyh] { yyh->exitGame(); }), {kExitBox}},

        {"DJ_init", [dj] { return str(dj->init()); }, {}, {}, "true"},
        {"DJ_login", none([dj] { dj->login(); }), {{"SDKDJ.Login", {}}}},
        {"DJ_logout", none([dj] { dj->logout(); }), {{"SDKDJ.logout", {}}}},
        // The amount moves to the end.
        {"DJ_PayCost",
         none([dj] { dj->PayCost("a", 9.5f, "b"); }),
         {{"SDKDJ.Pay", {u"a", u"b", u"9.5"}}}},
        {"DJ_exitGame", none([dj] { dj->exitGame(); }), {kExitBox}},

        {"Mi_Login", none([mi] { mi->Login(); }), {{"XiaoMiBaseSDK.doLogin", {}}}},
        {"Mi_isLogin", [mi] { return str(mi->isLogin()); }, {}, {}, "false"},
        {"Mi_setPayInfo",
         none([mi] {
             // The record is built inside the closure, with m1 to m5 in the order of the five
             // setters expected below.
             XiaoMiPayInfo info;
             info.user_id = "m1";
             info.product_price = "m2";
             info.user_name = "m3";
             info.product_id = "m4";
             info.product_name = "m5";
             mi->setPayInfo(info);
         }),
         {{"XiaoMiBaseSDK.setUserID", {u"m1"}},
          {"XiaoMiBaseSDK.setProductPrice", {u"m2"}},
          {"XiaoMiBaseSDK.setUserName", {u"m3"}},
          {"XiaoMiBaseSDK.setProductID", {u"m4"}},
          {"XiaoMiBaseSDK.setProductName", {u"m5"}}}},
        {"Mi_doPay", none([mi] { mi->doPay(); }), {{"XiaoMiBaseSDK.doXiaoMiPay", {}}}},
        {"Mi_exitGame", none([mi] { mi->exitGame(); }), {}},

        {"XY_init", [xy] { return str(xy->init()); }, {}, {}, "true"},
        {"XY_Login", none([xy] { xy->Login(); }), {{"XYSDK.doLogin", {}}}},
        {"XY_ClearLoginData", none([xy] { xy->ClearLoginData(); }), {{"XYSDK.ClearLoginData", {}}}},
        {"XY_setPayInfo",
         none([xy] { xy->setPayInfo(xyRecord()); }),
         {{"XYSDK.setPayRmb", {u"x1"}},
          {"XYSDK.setNotifyUrl", {u"x2"}},
          {"XYSDK.setPayType", {u"x3"}},
          {"XYSDK.setCardID", {u"x4"}},
          {"XYSDK.setCardPass", {u"x5"}},
          {"XYSDK.setProductPrice", {u"x6"}},
          {"XYSDK.setProductName", {u"x7"}},
          {"XYSDK.setProductCount", {u"x8"}},
          {"XYSDK.setBindID", {u"x9"}},
          {"XYSDK.setAppExt1", {u"x10"}},
          {"XYSDK.setAppExt2", {u"x11"}}}},
        {"XY_doPay", none([xy] { xy->doPay(); }), {{"XYSDK.doXYPay", {}}}},
        {"XY_exitGame", none([xy] { xy->exitGame(); }), {kExitBox}},
    };
}

class StoreOperationTest : public JniTest, public ::testing::WithParamInterface<OperationRow> {
protected:
    void SetUp() override {
        // The wrappers are installed again for each row, after the base fixture is ready, so an
        // operation finds its Java object whichever rows ran before it.
        JniTest::SetUp();
        installStoreWrappers();
    }
};

}  // namespace

// Runs one row: prepares the answers, calls the operation with stderr captured, then compares the
// recorded Java calls, the native log and the result. A row with an empty expected list therefore
// proves that the operation makes no recorded call at all.
TEST_P(StoreOperationTest, CallsItsJavaMethodsWithTheArgumentsInOrder) {
    const OperationRow& row = GetParam();
    // Answers have to be in place before the call. ND_isLogin sets "true" for SDK91.isLogin and
    // expects "true" back, while YYH_isLogin sets nothing and expects "false".
    for (const auto& [method, value] : row.answers) setDoubleResult(method, value);
    StderrCapture capture;
    const std::string result = row.call();
    const std::string log = capture.text();

    const std::vector<JavaCall> calls = recordedCalls();
    // This has to stop the test on a mismatch, because the loop below indexes row.expected by the
    // number of recorded calls and would otherwise run past its end.
    ASSERT_EQ(calls.size(), row.expected.size()) << describe(calls) << log;
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].name, row.expected[i].name) << "call " << i;
        // Whole vectors are compared, so a missing, extra or reordered argument fails as well as a
        // wrong value.
        EXPECT_TRUE(calls[i].args == row.expected[i].args)
            << "call " << i << ": " << describe(calls);
        // The log has the method without its class: "SDK91.PayCost" is cut to "PayCost". The exit
        // box is recorded as "MessageBoxBtnYESNO" with no dot; find() then gives npos, adding 1
        // wraps to 0, and the whole name is kept.
        const std::string method = row.expected[i].name.substr(row.expected[i].name.find('.') + 1);
        // The log uses this wording even for calls that return a value, such as SDK91.isLogin, so
        // the check holds for rows of each return type.
        EXPECT_NE(log.find("CallStaticVoidMethod " + method), std::string::npos) << log;
    }
    EXPECT_EQ(result, row.result);
    // A failed method lookup or an unset wrapper also leads to no Java call. Without these two
    // checks, a row that expects no calls could pass for the wrong reason.
    EXPECT_EQ(log.find("GetMethodID() Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("is null"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StoreOperationTest, ::testing::ValuesIn(operationRows()),
                         [](const ::testing::TestParamInfo<OperationRow>& info) {
                             // gtest accepts only letters, digits and underscores here and refuses
                             // duplicates, so a new row needs a unique name in that form.
                             return std::string(info.param.name);
                         });

using StoreJavaTest = JniTest;

namespace {

// AllocObject makes the instance without running a constructor, so the object exists without any
// set-up of its own. The caller owns the returned local reference and has to delete it.
jobject newWrapper(const char* className) {
    JNIEnv* env = testEnv();
    jclass cls = env->FindClass(className);
    jobject object = env->AllocObject(cls);
    env->DeleteLocalRef(cls);
    return object;
}

}  // namespace

// Tries a lookup that fails in each of three call forms: void, boolean and string. Each has to log
// the method name and fall back to a neutral answer, with the Java side left untouched.
TEST_F(StoreJavaTest, AMissingMethodIsLoggedAndNothingIsCalled) {
    StoreJava java("test wrapper is null");
    jobject wrapper = newWrapper("com/quorvan/qevxy/XYSDK");
    java.setJNIEnv(testEnv(), wrapper);
    testEnv()->DeleteLocalRef(wrapper);
    StderrCapture capture;
    // This name does not exist in the wrapper at all, unlike the two lookups that follow.
    java.callVoid("doXYPayLater", "()V");
    // Present by name, absent by signature.
    EXPECT_FALSE(java.callBoolean("doXYPay", "()Z"));
    // The string form answers an empty string when the lookup fails, as the boolean form answers
    // false.
    EXPECT_EQ(java.callString("doLogin", "()Ljava/lang/String;"), "");
    const std::string log = capture.text();
    EXPECT_EQ(doubleCallCount(), 0) << describe(recordedCalls());
    EXPECT_NE(log.find("GetMethodID() Error.....doXYPayLater"), std::string::npos) << log;
    EXPECT_NE(log.find("GetMethodID() Error.....doXYPay"), std::string::npos) << log;
    EXPECT_NE(log.find("GetMethodID() Error.....doLogin"), std::string::npos) << log;
    // The call line must be absent too, which shows that the failed lookup ends the operation
    // before the call is logged.
    EXPECT_EQ(log.find("CallStaticVoidMethod"), std::string::npos) << log;
}

// Watches the first wrapper through a weak reference, replaces it, and lets the garbage collector
// show whether anything still holds it. A bridge that kept the old global reference would leak one
// Java object for each new setJNIEnv.
TEST_F(StoreJavaTest, ASecondSetJniEnvDeletesTheReferenceItReplaces) {
    JNIEnv* env = testEnv();
    StoreJava java("test wrapper is null");
    jobject first = newWrapper("com/quorvan/qevxy/XYSDK");
    // A weak reference does not keep its object alive. It has to be made while the local reference
    // still exists, as that is what it is made from.
    jweak watch = env->NewWeakGlobalRef(first);
    java.setJNIEnv(env, first);
    // From here on, the test itself no longer holds the first wrapper strongly, so only the
    // reference inside java can keep it alive.
    env->DeleteLocalRef(first);
    jobject second = newWrapper("com/quorvan/qevxy/XYSDK");
    java.setJNIEnv(env, second);
    env->DeleteLocalRef(second);

    // A full collection clears a weak reference to an object nothing holds.
    jclass system = env->FindClass("java/lang/System");
    jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    // System.gc() is a request, not a guarantee, so up to three are made. A weak reference whose
    // object is gone compares equal to null, which ends the loop early.
    for (int i = 0; i < 3 && !env->IsSameObject(watch, nullptr); ++i) {
        env->CallStaticVoidMethod(system, gc);
        ASSERT_FALSE(env->ExceptionCheck());
    }
    EXPECT_TRUE(env->IsSameObject(watch, nullptr)) << "the first wrapper is still referenced";
    env->DeleteWeakGlobalRef(watch);
    env->DeleteLocalRef(system);

    // The local reference to the second wrapper is gone as well, so this call succeeds only if
    // java keeps a reference of its own.
    java.callVoid("doLogin", "()V");
    EXPECT_EQ(doubleCallCount(), 1);
}

// Calls two bridges from a plain native thread and asks the VM about that thread before and after.
// The recorded Java thread ids then tell which threads the calls ran on.
TEST_F(StoreJavaTest, AThreadTheVmDoesNotKnowIsAttachedForTheCallAndDetachedAfter) {
    installStoreWrappers();
    JavaVM* vm = testJvm();
    // Both start as JNI_OK, the opposite of what is expected, so a value the worker never wrote
    // cannot pass the checks.
    jint afterCall = JNI_OK;
    jint beforeCall = JNI_OK;
    std::thread worker([&] {
        void* env = nullptr;
        // GetEnv only asks and does not attach, so the test does not disturb the state it
        // measures.
        beforeCall = vm->GetEnv(&env, JNI_VERSION_1_4);
        SDKXYServ::getInstance()->Login();
        SDKDKServ::shareSDKDKServ()->isLogin();
        afterCall = vm->GetEnv(&env, JNI_VERSION_1_4);
    });
    // The join has to come before the checks, since the worker writes both variables without a
    // lock.
    worker.join();
    EXPECT_EQ(beforeCall, JNI_EDETACHED);
    EXPECT_EQ(afterCall, JNI_EDETACHED);
    ASSERT_EQ(doubleCallCount(), 2);
    EXPECT_EQ(doubleCallName(0), "XYSDK.doLogin");
    EXPECT_EQ(doubleCallName(1), "DKBaseSDK.isLogin");
    // Each call attached the thread anew.
    const long long mainThread = [] {
        JNIEnv* env = testEnv();
        jclass thread = env->FindClass("java/lang/Thread");
        jobject current = env->CallStaticObjectMethod(
            thread, env->GetStaticMethodID(thread, "currentThread", "()Ljava/lang/Thread;"));
        if (env->ExceptionCheck()) return 0LL;
        long long id = env->CallLongMethod(current, env->GetMethodID(thread, "getId", "()J"));
        if (env->ExceptionCheck()) return 0LL;
        env->DeleteLocalRef(current);
        env->DeleteLocalRef(thread);
        return id;
    }();
    EXPECT_NE(doubleThreadId(0), mainThread);
    // Both calls came from one native thread, but each attachment creates a new java.lang.Thread
    // with its own id. Equal ids would mean the thread had stayed attached between the calls.
    EXPECT_NE(doubleThreadId(0), doubleThreadId(1));
}

using StoreSecretsTest = JniTest;

// Checks both sides: the marker values must be absent from the log, yet must arrive in Java
// unchanged. Without the second half, a bridge that dropped the values would pass too.
TEST_F(StoreSecretsTest, PaymentRecordsPassTheirSecretsWithoutLoggingThem) {
    installStoreWrappers();
    PayInfo qihoo;
    qihoo.access_token = "TOKEN-5b1f";
    XYPayInfo xy;
    xy.mCard_pass = "CARDPASS-77e2";
    StderrCapture capture;
    SDK360Serv::shareSDK360Serv()->setPayInfo(qihoo);
    SDKXYServ::getInstance()->setPayInfo(xy);
    const std::string log = capture.text();
    EXPECT_EQ(log.find("TOKEN-5b1f"), std::string::npos) << log;
    EXPECT_EQ(log.find("CARDPASS-77e2"), std::string::npos) << log;
    // 10 setters for PayInfo and 11 for XYPayInfo make 21 calls; fields left empty here are still
    // sent.
    ASSERT_EQ(doubleCallCount(), 21);
    EXPECT_TRUE(doubleArg(0, 0) == u"TOKEN-5b1f");
    // The first record takes calls 0 to 9, and setCardPass is the fifth setter of the second, so
    // its index is 10 + 4 = 14. Adding or moving a setter shifts this number.
    EXPECT_TRUE(doubleArg(14, 0) == u"CARDPASS-77e2");
}

// This test uses no fixture, so it starts the VM, clears the doubles and installs the wrappers
// itself, in that order.
TEST(StoreExitTest, The91ExitReopensTheExitGateBeforeLeaving) {
    testJvm();
    resetDoubles();
    installStoreWrappers();
    // The gate is closed first, so the true read afterwards can only come from exitGame().
    MutualJava::shareMutualJava()->setexitController(false);
    SDK91Serv::getInstance()->exitGame();
    EXPECT_TRUE(MutualJava::shareMutualJava()->getexitController());
    ASSERT_EQ(doubleCallCount(), 1);
    EXPECT_EQ(doubleCallName(0), "SDK91.NdExit");
}

// Holds the nine getters to one contract: 0 means the thread already had an environment, 1 means
// the getter attached it and the caller has to detach it.
TEST_F(StoreJavaTest, EachEnvironmentGetterAttachesOnlyAThreadTheVmDoesNotKnow) {
    installStoreWrappers();
    using Getter = int (*)(JNIEnv**);
    const std::pair<const char*, Getter> getters[] = {
        {"getEnv", &getEnv},     {"get91Env", &get91Env}, {"getUCEnv", &getUCEnv},
        {"getWDEnv", &getWDEnv}, {"getDKEnv", &getDKEnv}, {"getYYHEnv", &getYYHEnv},
        {"getDJEnv", &getDJEnv}, {"getMiEnv", &getMiEnv}, {"getXYEnv", &getXYEnv},
    };
    JavaVM* vm = testJvm();
    for (const auto& [name, getter] : getters) {
        JNIEnv* env = nullptr;
        EXPECT_EQ(getter(&env), 0) << name << " on the VM's own thread";
        EXPECT_EQ(env, testEnv()) << name;
        // The value -1 is neither of the two expected answers, so it cannot be mistaken for a
        // result.
        int attached = -1;
        bool hadEnv = false;
        // Each getter gets a new thread, so an attachment left by an earlier one cannot affect it.
        // The explicit copy of getter is needed because C++17 does not let a lambda capture a
        // structured binding by default.
        std::thread worker([&, getter = getter] {
            JNIEnv* workerEnv = nullptr;
            attached = getter(&workerEnv);
            hadEnv = workerEnv != nullptr;
            // JNI requires an attached native thread to detach before it ends, and only the 1
            // answer makes that this thread's duty.
            if (attached == 1) vm->DetachCurrentThread();
        });
        worker.join();
        EXPECT_EQ(attached, 1) << name << " on a new thread";
        EXPECT_TRUE(hadEnv) << name;
    }
}
