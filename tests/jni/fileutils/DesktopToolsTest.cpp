// The desktop Java side's answers, through the bridge.
#include <gtest/gtest.h>

#include <vector>

#include "DesktopJvm.h"
#include "app/DeceiveStatus.h"
#include "app/MutualJava.h"
#include "util/CGameUtility.h"

using testing_support::callDesktopTools;
using testing_support::desktopSetup;

namespace {

// The callback is a plain function and cannot capture, so answers collect here; a test must clear
// the list before it counts.
std::vector<int> g_answers;

void record(CGameUtility::MessageResult result, void*) {
    g_answers.push_back(result);
}

class DesktopToolsTest : public ::testing::Test {
protected:
    void SetUp() override { desktopSetup(); }
    void TearDown() override {
        // Checked JNI reports misuse as warning text and lets the call go on, so a test with
        // correct answers still fails here if one was printed.
        std::string messages = testing_support::desktopJvmMessages();
        EXPECT_EQ(messages.find("WARNING"), std::string::npos) << messages;
    }
};

}  // namespace

TEST_F(DesktopToolsTest, ScriptedAnswersArriveOnTheLoopsNextDeliveryNotDuringTheShow) {
    g_answers.clear();
    // The JVM was started with the answers "no,yes".
    CGameUtility::MessageBox("quit?", "title", CGameUtility::mbbtnYesNo, nullptr, &record);
    // The show must return before its callback runs: the list stays empty until deliverAnswers is
    // called, even though the answer is already scripted.
    EXPECT_TRUE(g_answers.empty());
    callDesktopTools("deliverAnswers");
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0], CGameUtility::MsgResultNo);

    // The second scripted answer, "yes", comes back as Retry, since this pair of buttons has no
    // Yes. The count is now 2 because the list keeps the first answer.
    CGameUtility::MessageBox("retry?", "title", CGameUtility::mbbtnRetryCanel, nullptr, &record);
    callDesktopTools("deliverAnswers");
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_answers[1], CGameUtility::MsgResultRetry);

    // Without scripted answers and without a terminal the first button is pressed.
    CGameUtility::MessageBox("ok", "title", CGameUtility::mbbtnOKCanel, nullptr, &record);
    callDesktopTools("deliverAnswers");
    ASSERT_EQ(g_answers.size(), 3u);
    EXPECT_EQ(g_answers[2], CGameUtility::MsgResultOK);
}

TEST_F(DesktopToolsTest, DeviceFiguresComeFromTheMachineAndTheAssets) {
    MutualJava* bridge = MutualJava::shareMutualJava();
    EXPECT_EQ(bridge->getClientVersion(), "2.3.4.5");
    EXPECT_EQ(bridge->getChannelID(), "desktop");
    std::string id = bridge->getDeviceID();
    EXPECT_FALSE(id.empty());
    // A second request must give the same text, so an id made afresh on each call would fail.
    EXPECT_EQ(bridge->getDeviceID(), id);

    int64_t total = bridge->getTotalInternalMemorySize();
    int64_t available = bridge->getAvailableInternalMemorySize();
    EXPECT_GT(total, 0);
    EXPECT_GE(total, available);
    int totalMiB = -1, availableMiB = -1, process = -1;
    EXPECT_TRUE(
        DeceiveStatus::shareDeceiveStatus()->getMemoryStatus(totalMiB, availableMiB, process));
    // Both routes must agree: the status figure is the byte count divided by 1048576 with the
    // fraction dropped, so 1610612736 bytes give 1536.
    EXPECT_EQ(totalMiB, static_cast<int>(total / 1048576));
    EXPECT_GT(process, 0);

    float battery = bridge->getBatteryLeve();
    EXPECT_GE(battery, 0.0f);
    EXPECT_LE(battery, 100.0f);
    unsigned net = bridge->getNetState(nullptr);
    // On the desktop two states are accepted, no network or Wi-Fi, and the Wi-Fi flag must match
    // whichever one was reported.
    EXPECT_TRUE(net == DeceiveStatus::NoNetWork || net == DeceiveStatus::ConnWiFi);
    EXPECT_EQ(bridge->isWIFIEnabled(), net == DeceiveStatus::ConnWiFi);
    EXPECT_FALSE(bridge->is3GEnabled());
}

TEST_F(DesktopToolsTest, TimeTextsAreReadInTheLocalZone) {
    // The first text is one day and one second past the epoch: 86400 + 1 seconds, times 1000,
    // gives 86401000 milliseconds. In another zone the result would shift by that zone's offset.
    MutualJava* bridge = MutualJava::shareMutualJava();
    // The JVM runs in UTC.
    EXPECT_EQ(bridge->GetUnixTimeFromStringTime("1970-01-02 00:00:01"), 86401000);
    // Unreadable text gives 0, the same number the epoch itself stands for, so a caller cannot
    // tell the two apart by the result.
    EXPECT_EQ(bridge->GetUnixTimeFromStringTime("not a time"), 0);
    // The bound is in milliseconds; a current time given in seconds would be about a thousand
    // times too small to pass.
    EXPECT_GT(bridge->GetCurTimeFrom1970(), 1600000000000LL);
}
