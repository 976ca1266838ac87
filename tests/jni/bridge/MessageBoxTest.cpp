// Message boxes shown through the bridge and answered through the exports, as
// the Java side answers them.
#include <string>
#include <vector>

#include "JniTest.h"
#include "StderrCapture.h"
#include "TestJvm.h"
#include "app/MutualJava.h"
#include "util/CGameUtility.h"

using namespace testing_support;

namespace {

// The result is kept as int so that it compares directly with the numbers in the button table.
struct Answer {
    int result;
    void* userData;
};
// The call-backs are plain function pointers and can't capture a test object, so their answers are
// collected at file scope. Two lists show which of two call-backs was reached.
std::vector<Answer> g_first;
std::vector<Answer> g_second;

void recordFirst(CGameUtility::MessageResult result, void* userData) {
    g_first.push_back({result, userData});
}
void recordSecond(CGameUtility::MessageResult result, void* userData) {
    g_second.push_back({result, userData});
}

class MessageBoxTest : public JniTest {
protected:
    void SetUp() override {
        // This override hides the base version, which must still run to reset the doubles;
        // otherwise calls from an earlier test would be counted.
        JniTest::SetUp();
        // These lists outlive each test, so leftover answers would break the size checks.
        g_first.clear();
        g_second.clear();
    }
};

// One row ties a button set to the Java method that shows it and to the result of each button. Set
// 3, for example, shows MessageBoxBtnRetryCanel and answers 2 for the first button and 1 for the
// second.
struct ButtonRow {
    int buttons;
    const char* javaMethod;  // null: nothing is shown
    int firstResult;
    int secondResult;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ButtonRow. Failures then name the button set instead of dumping the struct's raw bytes.
void PrintTo(const ButtonRow& row, std::ostream* out) {
    *out << "buttons " << row.buttons;
}

class MessageBoxButtonsTest : public MessageBoxTest,
                              public ::testing::WithParamInterface<ButtonRow> {};

}  // namespace

// Both buttons are pressed after a single MessageBox call, so the call-back and its user data must
// survive the first answer. With set 2 the recorded results are 3, then 4.
TEST_P(MessageBoxButtonsTest, ShowsTheBoxOfTheButtonSetAndMapsEachButton) {
    const ButtonRow& row = GetParam();
    int userData = 0;
    CGameUtility::MessageBox("the text", "the title", row.buttons, &userData, &recordFirst);
    if (row.javaMethod) {
        ASSERT_EQ(doubleCallCount(), 1);
        EXPECT_EQ(doubleCallName(0), row.javaMethod);
        // The title goes first, the text second.
        EXPECT_TRUE(doubleArg(0, 0) == u"the title");
        EXPECT_TRUE(doubleArg(0, 1) == u"the text");
    } else {
        // Sets 4 and -1 reach no Java method, yet the call-back is still registered: both presses
        // below deliver 0.
        EXPECT_EQ(doubleCallCount(), 0);
    }
    pressFirstButton();
    pressSecondButton();
    // ASSERT stops the test here if an answer is missing, before the list is indexed.
    ASSERT_EQ(g_first.size(), 2u);
    EXPECT_EQ(g_first[0].result, row.firstResult);
    EXPECT_EQ(g_first[1].result, row.secondResult);
    // Only the address is compared; the user data has to come back as the same pointer.
    EXPECT_EQ(g_first[0].userData, &userData);
}

INSTANTIATE_TEST_SUITE_P(ButtonSets, MessageBoxButtonsTest,
                         ::testing::Values(ButtonRow{0, "MessageBoxBtnOK", 0, 0},
                                           ButtonRow{1, "MessageBoxBtnOKCancel", 0, 1},
                                           ButtonRow{2, "MessageBoxBtnYESNO", 3, 4},
                                           ButtonRow{3, "MessageBoxBtnRetryCanel", 2, 1},
                                           ButtonRow{4, nullptr, 0, 0},
                                           ButtonRow{-1, nullptr, 0, 0}),
                         [](const ::testing::TestParamInfo<ButtonRow>& info) {
                             // The index is used because test names allow only letters, digits and
                             // underscores, and the value -1 would bring in a minus sign.
                             return "Buttons" + std::to_string(info.index);
                         });

TEST_F(MessageBoxTest, TheTwoShortOverloadsShowAnOkBoxAndTheDefaultButtons) {
    CGameUtility::MessageBox("a", "b");
    CGameUtility::MessageBox("c", "d", CGameUtility::mbbtnRetryCanel);
    ASSERT_EQ(doubleCallCount(), 2);
    EXPECT_EQ(doubleCallName(0), "MessageBoxBtnOK");
    EXPECT_EQ(doubleCallName(1), "MessageBoxBtnRetryCanel");
    // Even in the short overloads the title, given second, becomes the first Java argument.
    EXPECT_TRUE(doubleArg(1, 0) == u"d");
}

TEST_F(MessageBoxTest, TheAnswersLogTheExportLines) {
    CGameUtility::MessageBox("a", "b", CGameUtility::mbbtnOK);
    StderrCapture first;
    pressFirstButton();
    std::string firstLog = first.text();
    StderrCapture second;
    pressSecondButton();
    std::string secondLog = second.text();

    const std::string line = "Java_com_quorvan_qev_JavaTools_AlertViewBack1";
    auto count = [&](const std::string& log) {
        size_t n = 0;
        // Restarting one character past each match counts every occurrence in the log.
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(firstLog), 1u) << firstLog;
    EXPECT_EQ(count(secondLog), 2u) << secondLog;
}

// The bridge keeps one set of box parameters, so the second call replaces the button set, user
// data and call-back of the first. Both presses therefore answer Yes/No, and recordFirst is never
// called.
TEST_F(MessageBoxTest, TwoBoxesBeforeAnAnswerDeliverBothAnswersToTheSecond) {
    int firstData = 1, secondData = 2;
    CGameUtility::MessageBox("one", "t", CGameUtility::mbbtnOKCanel, &firstData, &recordFirst);
    CGameUtility::MessageBox("two", "t", CGameUtility::mbbtnYesNo, &secondData, &recordSecond);
    // The buttons are pressed in reverse order, so No is recorded before Yes.
    pressSecondButton();
    pressFirstButton();
    EXPECT_TRUE(g_first.empty());
    ASSERT_EQ(g_second.size(), 2u);
    EXPECT_EQ(g_second[0].result, CGameUtility::MsgResultNo);
    EXPECT_EQ(g_second[1].result, CGameUtility::MsgResultYes);
    EXPECT_EQ(g_second[1].userData, &secondData);
}

TEST_F(MessageBoxTest, ABoxWithAHandlerButNoScriptEngineStillAnswersNatively) {
    // Handler 0: native call-back only; a non-zero handler with no script
    // engine registered reaches nothing else and does not disturb the call-back.
    MutualJava::shareMutualJava()->setMessageBoxParams(CGameUtility::mbbtnYesNo, nullptr,
                                                       &recordFirst, 7, 0);
    // The parameters were set directly, without showing a box; a press needs nothing more to reach
    // the call-back.
    pressSecondButton();
    MutualJava::shareMutualJava()->setMessageBoxParams(CGameUtility::mbbtnYesNo, nullptr,
                                                       &recordFirst, 7, 3);
    pressSecondButton();
    ASSERT_EQ(g_first.size(), 2u);
    EXPECT_EQ(g_first[0].result, CGameUtility::MsgResultNo);
    EXPECT_EQ(g_first[1].result, CGameUtility::MsgResultNo);
}

using ExitFlowTest = MessageBoxTest;

// The gate is closed by hand before each answer, so finding it open afterwards shows that the
// answer itself reopened it. Both buttons do so, but only the first adds a call to exitGame.
TEST_F(ExitFlowTest, TheConfirmationAsksThenReopensTheGateAndEndsOnlyOnYes) {
    MutualJava* bridge = MutualJava::shareMutualJava();
    EXPECT_TRUE(bridge->getIsUpgrageScene());
    bridge->setexitController(false);
    bridge->ShowExitGameMessageBox();
    ASSERT_EQ(doubleCallCount(), 1);
    EXPECT_EQ(doubleCallName(0), "MessageBoxBtnYESNO");
    EXPECT_TRUE(doubleArg(0, 0) == u"友情提示");
    EXPECT_TRUE(doubleArg(0, 1) == u"是否确定退出游戏");

    pressSecondButton();  // No
    EXPECT_TRUE(bridge->getexitController());
    // Still one call, the box itself: No asks nothing further of Java.
    EXPECT_EQ(doubleCallCount(), 1);

    bridge->setexitController(false);
    // The box is not shown again; the exit parameters are still in place after the first answer.
    pressFirstButton();  // Yes
    EXPECT_TRUE(bridge->getexitController());
    ASSERT_EQ(doubleCallCount(), 2);
    EXPECT_EQ(doubleCallName(1), "exitGame");
}
