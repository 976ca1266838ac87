// The utilities' device calls and message boxes reach the installed host, and
// answer nothing without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/CGameUtility.h"
#include "util/CZHost.h"

namespace {

// Checks that the static utility calls are passed on to the installed host, and that with none
// installed they get zero or false. The recording host installs itself on construction and
// uninstalls itself on destruction, so it is in place just as long as the local object lives, and
// its lists are read within that time. The host is shared by the whole process, so a test must not
// leave one behind. The last test needs no host: it turns button numbers into results.
struct ShownBox {
    // Text and title are copied, because the host gets plain pointers that need not be valid after
    // the call.
    std::string text;
    std::string title;
    int buttons;
    CGameUtility::MessageBoxParams params;
};

class BoxHost : public CZHost {
public:
    // Hands out a plain pointer to this object, so the destructor must withdraw it before the
    // memory goes. Copying or moving a BoxHost would leave the pointer on the first object.
    BoxHost() { CZHost::install(this); }
    ~BoxHost() override { CZHost::install(nullptr); }

    std::vector<ShownBox> boxes;
    std::vector<std::string> calls;

    // The file and network calls leave no entry in calls, and the tests below do not look at their
    // answers.
    bool createDirectory(const char*) override { return false; }
    bool isDirectoryExists(const char*) override { return false; }
    bool removeDirectory(const char*) override { return false; }
    bool copyFile(const char*, const char*, bool) override { return false; }
    bool deleteFile(const char*) override { return false; }
    bool copyAssetsDir(const char*, const char*, std::string*) override { return false; }
    bool isWIFIEnabled() override { return false; }
    unsigned int getNetState() override { return 0; }
    // Milliseconds here, seconds in the next method. Both name the same moment, apart from the
    // extra 123, so mixing up the two units or calls would show.
    int64_t GetCurTimeFrom1970() override { return 1388534400123; }
    int64_t GetUnixTimeFromStringTime(const char* text) override {
        calls.push_back(std::string("time ") + text);
        return 1388534400;
    }
    void MessageBox(const char* text, const char* title, int buttons,
                    const CGameUtility::MessageBoxParams& params) override {
        boxes.push_back({text, title, buttons, params});
    }
    void openExplorer(const char* url) override { calls.push_back(std::string("open ") + url); }
    void enabledScreenLocked(bool enabled) override {
        calls.push_back(enabled ? "lock on" : "lock off");
    }
};

// Only its address matters, as a value that has to arrive unchanged.
int g_userData = 0;
// Compared by address as well: BoxHost records a box but does not answer it.
void callback(CGameUtility::MessageResult, void*) {}

TEST(HostTest, EveryMessageBoxFormReachesTheHostWithTextTitleButtonsAndParams) {
    BoxHost host;
    CGameUtility::MessageBox("t1", "h1");
    CGameUtility::MessageBox("t2", "h2", CGameUtility::mbbtnRetryCanel);
    CGameUtility::MessageBox("t3", "h3", CGameUtility::mbbtnYesNo, 7, 12);
    CGameUtility::MessageBox("t4", "h4", CGameUtility::mbbtnOKCanel, &g_userData, &callback);
    // Stops the test on a wrong count, because the loop below indexes four boxes and would read
    // past the end of a shorter list.
    ASSERT_EQ(host.boxes.size(), 4u);
    struct Expected {
        const char* text;
        const char* title;
        int buttons;
        void* userData;
        CGameUtility::MessageBoxCallback callback;
        int tag;
        int handler;
    };
    // What a form does not take must arrive empty. The form with two numbers fills tag 7 and
    // handler 12 and leaves the callback null; the callback form does the reverse.
    const Expected expected[] = {
        {"t1", "h1", CGameUtility::mbbtnOK, nullptr, nullptr, 0, 0},
        {"t2", "h2", CGameUtility::mbbtnRetryCanel, nullptr, nullptr, 0, 0},
        {"t3", "h3", CGameUtility::mbbtnYesNo, nullptr, nullptr, 7, 12},
        {"t4", "h4", CGameUtility::mbbtnOKCanel, &g_userData, &callback, 0, 0},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].text);
        const ShownBox& box = host.boxes[i];
        EXPECT_EQ(box.text, expected[i].text);
        EXPECT_EQ(box.title, expected[i].title);
        EXPECT_EQ(box.buttons, expected[i].buttons);
        EXPECT_EQ(box.params.userData, expected[i].userData);
        EXPECT_EQ(box.params.callback, expected[i].callback);
        EXPECT_EQ(box.params.tag, expected[i].tag);
        EXPECT_EQ(box.params.handler, expected[i].handler);
    }
}

TEST(HostTest, DeviceAndTimeCallsReachTheHost) {
    BoxHost host;
    CGameUtility::openExplorer("http://example.invalid/");
    CGameUtility::enabledScreenLocked(false);
    // Doubles hold whole numbers exactly up to 2 to the power of 53, far above this value, so the
    // comparison needs no tolerance.
    EXPECT_EQ(CGameUtility::GetCurTimeFrom1970(), 1388534400123.0);
    EXPECT_EQ(CGameUtility::GetUnixTimeFromStringTime("2014-01-01 00:00:00"), 1388534400.0);
    // One list for the three kinds of call also checks their order. Asking for the current time
    // adds no entry.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open http://example.invalid/", "lock off",
                                                    "time 2014-01-01 00:00:00"}));
}

TEST(HostTest, WithoutAHostEverythingAnswersNothing) {
    // With nothing installed, get() still returns an object, so callers can use it without a null
    // check. This relies on the tests before having uninstalled their hosts.
    CZHost* none = CZHost::get();
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isWIFIEnabled());
    EXPECT_EQ(none->getNetState(), 0u);
    EXPECT_EQ(CGameUtility::GetCurTimeFrom1970(), 0.0);
    EXPECT_EQ(CGameUtility::GetUnixTimeFromStringTime("2014-01-01 00:00:00"), 0.0);
    // Shown nowhere, so never answered: nothing to crash on.
    CGameUtility::MessageBox("t", "h", CGameUtility::mbbtnYesNo, &g_userData, &callback);
    {
        // The inner block ends the host's life early, so that the state after uninstalling can be
        // checked in the same test.
        BoxHost host;
        EXPECT_EQ(CZHost::get(), &host);
    }
    EXPECT_EQ(CZHost::get(), none) << "uninstalling leaves the empty host again";
}

TEST(HostTest, TheAnswerOfABoxFollowsItsButtonKind) {
    struct Case {
        int buttons;
        CGameUtility::MessageResult first;
        CGameUtility::MessageResult second;
    };
    // Buttons count from 1, and the first one is the agreeing answer. A box with a single button
    // gives OK for both numbers, and so does the unknown kind 9.
    const Case cases[] = {
        {CGameUtility::mbbtnOK, CGameUtility::MsgResultOK, CGameUtility::MsgResultOK},
        {CGameUtility::mbbtnOKCanel, CGameUtility::MsgResultOK, CGameUtility::MsgResultCancel},
        {CGameUtility::mbbtnYesNo, CGameUtility::MsgResultYes, CGameUtility::MsgResultNo},
        {CGameUtility::mbbtnRetryCanel, CGameUtility::MsgResultRetry,
         CGameUtility::MsgResultCancel},
        {9, CGameUtility::MsgResultOK, CGameUtility::MsgResultOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(CGameUtility::resultFor(c.buttons, 1), c.first);
        EXPECT_EQ(CGameUtility::resultFor(c.buttons, 2), c.second);
    }
}

}  // namespace
