// Device status and services answered by the Java side.
#include <memory>
#include <set>
#include <string>

#include "JniTest.h"
#include "TestJvm.h"
#include "app/AppUniqueID.h"
#include "app/Channel.h"
#include "app/ChannelTalkingData.h"
#include "app/DeceiveStatus.h"
#include "engine/base/AutoreleasePool.h"
#include "util/CGameUtility.h"

using namespace testing_support;

using DeviceServicesTest = JniTest;

// The doubles supply byte counts as text, and the totals come back in units of 1,048,576 bytes:
// 3221225472 gives 3072. That input is above 2147483647, so narrowing it to int before dividing
// would wrap. The process figure is not divided, only cut from 87.9 to 87.
TEST_F(DeviceServicesTest, MemoryStatusAsksInOrderAndReportsWholeMebibytesWithoutWrapping) {
    setDoubleResult("getTotalInternalMemorySize", "3221225472");      // 3 GiB
    setDoubleResult("getAvailableInternalMemorySize", "1073741823");  // 1 byte short of 1 GiB
    setDoubleResult("getThisProcessMemeryInfo", "87.9");
    // Starting at -1 makes an output that was never written fail its comparison.
    int total = -1, available = -1, process = -1;
    EXPECT_TRUE(DeceiveStatus::shareDeceiveStatus()->getMemoryStatus(total, available, process));
    EXPECT_EQ(total, 3072);
    // 1073741823 / 1048576 is just under 1024, so 1023 shows that the fraction is dropped, not
    // rounded.
    EXPECT_EQ(available, 1023);
    EXPECT_EQ(process, 87);
    ASSERT_EQ(doubleCallCount(), 3);
    EXPECT_EQ(doubleCallName(0), "getTotalInternalMemorySize");
    EXPECT_EQ(doubleCallName(1), "getAvailableInternalMemorySize");
    EXPECT_EQ(doubleCallName(2), "getThisProcessMemeryInfo");
}

TEST_F(DeviceServicesTest, StatusQueriesPassTheJavaAnswersOn) {
    DeceiveStatus* status = DeceiveStatus::shareDeceiveStatus();
    setDoubleResult("getBatteryLeve", "0.5");
    setDoubleResult("isWIFIEnabled", "true");
    setDoubleResult("getNetState", "2");
    setDoubleResult("getClientVersion", "3.0.1.7");
    EXPECT_FLOAT_EQ(status->getBatteryLeve(), 0.5f);
    EXPECT_TRUE(status->isWIFIEnabled());
    // No result is set for this query or for the MAC address below, so these two lines pin the
    // defaults: false and an empty string.
    EXPECT_FALSE(status->is3GEnabled());
    EXPECT_EQ(status->getNetState("wifi?"), static_cast<unsigned>(DeceiveStatus::Conn3G));
    // The argument has no effect on the answer: "2" maps to Conn3G for an empty string too.
    EXPECT_EQ(status->getNetState(""), static_cast<unsigned>(DeceiveStatus::Conn3G));
    EXPECT_EQ(status->getClientVersion(), "3.0.1.7");
    EXPECT_EQ(status->getMacAddress(), "");
}

TEST_F(DeviceServicesTest, TheUniqueIdIsTheBase64OfTheDeviceIdInANewObjectEachTime) {
    // The test never releases the strings it gets, so a pool has to be in scope before the first
    // call.
    engine::AutoreleasePool pool;
    setDoubleResult("getDeviceID", "abc");
    engine::String* first = AppUniqueID::GetAppUniqueID();
    engine::String* second = AppUniqueID::GetAppUniqueID();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->bytes(), "YWJj");
    EXPECT_TRUE(first->isEqual(second));
    // Equal contents at different addresses: callers must compare with isEqual, not by pointer.
    EXPECT_NE(first, second);
    EXPECT_EQ(AppUniqueID::GetAppNotificationDeviceToken(), nullptr);
}

TEST_F(DeviceServicesTest, WithoutADeviceIdTheUniqueIdIsEmpty) {
    engine::AutoreleasePool pool;
    engine::String* id = AppUniqueID::GetAppUniqueID();
    // A missing device ID still yields a string object, unlike the notification token above, which
    // is null.
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->bytes(), "");
}

TEST_F(DeviceServicesTest, ChannelAnalyticsAndTimeGoToTheirJavaMethods) {
    setDoubleResult("getChannelID", u"官方");
    setDoubleResult("GetCurTimeFrom1970", "1700000000123");
    setDoubleResult("GetUnixTimeFromStringTime", "86400000");
    EXPECT_EQ(Channel::getInstance()->getChannelID(), "官方");
    ChannelTalkingData::getInstance()->onCustomEvent("level_up");
    EXPECT_DOUBLE_EQ(CGameUtility::GetCurTimeFrom1970(), 1700000000123.0);
    EXPECT_DOUBLE_EQ(CGameUtility::GetUnixTimeFromStringTime("1970-01-02 00:00:00"), 86400000.0);
    CGameUtility::openExplorer("http://127.0.0.1/");
    CGameUtility::enabledScreenLocked(false);
    // Calls are numbered from 0 in the order made above, so adding or moving one shifts the
    // indexes below.
    ASSERT_EQ(doubleCallCount(), 6);
    EXPECT_EQ(doubleCallName(1), "TalkingDataAppCpaTrackPoint");
    // The event name "level_up" is not handed to Java; the call carries no arguments.
    EXPECT_EQ(doubleArgCount(1), 0);
    EXPECT_TRUE(doubleArg(3, 0) == u"1970-01-02 00:00:00");
    EXPECT_EQ(doubleCallName(4), "openExplorer");
    // The double records a boolean argument as text.
    EXPECT_TRUE(doubleArg(5, 0) == u"false");
}
