// The bridges in a live JVM whose store wrappers never called setJNIEnv: each
// operation logs its store's missing-object line and calls nothing.
#include <functional>
#include <string>
#include <vector>

#include "StderrCapture.h"
#include "StoreTestSupport.h"
#include "stores/SDK360Serv.h"
#include "stores/SDK91Serv.h"
#include "stores/SDKDJServ.h"
#include "stores/SDKDKServ.h"
#include "stores/SDKUCServ.h"
#include "stores/SDKWDServ.h"
#include "stores/SDKXYServ.h"
#include "stores/SDKXiaoMiServ.h"
#include "stores/SDKYYHServ.h"

using namespace testing_support;

namespace {

struct UnsetRow {
    const char* store;
    const char* missingLine;
    std::function<std::string()> call;
    std::string result;
};

void PrintTo(const UnsetRow& row, std::ostream* out) {
    *out << row.store;
}

std::vector<UnsetRow> unsetRows() {
    return {
        {"Qihoo", "gJNIObject is null",
         [] { return SDK360Serv::shareSDK360Serv()->payCost(true, true, true); }, ""},
        {"ND", "g_91JNIObject is null",
         [] { return SDK91Serv::getInstance()->payCost("a", "b", "c", 1); }, ""},
        {"NDisLogin", "g_91JNIObject is null",
         [] { return std::string(SDK91Serv::getInstance()->isLogin() ? "true" : "false"); },
         "false"},
        {"UC", "g_UCJNIObject is null",
         [] {
             SDKUCServ::getInstance()->Login();
             return std::string();
         },
         ""},
        {"WD", "g_WDJNIObject is null",
         [] {
             SDKWDServ::getInstance()->login();
             return std::string();
         },
         ""},
        {"DK", "gDKJNIObject is null",
         [] { return std::string(SDKDKServ::shareSDKDKServ()->isLogin() ? "true" : "false"); },
         "false"},
        {"DJ", "g_DJJNIObject is null",
         [] {
             SDKDJServ::getInstance()->login();
             return std::string();
         },
         ""},
        {"Mi", "gMiJNIObject is null",
         [] {
             SDKXiaoMiServ::shareSDKXiaoMiServ()->doPay();
             return std::string();
         },
         ""},
        {"YYH", "gYYHJNIObject is null",
         [] {
             SDKYYHServ::shareSDKYYHServ()->doPay();
             return std::string();
         },
         ""},
        {"XY", "g_XYJNIObject is null",
         [] {
             SDKXYServ::getInstance()->Login();
             return std::string();
         },
         ""},
    };
}

class StoreWithoutWrapperTest : public JniTest, public ::testing::WithParamInterface<UnsetRow> {};

}  // namespace

TEST_P(StoreWithoutWrapperTest, LogsTheMissingObjectAndCallsNothing) {
    const UnsetRow& row = GetParam();
    StderrCapture capture;
    const std::string result = row.call();
    const std::string log = capture.text();
    EXPECT_EQ(result, row.result);
    EXPECT_NE(log.find(row.missingLine), std::string::npos) << log;
    EXPECT_NE(log.find("no Java VM available"), std::string::npos) << log;
    EXPECT_EQ(log.find("GetStaticMethodID"), std::string::npos) << log;
    EXPECT_EQ(doubleCallCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StoreWithoutWrapperTest, ::testing::ValuesIn(unsetRows()),
                         [](const ::testing::TestParamInfo<UnsetRow>& info) {
                             return std::string(info.param.store);
                         });
