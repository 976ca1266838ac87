// The bridges in a live JVM whose store wrappers never called setJNIEnv: each
// operation logs its store's missing-object line and calls nothing.
#include <functional>
#include <string>
#include <vector>

#include "StderrCapture.h"
#include "StoreTestSupport.h"
#include "UnsetStoreRows.h"

using namespace testing_support;

namespace {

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
