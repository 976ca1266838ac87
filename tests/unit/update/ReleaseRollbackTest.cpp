// The copy an update replaces, kept and put back, and the releases taken back,
// on real folders.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "update/PlatformConfig.h"
#include "update/ReleaseRollback.h"
#include "util/CZLogger.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace fs = std::filesystem;

namespace {

CZVersion version(const char* text) {
    CZVersion v;
    v.fromString(text);
    return v;
}

class ReleaseRollbackTest : public testing::Test {
protected:
    void SetUp() override {
        writeFileBytes(document + "/rvqapzd.bat", "archive of 1.0.0.1");
        writeFileBytes(document + "/version.txt", "1.0.0.1");
        writeFileBytes(document + "/img/a.png", "a of 1.0.0.1");
        writeFileBytes(document + "/img/old/b.png", "b of 1.0.0.1");
        writeFileBytes(document + "/font/f.ttf", "untouched");
    }

    // As a run to 1.0.0.2 changes the copy: a file rewritten, a folder deleted,
    // a file and a folder added, the archive and version.txt saved.
    void update(ReleaseRollback& keeper) {
        ASSERT_TRUE(keeper.keepPlain("img/a.png"));
        writeFileBytes(document + "/img/a.png", "a of 1.0.0.2");
        ASSERT_TRUE(keeper.keepPlain("img/old"));
        fs::remove_all(document + "/img/old");
        ASSERT_TRUE(keeper.keepPlain("img/new.png"));
        writeFileBytes(document + "/img/new.png", "new in 1.0.0.2");
        ASSERT_TRUE(keeper.keepPlain("img/dir"));
        fs::create_directories(document + "/img/dir");
        // A second change of a name keeps the first state.
        ASSERT_TRUE(keeper.keepPlain("img/a.png"));
        writeFileBytes(document + "/img/a.png", "a changed twice");
        writeFileBytes(document + "/rvqapzd.bat", "archive of 1.0.0.2");
        writeFileBytes(document + "/version.txt", "1.0.0.2");
    }

    void expectFirstRelease() {
        EXPECT_EQ(readFileBytes(document + "/rvqapzd.bat"), "archive of 1.0.0.1");
        EXPECT_EQ(readFileBytes(document + "/version.txt"), "1.0.0.1");
        EXPECT_EQ(readFileBytes(document + "/img/a.png"), "a of 1.0.0.1");
        EXPECT_EQ(readFileBytes(document + "/img/old/b.png"), "b of 1.0.0.1");
        EXPECT_EQ(readFileBytes(document + "/font/f.ttf"), "untouched");
        EXPECT_FALSE(fs::exists(document + "/img/new.png"));
        EXPECT_FALSE(fs::exists(document + "/img/dir"));
    }

