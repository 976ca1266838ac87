// What reaches the console by tag and level, and what the log file keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/Log.h"

namespace {

using engine::LogPriority;

class LogTest : public ::testing::Test {
protected:
    // Each case starts from info with no tag of its own and leaves the levels
    // as it found them, so cases do not see each other's tags in one process.
    void SetUp() override {
        // The levels are read before they are reset; the other way round, TearDown would put back
        // the defaults instead of what it found.
        saved_ = engine::logLevels();
        engine::setLogLevels(engine::LogLevels{});
    }
    void TearDown() override {
        engine::setLogFile("");
        engine::setLogLevels(saved_);
    }
    engine::LogLevels saved_;
};

// The default level is info, so the debug line is missing while the warning and the info line
// appear. Each is written as level letter, slash, tag, colon and text.
TEST_F(LogTest, TracingStaysOffTheConsoleAtTheDefaultLevel) {
    ::testing::internal::CaptureStderr();
    engine::log("a trace line");
    engine::logWarning("a warning %d", 7);
    engine::platformLog(LogPriority::Info, "lua", "the game speaks");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ("W/qev: a warning 7\nI/lua: the game speaks\n", shown);
}

// A plain function cannot capture a local, so the collected text lives at file level and the test
// clears it first.
std::string written;
void keepLine(const char* line, std::size_t size) {
    // Takes exactly size characters, line break included, without relying on a terminating zero.
    written.append(line, size);
}

TEST_F(LogTest, AConsoleWriterTakesEachConsoleLineWholeInPlaceOfStderr) {
    written.clear();
    engine::setConsoleWriter(keepLine);
    ::testing::internal::CaptureStderr();
    engine::log("a trace line");
    engine::platformLog(LogPriority::Info, "lua", "the game speaks");
    engine::logError("broken %s", "file");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // The writer is global and TearDown does not reset it, so it is removed before the checks.
    engine::setConsoleWriter(nullptr);
    EXPECT_EQ("", shown);
    EXPECT_EQ("I/lua: the game speaks\nE/qev: broken file\n", written);
}

// The levels expected after the setting: for a tag it does not name, for "update" and for "jni".
struct SettingCase {
    const char* setting;
    LogPriority fallback;
    LogPriority update;
    LogPriority jni;
};

class LogSettingTest : public LogTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(LogSettingTest, SetsTheDefaultAndEachTag) {
    std::string error;
    ASSERT_TRUE(engine::applyLogSetting(GetParam().setting, &error)) << error;
    EXPECT_EQ(GetParam().fallback, engine::tagPriority("other"));
    EXPECT_EQ(GetParam().update, engine::tagPriority("update"));
    EXPECT_EQ(GetParam().jni, engine::tagPriority("jni"));
}

// A bare level sets the default, and so does "*". Tags without an entry follow it:
// "error,update=verbose" leaves jni at error, while "update=debug,jni=warn" leaves other tags at
// info.
INSTANTIATE_TEST_SUITE_P(Settings, LogSettingTest,
                         ::testing::Values(SettingCase{"debug", LogPriority::Debug,
                                                       LogPriority::Debug, LogPriority::Debug},
                                           SettingCase{"update=debug,jni=warn", LogPriority::Info,
                                                       LogPriority::Debug, LogPriority::Warn},
                                           SettingCase{"error,update=verbose", LogPriority::Error,
                                                       LogPriority::Verbose, LogPriority::Error},
                                           SettingCase{"*=silent,jni=info", LogPriority::Silent,
                                                       LogPriority::Silent, LogPriority::Info}));

// The last setting starts with a valid part, yet update must stay at info: a setting is applied as
// a whole or not at all.
TEST_F(LogTest, RefusesABadSettingAndChangesNothing) {
    for (const char* setting : {"loud", "update=", "=debug", "update=debug,jni=often"}) {
        std::string error;
        EXPECT_FALSE(engine::applyLogSetting(setting, &error)) << setting;
        EXPECT_NE(std::string::npos, error.find("is not LEVEL or TAG=LEVEL")) << error;
        EXPECT_EQ(LogPriority::Info, engine::tagPriority("update")) << setting;
    }
}

TEST_F(LogTest, SetLogLevelsPutsBackTheDefaultAndDropsTagsItDoesNotName) {
    std::string error;
    ASSERT_TRUE(engine::applyLogSetting("warn,update=debug", &error)) << error;
    // A copy, so the second setting below cannot change it.
    const engine::LogLevels before = engine::logLevels();
    EXPECT_EQ(LogPriority::Warn, before.fallback);
    ASSERT_EQ(1u, before.tags.size());
    EXPECT_EQ(LogPriority::Debug, before.tags.at("update"));

    ASSERT_TRUE(engine::applyLogSetting("error,jni=verbose,update=info", &error)) << error;
    engine::setLogLevels(before);
    // jni had verbose in between but no entry in the saved levels, so it falls back to warn.
    // Merging the saved tags into the current ones would leave it at verbose.
    EXPECT_EQ(LogPriority::Warn, engine::tagPriority("jni"));
    EXPECT_EQ(LogPriority::Debug, engine::tagPriority("update"));
    EXPECT_EQ(LogPriority::Warn, engine::tagPriority("other"));
}

TEST_F(LogTest, TheLogFileKeepsEveryLevel) {
    const std::string path = ::testing::TempDir() + "qev-log-test.log";
    // Removes what an earlier run may have left, so the comparison sees only the lines of this
    // test.
    std::remove(path.c_str());
    ASSERT_TRUE(engine::setLogFile(path));
    ::testing::internal::CaptureStderr();
    // At the default level this line is kept off the console, yet the file must have it.
    engine::log("traced %s", "here");
    engine::logError("went wrong");
    ::testing::internal::GetCapturedStderr();
    engine::setLogFile("");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    EXPECT_EQ("D/qev: traced here\nE/qev: went wrong\n", text.str());
    // A file that cannot be opened is reported through the return value.
    EXPECT_FALSE(engine::setLogFile("/nonexistent-folder/x.log"));
}

}  // namespace
