// The bridges in a live JVM whose store wrappers never called setJNIEnv, with
// wrappers started on first use, as the desktop runs them: an operation starts
// its store's wrapper and reaches it, and the wrapper stays once started.
#include <string>

#include "StderrCapture.h"
#include "StoreTestSupport.h"
#include "UnsetStoreRows.h"
#include "stores/StoreJava.h"

using namespace testing_support;

namespace {

class StoreStartedOnFirstUseTest : public JniTest,
                                   public ::testing::WithParamInterface<UnsetRow> {};

}  // namespace

TEST_P(StoreStartedOnFirstUseTest, StartsItsWrapperAndCallsIt) {
    const UnsetRow& row = GetParam();
    JavaVM* vm = nullptr;
    ASSERT_EQ(testEnv()->GetJavaVM(&vm), JNI_OK);
    StoreJava::startOnFirstUse(vm);
    StderrCapture capture;
    row.call();
    const std::string log = capture.text();
    StoreJava::startOnFirstUse(nullptr);
    EXPECT_EQ(log.find(row.missingLine), std::string::npos) << log;
    EXPECT_EQ(log.find("no Java VM available"), std::string::npos) << log;
    const int firstCalls = doubleCallCount();
    EXPECT_GE(firstCalls, 1) << log;

    // With starting off again, the started wrapper still answers.
    StderrCapture again;
    row.call();
    const std::string secondLog = again.text();
    EXPECT_EQ(secondLog.find(row.missingLine), std::string::npos) << secondLog;
    EXPECT_EQ(doubleCallCount(), 2 * firstCalls) << secondLog;
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StoreStartedOnFirstUseTest, ::testing::ValuesIn(unsetRows()),
                         [](const ::testing::TestParamInfo<UnsetRow>& info) {
                             return std::string(info.param.store);
                         });