    TempDir root;
    std::string writable = root.path() + "/";
    std::string document = root / "qevdemo";
    CZLogger log;
};

TEST_F(ReleaseRollbackTest, whatARunChangesIsPutBackWithTheArchiveAndVersion) {
    ReleaseRollback keeper(writable, document, log);
    ASSERT_TRUE(keeper.keepCurrent(version("1.0.0.1")));
    update(keeper);
    EXPECT_TRUE(ReleaseRollback::hasKeptCopy(writable));

    CZVersion previous;
    std::string error;
    ASSERT_TRUE(ReleaseRollback::restore(writable, document, previous, error)) << error;
    EXPECT_EQ(previous.toString(), "1.0.0.1");
    expectFirstRelease();
    EXPECT_FALSE(fs::exists(writable + ReleaseRollback::kFolderName)) << "nothing left to restore";
    EXPECT_FALSE(ReleaseRollback::restore(writable, document, previous, error));
    EXPECT_EQ(error, "no copy was kept before the update");
}

TEST_F(ReleaseRollbackTest, aRunCutOffAndStartedAgainGoesOnWithTheCopyItKept) {
    {
        ReleaseRollback keeper(writable, document, log);
        ASSERT_TRUE(keeper.keepCurrent(version("1.0.0.1")));
        ASSERT_TRUE(keeper.keepPlain("img/a.png"));
        writeFileBytes(document + "/img/a.png", "a of 1.0.0.2");
    }
    // The next launch's run starts on the half-changed copy, still 1.0.0.1.
    ReleaseRollback again(writable, document, log);
    ASSERT_TRUE(again.keepCurrent(version("1.0.0.1")));
    update(again);
    CZVersion previous;
    std::string error;
    ASSERT_TRUE(ReleaseRollback::restore(writable, document, previous, error)) << error;
    expectFirstRelease();
}

TEST_F(ReleaseRollbackTest, aRebuildLeavesAKeptCopyElseGoesBackToTheApp) {
    {
        ReleaseRollback keeper(writable, document, log);
        ASSERT_TRUE(keeper.keepCurrent(version("1.0.0.1")));
        update(keeper);
    }
    ReleaseRollback rebuild(writable, document, log);
    rebuild.keepForRebuild();
    // The rebuild applies 1.0.0.1 again from the app's files: nothing of it is kept.
    ASSERT_TRUE(rebuild.keepPlain("font/f.ttf"));
    writeFileBytes(document + "/font/f.ttf", "untouched");
    CZVersion previous;
    std::string error;
    ASSERT_TRUE(ReleaseRollback::restore(writable, document, previous, error)) << error;
    expectFirstRelease();

    ReleaseRollback fresh(writable, document, log);
    fresh.keepForRebuild();
    ASSERT_TRUE(ReleaseRollback::restore(writable, document, previous, error)) << error;
    EXPECT_TRUE(previous.empty());
    EXPECT_FALSE(fs::exists(document)) << "the app's own resources are the previous release";
}

TEST_F(ReleaseRollbackTest, releasesTakenBackAreRememberedByVersion) {
    EXPECT_FALSE(ReleaseRollback::isBad(writable, version("1.0.0.2")));
    ASSERT_TRUE(ReleaseRollback::markBad(writable, version("1.0.0.2")));
    ASSERT_TRUE(ReleaseRollback::markBad(writable, version("1.0.0.2")));
    ASSERT_TRUE(ReleaseRollback::markBad(writable, version("1.0.0.4")));
    EXPECT_TRUE(ReleaseRollback::isBad(writable, version("1.0.0.2")));
    EXPECT_TRUE(ReleaseRollback::isBad(writable, version("1.0.0.4")));
    EXPECT_FALSE(ReleaseRollback::isBad(writable, version("1.0.0.3")));
    EXPECT_FALSE(ReleaseRollback::isBad(writable, CZVersion()));
    EXPECT_EQ(readFileBytes(writable + ReleaseRollback::kBadFileName), "1.0.0.2\n1.0.0.4\n");
}

TEST(PlatformConfigRollback, isOffUnlessTheEntryOrTheFileAsks) {
    struct Case {
        const char* json;
        bool rollback;
    };
    const Case cases[] = {
        {R"({"id": "d", "params": {"platform_d": {}}})", false},
        {R"({"id": "d", "rollback": true, "params": {"platform_d": {}}})", true},
        {R"({"id": "d", "params": {"platform_d": {"rollback": true}}})", true},
        {R"({"id": "d", "rollback": true, "params": {"platform_d": {"rollback": false}}})", false},
    };
    for (const Case& c : cases) {
        PlatformConfig config;
        std::string error;
        ASSERT_TRUE(config.read(c.json, error)) << c.json << ": " << error;
        EXPECT_EQ(config.rollback, c.rollback) << c.json;
    }
    PlatformConfig config;
    std::string error;
    EXPECT_FALSE(
        config.read(R"({"id": "d", "rollback": "yes", "params": {"platform_d": {}}})", error));
    EXPECT_NE(error.find("rollback"), std::string::npos) << error;
}

}  // namespace
