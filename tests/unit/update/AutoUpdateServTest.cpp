// The upgrade service: version questions, and packages applied to a real
// document directory and archive in a temporary writable path, with the desktop
// Java side in a real JVM doing the directory and asset work.
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopJavaSide.h"
#include "Frames.h"
#include "PackageBuilder.h"
#include "TempDir.h"
#include "engine/base/Assert.h"
#include "engine/platform/FileUtils.h"
#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"
#include "update/AutoUpdateServ.h"
#include "update/GameAutoUpdateEnvironment.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;
using update_testing::PackageBuilder;
using update_testing::runFramesUntil;

namespace fs = std::filesystem;

namespace {

// An environment whose versions a test sets directly.
class FixedEnvironment : public GameAutoUpdateEnvironment {
public:
    bool init() override { return true; }
    // The fixture creates its document directory under this same name, so the two must change
    // together.
    std::string getPlatformID() override { return "demo"; }
    // Both versions are returned by reference to the public members, so a test can change them
    // after the service has been given the environment.
    const CZVersion& getClientVersion() const override { return client; }
    const CZVersion& getDocumentVersion() const override { return document; }
    CZVersion client;
    CZVersion document;
};

CZVersion v(const char* text) {
    CZVersion version;
    version.fromString(text);
    return version;
}

// Turns the service's callbacks into short texts in the order they arrive. An error or the
// completion sets done, which ends runFramesUntil; a step does not, because more messages can
// follow it.
struct Recorder : AutoUpdateServ::AutoUpdateDelegate {
    void OnUpdateLocalVersionError(AutoUpdateServ::ErrorCode code) override {
        add("error " + std::to_string(code));
        done = true;
    }
    void OnUpdateLocalVersionStep(const char* version) override {
        add(std::string("step ") + version);
    }
    void OnUpdateLocalVersionComplete() override {
        add("complete");
        done = true;
    }
    void add(const std::string& event) {
        events.push_back(event);
        // Pushed together with the event, so the same index in both vectors belongs to one
        // message.
        frames.push_back(engine::Director::getInstance()->getTotalFrames());
    }
    std::vector<std::string> events;
    std::vector<unsigned int> frames;
    bool done = false;
};

class AutoUpdateServTest : public testing::Test {
protected:
    // Java starts first because the directory and asset work goes through it, and the writable
    // path is set before the service is initialised, so that documents and logs land in the
    // temporary directory. Tests that hand over another environment do not touch the fixture's
    // environment pointer afterwards.
    void SetUp() override {
        update_testing::startDesktopJava();
        engine::FileUtils::getInstance()->setWritablePath(writable.path());
        environment = new FixedEnvironment();
        service = AutoUpdateServ::getInstance();
        service->setEnvironment(environment);
        ASSERT_TRUE(service->init());
        // getInstance can return the object an earlier test has used, so versions still queued
        // there are dropped before this test adds its own.
        service->clearVersionInfos();
        service->setDelegate(&recorder);
        document = writable.path() + "/demo";
        fs::create_directories(document);
        // The document archive starts with two entries.
        FilePacker archive(qev::settings::kMainArchiveKey, std::string());
        // The sizes count the text without its terminating zero: 8 for "old main" and 2 for "{}".
        archive.AddFile("luaScript/main.lua", reinterpret_cast<const unsigned char*>("old main"),
                        8);
        archive.AddFile("config/a.json", reinterpret_cast<const unsigned char*>("{}"), 2);
        ASSERT_TRUE(archive.Save(document + "/rvqapzd.bat"));
    }
    void TearDown() override {
        // The recorder is a member of the fixture and dies with it, so the service must let go of
        // the pointer first.
        service->setDelegate(nullptr);
        const std::string messages = update_testing::desktopJavaMessages();
        // A warning from the Java side fails the test even when all its own expectations held.
        EXPECT_EQ(messages.find("WARNING"), std::string::npos) << messages;
    }

    // Loads the archive from disk each time, so it shows what was saved and not what a run may
    // still hold in memory. Names come in archive order, which some tests compare.
    std::vector<std::string> archiveNames() {
        FilePacker archive(qev::settings::kMainArchiveKey, std::string());
        archive.Load(document + "/rvqapzd.bat");
        std::vector<std::string> names;
        for (int i = 0; i < archive.GetFileCount(); ++i)
            names.push_back(archive.GetFileNameByIndex(i));
        return names;
    }
    std::string archiveEntry(const std::string& name) {
        FilePacker archive(qev::settings::kMainArchiveKey, std::string());
        archive.Load(document + "/rvqapzd.bat");
        unsigned int size = 0;
        unsigned char* bytes = archive.getfiledata(name, &size);
        // The size is passed on so that zero bytes in an entry survive, and a null result becomes
        // a text that is easy to spot in a failed comparison.
        return bytes ? std::string(reinterpret_cast<char*>(bytes), size) : std::string("<absent>");
    }
    // Applies one package directly, without the thread or the delegate, and returns the service's
    // result code. Tests then read the archive back from disk, so a change that was applied in
    // memory but not saved would fail them.
    int apply(const PackageBuilder& package, const char* version = "1.0.0.1") {
        const std::string path = writable / "package.dat";
        EXPECT_TRUE(package.write(path));
        FilePacker archive(qev::settings::kMainArchiveKey, std::string());
        EXPECT_TRUE(archive.Load(document + "/rvqapzd.bat"));
        return service->MakeUpgradeWithPacker(document, &archive, version, path);
    }
    // The log lies in the test's own temporary directory, so it holds no lines from other tests.
    // Within one test it is shared by all packages applied.
    std::string log() { return readFileBytes(writable / "logs/autoupgrade.log"); }

    TempDir writable;
    FixedEnvironment* environment = nullptr;
    AutoUpdateServ* service = nullptr;
    Recorder recorder;
    std::string document;
};

TEST_F(AutoUpdateServTest, initNeedsAnEnvironmentThatInitialises) {
    struct Failing : FixedEnvironment {
        // The first call counts to 1 and fails, since 1 > 1 is false; the second counts to 2 and
        // succeeds.
        bool init() override { return ++calls > 1; }
        int calls = 0;
    };
    // SetUp has already initialised the service, so the false answers below show that a new
    // environment makes init start over.
    service->setEnvironment(nullptr);
    std::string asserted;
    // The handler captures a local variable by reference, so it is removed again as soon as init
    // has returned.
    engine::setAssertHandler([&asserted](const char* message) {
        asserted = message;
        return true;
    });
    EXPECT_FALSE(service->init());
    engine::setAssertHandler(nullptr);
    EXPECT_FALSE(asserted.empty()) << "no environment is an assertion";

    auto* failing = new Failing();
    service->setEnvironment(failing);
    EXPECT_FALSE(service->init()) << "the environment failed";
    EXPECT_TRUE(service->init()) << "a later call tries again";
    EXPECT_TRUE(service->init());
    // init succeeded on the second call, so the third one must not reach the environment and the
    // count stays at 2.
    EXPECT_EQ(failing->calls, 2) << "once initialised, init answers at once";
}

TEST_F(AutoUpdateServTest, theDocumentCopyCountsOnlyWhenStrictlyNewer) {
    struct Case {
        const char* client;
        const char* document;
        const char* expected;
        bool reset;
    };
    const Case cases[] = {{"1.0.0.0", "1.0.0.5", "1.0.0.5", false},
                          {"1.0.0.0", "1.0.0.0", "1.0.0.0", true},
                          {"1.0.0.0", "0.0.0.0", "1.0.0.0", true},
                          {"1.0.0.5", "1.0.0.2", "1.0.0.5", true}};
    for (const Case& c : cases) {
        environment->client = v(c.client);
        environment->document = v(c.document);
        // Starts as the opposite of the expected value, so the row passes only if the call writes
        // the flag, for true and for false alike.
        bool reset = !c.reset;
        EXPECT_EQ(service->getClientVersionInfo(reset).toString(), c.expected)
            << c.client << " / " << c.document;
        EXPECT_EQ(reset, c.reset) << c.client << " / " << c.document;
    }
}

TEST_F(AutoUpdateServTest, comparesTheLocalVersionWithServerAndMinimum) {
    struct Case {
        const char* local;
        const char* server;
        const char* minimum;
        const char* test;
        int expected;
    };
    const Case cases[] = {{"1.2.0.0", "1.3.0.0", "1.2.0.0", nullptr, 2},
                          {"1.2.0.0", "1.3.0.0", "1.2.0.1", nullptr, 1},
                          {"1.2.0.0", "1.1.0.0", "1.0.0.0", nullptr, -1},
                          {"1.2.0.0", "1.2.0.0", "1.0.0.0", nullptr, 0},
                          {"1.2.0.0", "0.0.0.0", "0.0.0.0", nullptr, -1},
                          {"1.2.0.0", "0.0.0.0", "0.0.0.0", "1.2.0.0", 0},
                          {"1.2.0.0", "1.3.0.0", "1.3.0.0", "1.2.0.0", 0}};
    for (const Case& c : cases) {
        // Each row gets an environment of its own, so a test version added for one row cannot
        // change the answer of the next.
        auto* fresh = new FixedEnvironment();
        fresh->client = v(c.local);
        fresh->setServerVersion(c.server);
        fresh->setServerMinVersion(c.minimum);
        if (c.test) fresh->addTestVersion(c.test);
        service->setEnvironment(fresh);
        EXPECT_EQ(service->compareWithServerVersion(), c.expected)
            << c.local << " " << c.server << " " << c.minimum;
    }
}

TEST_F(AutoUpdateServTest, appliesEveryKindOfChangeToArchiveAndPlainFiles) {
    // These plain files are there to be changed: one is deleted alone, one goes with its
    // directory, and one is overwritten.
    writeFileBytes(document + "/img/old.png", "old image");
    writeFileBytes(document + "/img/gone/x.png", "x");
    writeFileBytes(document + "/sound_ios/s.mp3", "old sound");
    // The last flag of add, modify and remove picks the target: true for an archive entry, false
    // for a plain file below the document directory. The middle flag of remove marks a directory.
    PackageBuilder package;
    package.add("luaScript/new.lua", "new script", true)
        .modify("luaScript/main.lua", "new main", true)
        .remove("config/a.json", false, true)
        .addDir("img/new")
        .add("img/new/a.png", std::string("png\0bytes", 9), false)
        .modify("sound_ios/s.mp3", "new sound", false)
        .remove("img/old.png", false, false)
        .remove("img/gone", true, false);
    EXPECT_EQ(apply(package, "1.0.0.4"), 0) << log();

    EXPECT_EQ(archiveEntry("luaScript/new.lua"), "new script");
    EXPECT_EQ(archiveEntry("luaScript/main.lua"), "new main");
    EXPECT_EQ(archiveEntry("config/a.json"), "<absent>");
    // The explicit length of 9 covers the zero byte in the middle; contents handled as a C string
    // would end after "png".
    EXPECT_EQ(readFileBytes(document + "/img/new/a.png"), std::string("png\0bytes", 9));
    EXPECT_EQ(readFileBytes(document + "/sound_ios/s.mp3"), "new sound");
    EXPECT_FALSE(fs::exists(document + "/img/old.png"));
    EXPECT_FALSE(fs::exists(document + "/img/gone"));
    // The version passed to apply is written as plain text without a line end.
    EXPECT_EQ(readFileBytes(document + "/version.txt"), "1.0.0.4");
    const std::string text = log();
    EXPECT_NE(text.find("add dir " + document + "/img/new succ"), std::string::npos) << text;
    EXPECT_NE(text.find("modified - rewrite encrypt file luaScript/main.lua succ"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("add encrypt file luaScript/new.lua succ"), std::string::npos) << text;
    EXPECT_NE(text.find("delete encrypt file config/a.json succ"), std::string::npos) << text;
    EXPECT_NE(text.find("upgrade version 1.0.0.4 end"), std::string::npos) << text;
}

// One remove entry for the directory stands for each archive entry below it, and the log names the
// children one by one. The entry under config/ has to stay.
TEST_F(AutoUpdateServTest, removingAnArchiveDirectoryTakesEveryEntryBelowIt) {
    PackageBuilder package;
    package.remove("luaScript/", true, true);
    EXPECT_EQ(apply(package), 0);
    EXPECT_EQ(archiveNames(), std::vector<std::string>{"config/a.json"});
    EXPECT_NE(log().find("delete encrypt dir child luaScript/main.lua"), std::string::npos)
        << log();
}

TEST_F(AutoUpdateServTest, plainAdditionsAloneLeaveTheArchiveFileUntouched) {
    const auto before = fs::last_write_time(document + "/rvqapzd.bat");
    const std::string bytes = readFileBytes(document + "/rvqapzd.bat");
    // The file time is moved back an hour so that rewriting the archive with identical bytes would
    // still show. It is then read again, because the file system may store it more coarsely than
    // it was given.
    fs::last_write_time(document + "/rvqapzd.bat", before - std::chrono::hours(1));
    const auto marked = fs::last_write_time(document + "/rvqapzd.bat");
    PackageBuilder package;
    package.add("font/f.ttf", "font", false);
    EXPECT_EQ(apply(package), 0);
    EXPECT_EQ(fs::last_write_time(document + "/rvqapzd.bat"), marked);
    EXPECT_EQ(readFileBytes(document + "/rvqapzd.bat"), bytes);
    EXPECT_EQ(readFileBytes(document + "/font/f.ttf"), "font");
}

TEST_F(AutoUpdateServTest, aPackageWithoutIndexStillRecordsItsVersion) {
    PackageBuilder package;
    package.withoutIndex().add("ignored", "x", false);
    // The index is what names the changes, so a file present in the package but not listed there
    // is left alone, and the upgrade still counts as a success.
    EXPECT_EQ(apply(package, "1.0.0.9"), 0);
    EXPECT_EQ(readFileBytes(document + "/version.txt"), "1.0.0.9");
    EXPECT_FALSE(fs::exists(document + "/ignored"));
}

// Names come from the network; none may reach outside the document directory.
TEST_F(AutoUpdateServTest, refusesAPackageNamingAnUnsafeEntryBeforeTouchingAnything) {
    // The names climb out directly, climb out after a normal directory, start at the root, use a
    // backslash, or are empty. The second passes img and then goes up twice, which ends in the
    // writable path beside the document directory, where escape.txt is looked for.
    for (const std::string hostile :
         {"../escape.txt", "img/../../escape.txt", "/tmp/qev-escape.txt", "img\\win.png", ""}) {
        // A harmless entry accompanies the bad one. Its absence afterwards shows that the names
        // are checked before the first change is applied, not one by one along the way.
        PackageBuilder package;
        package.add("aaa-first.txt", "must not be written", false).add(hostile, "evil", false);
        EXPECT_EQ(apply(package), 4) << hostile;
        EXPECT_FALSE(fs::exists(document + "/aaa-first.txt")) << hostile;
        EXPECT_FALSE(fs::exists(writable / "escape.txt")) << hostile;
        EXPECT_FALSE(fs::exists(document + "/version.txt")) << hostile;
        EXPECT_NE(log().find("error unsafe entry name " + hostile), std::string::npos) << log();
    }
    EXPECT_FALSE(fs::exists("/tmp/qev-escape.txt"));
}

// Guards against names that forge log lines or reorder shown text: they were
// applied and written into the log as they came.
TEST_F(AutoUpdateServTest, refusesAPackageNamingAnEntryWithAControlByteOrABidiMark) {
    struct Case {
        std::string name;
        std::string logged;
    };
    // Each offending byte is logged as \x and two lowercase hex digits, so the newline in the
    // first name cannot begin a log line of its own. The sequences starting with e2 are UTF-8
    // direction marks, escaped in all three bytes. Some literals are split because a following "a"
    // would be read as one more hex digit.
    const Case cases[] = {
        {"img/a.png\nfinished, game started 9.9.9.9",
         "img/a.png\\x0afinished, game started 9.9.9.9"},
        {"img/\x1b[2Ka.png", "img/\\x1b[2Ka.png"},
        {"img/a\rb.png", "img/a\\x0db.png"},
        {"img/a\x7f.png", "img/a\\x7f.png"},
        {"img/\xe2\x80\xaegnp.exe", "img/\\xe2\\x80\\xaegnp.exe"},
        {"img/\xe2\x81\xa6"
         "a.png",
         "img/\\xe2\\x81\\xa6a.png"},
        {"img/\xe2\x80\x8f"
         "a.png",
         "img/\\xe2\\x80\\x8fa.png"},
    };
    for (const Case& c : cases) {
        PackageBuilder package;
        package.add("aaa-first.txt", "must not be written", false).add(c.name, "evil", false);
        EXPECT_EQ(apply(package), 4) << c.logged;
        EXPECT_FALSE(fs::exists(document + "/aaa-first.txt")) << c.logged;
        EXPECT_FALSE(fs::exists(document + "/version.txt")) << c.logged;
        // The line end belongs to the search, so the escaped name must be the last thing on its
        // line.
        EXPECT_NE(log().find("error unsafe entry name " + c.logged + "\n"), std::string::npos)
            << log();
    }
}

TEST_F(AutoUpdateServTest, stopsAtAnEntryOfUnknownTypeAndAtAPackageThatIsNoArchive) {
    PackageBuilder strange;
    // The type of an entry is found out only when its turn comes, unlike a bad name. So a.txt is
    // already written when b.txt stops the package, and c.txt is not reached, although the code is
    // 4 in both situations.
    strange.add("a.txt", "a", false).strange("b.txt", 7).add("c.txt", "c", false);
    EXPECT_EQ(apply(strange), 4);
    EXPECT_TRUE(fs::exists(document + "/a.txt")) << "entries before it stay applied";
    EXPECT_FALSE(fs::exists(document + "/c.txt"));
    EXPECT_NE(log().find("error packet diff file type"), std::string::npos);

    writeFileBytes(writable / "junk.dat", "this is not an archive at all");
    // apply writes a proper package itself, so the junk file goes to the service directly. A
    // package that cannot be opened answers 1 and not 4.
    FilePacker archive(qev::settings::kMainArchiveKey, std::string());
    ASSERT_TRUE(archive.Load(document + "/rvqapzd.bat"));
    EXPECT_EQ(service->MakeUpgradeWithPacker(document, &archive, "1.0.0.1", writable / "junk.dat"),
              1);
    EXPECT_NE(log().find("error load package file " + (writable / "junk.dat")), std::string::npos);
}

TEST_F(AutoUpdateServTest, aPlainFileThatCannotBeWrittenStopsWithTen) {
    // A plain file where the directory must go.
    writeFileBytes(document + "/locked", "in the way");
    PackageBuilder package;
    package.add("locked/a.txt", "a", false);
    EXPECT_EQ(apply(package), 10);
    EXPECT_NE(log().find("error add file " + document + "/locked/a.txt"), std::string::npos)
        << log();
}

TEST_F(AutoUpdateServTest, theThreadAppliesPackagesInVersionOrderOneMessageAFrame) {
    // Queued out of order on purpose: 3, 1, 2 must be applied as 1, 2, 3.
    const char* versions[] = {"1.0.0.3", "1.0.0.1", "1.0.0.2"};
    for (const char* version : versions) {
        // Every package writes its own version into the same plain file and the same archive
        // entry, so the contents left at the end tell which one came last. Adding order.txt again
        // replaces the earlier copy.
        PackageBuilder package;
        package.add("order.txt", version, false).modify("luaScript/main.lua", version, true);
        const std::string path = writable / (std::string(version) + ".dat");
        ASSERT_TRUE(package.write(path));
        service->addVersionInfo(version, path.c_str(), 10, "md5");
    }
    // The work happens on a thread while the delegate is called from the frame loop, so the test
    // has to run frames until the recorder is done. False means that the document directory is
    // kept.
    service->upgradeLocalVersion(false);
    ASSERT_TRUE(runFramesUntil([&] { return recorder.done; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"step 1.0.0.1", "step 1.0.0.2",
                                                         "step 1.0.0.3", "complete"}));
    // Strictly rising frame numbers mean that no two messages were delivered in the same frame.
    for (size_t i = 1; i < recorder.frames.size(); ++i) {
        EXPECT_LT(recorder.frames[i - 1], recorder.frames[i]) << "one message a frame";
    }
    EXPECT_EQ(readFileBytes(document + "/order.txt"), "1.0.0.3");
    EXPECT_EQ(archiveEntry("luaScript/main.lua"), "1.0.0.3");
    EXPECT_EQ(readFileBytes(document + "/version.txt"), "1.0.0.3");
    // A package file is deleted once it has been applied.
    for (const char* version : versions)
        EXPECT_FALSE(fs::exists(writable / (std::string(version) + ".dat")));
}

TEST_F(AutoUpdateServTest, aFailingPackageEndsTheRunAndKeepsTheEarlierOnesApplied) {
    const char* versions[] = {"1.0.0.1", "1.0.0.2", "1.0.0.3"};
    for (const char* version : versions) {
        PackageBuilder package;
        package.add(std::string("v") + version, version, false);
        // Only the middle package gets an entry of unknown type. The first is applied, the second
        // ends the run with error 4, and the third is not tried, so no completion is reported.
        if (std::string(version) == "1.0.0.2") package.strange("zzz", 9);
        const std::string path = writable / (std::string(version) + ".dat");
        ASSERT_TRUE(package.write(path));
        service->addVersionInfo(version, path.c_str(), 10, "md5");
    }
    service->upgradeLocalVersion(false);
    ASSERT_TRUE(runFramesUntil([&] { return recorder.done; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"step 1.0.0.1", "error 4"}));
    // The recorded version stays at the last package that was applied in full.
    EXPECT_EQ(readFileBytes(document + "/version.txt"), "1.0.0.1");
    EXPECT_FALSE(fs::exists(writable / "1.0.0.1.dat"));
    // The failed package and the one after it keep their files; only the applied one is removed.
    EXPECT_TRUE(fs::exists(writable / "1.0.0.2.dat"));
    EXPECT_TRUE(fs::exists(writable / "1.0.0.3.dat"));
    EXPECT_FALSE(fs::exists(document + "/v1.0.0.3"));
}

// The archive is saved once for the run: a package that fails after changing
// archive entries must not bring its changes into that save.
TEST_F(AutoUpdateServTest, theRunSavesTheArchiveOnceWithThePackagesBeforeAFailure) {
    const struct {
        const char* version;
        bool fails;
    } packages[] = {{"1.0.0.1", false}, {"1.0.0.2", false}, {"1.0.0.3", true}};
    // The third package changes main.lua and adds a script of its own before its unknown entry
    // stops it. Neither change may turn up in the saved archive.
    for (const auto& p : packages) {
        PackageBuilder package;
        const std::string version = p.version;
        package.modify("luaScript/main.lua", "main " + version, true)
            .add("luaScript/" + version + ".lua", version, true);
        // The second package also deletes the config/ entries, so the final save has to carry a
        // removal besides changes and additions.
        if (std::string(p.version) == "1.0.0.2") package.remove("config/", true, true);
        if (p.fails) package.strange("zzz", 9);
        const std::string path = writable / (version + ".dat");
        ASSERT_TRUE(package.write(path));
        service->addVersionInfo(p.version, path.c_str(), 10, "md5");
    }
    service->upgradeLocalVersion(false);
    ASSERT_TRUE(runFramesUntil([&] { return recorder.done; }));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"step 1.0.0.1", "step 1.0.0.2", "error 4"}));
    // A modified entry keeps its place and added ones follow it. config/a.json is gone and
    // 1.0.0.3.lua is missing.
    EXPECT_EQ(archiveNames(),
              (std::vector<std::string>{"luaScript/main.lua", "luaScript/1.0.0.1.lua",
                                        "luaScript/1.0.0.2.lua"}));
    EXPECT_EQ(archiveEntry("luaScript/main.lua"), "main 1.0.0.2");
    EXPECT_EQ(readFileBytes(document + "/version.txt"), "1.0.0.2");
    EXPECT_FALSE(fs::exists(writable / "1.0.0.2.dat"));
    EXPECT_TRUE(fs::exists(writable / "1.0.0.3.dat"));
}

TEST_F(AutoUpdateServTest, aDocumentArchiveThatCannotBeLoadedFailsTheRun) {
    // The package is valid and only adds a plain file, so the error can come only from the
    // document's archive. That archive is loaded before any package is applied, so there is no
    // step message and a.txt is not written.
    writeFileBytes(document + "/rvqapzd.bat", "broken");
    PackageBuilder package;
    package.add("a.txt", "a", false);
    ASSERT_TRUE(package.write(writable / "p.dat"));
    service->addVersionInfo("1.0.0.1", (writable / "p.dat").c_str(), 1, "");
    service->upgradeLocalVersion(false);
    ASSERT_TRUE(runFramesUntil([&] { return recorder.done; }));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"error 4"});
    EXPECT_NE(log().find("error open file rvqapzd.bat"), std::string::npos);
    EXPECT_FALSE(fs::exists(document + "/a.txt"));
}

TEST_F(AutoUpdateServTest, theResetRebuildsTheDocumentDirectoryFromTheAppPackageFirst) {
    TempDir assets;
    // The Java side takes this directory as the app package, from which the reset copies.
    update_testing::setJavaProperty("qev.assets", assets.path());
    writeFileBytes(assets / "img/app.png", "app image");
    writeFileBytes(assets / "font/app.ttf", "app font");
    writeFileBytes(assets / "sound_ios/app.mp3", "app sound");
    {
        FilePacker app(qev::settings::kMainArchiveKey, std::string());
        // An entry name that the fixture's archive lacks makes it plain which of the two archives
        // is there after the reset.
        app.AddFile("luaScript/app.lua", reinterpret_cast<const unsigned char*>("app"), 3);
        ASSERT_TRUE(app.Save(assets / "rvqapzd.bat"));
    }
    // Both files must go with the old directory: the first has no counterpart in the app package,
    // and the second holds an older version.
    writeFileBytes(document + "/stale.txt", "left over");
    writeFileBytes(document + "/version.txt", "0.9.0.0");

    PackageBuilder package;
    package.add("img/extra.png", "extra", false);
    ASSERT_TRUE(package.write(writable / "p.dat"));
    service->addVersionInfo("1.0.0.1", (writable / "p.dat").c_str(), 1, "");
    // True asks for the reset, which has to come before the packages. Were it done after them,
    // img/extra.png would be wiped with everything else; instead it ends up beside the app's own
    // image.
    service->upgradeLocalVersion(true);
    ASSERT_TRUE(runFramesUntil([&] { return recorder.done; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"step 1.0.0.1", "complete"}));
    EXPECT_FALSE(fs::exists(document + "/stale.txt"));
    EXPECT_EQ(readFileBytes(document + "/img/app.png"), "app image");
    EXPECT_EQ(readFileBytes(document + "/font/app.ttf"), "app font");
    EXPECT_EQ(readFileBytes(document + "/sound_ios/app.mp3"), "app sound");
    EXPECT_EQ(archiveNames(), std::vector<std::string>{"luaScript/app.lua"})
        << "the app's archive replaced the document's";
    EXPECT_EQ(readFileBytes(document + "/img/extra.png"), "extra");
    EXPECT_EQ(readFileBytes(document + "/version.txt"), "1.0.0.1");
    EXPECT_NE(log().find("upgrade need reset document version"), std::string::npos);
}

}  // namespace

// Log lines tell the codes apart: each has a text of its own.
TEST(AutoUpdateServErrorCode, everyCodeHasItsOwnText) {
    const AutoUpdateServ::ErrorCode codes[] = {
        AutoUpdateServ::eOK, AutoUpdateServ::eLoadPackageFailed, AutoUpdateServ::eUpgradeFailed,
        AutoUpdateServ::eSaveArchiveFailed, AutoUpdateServ::eApplyEntryFailed};
    // 7 serves as a code outside the list, to obtain the text given for unknown codes. A listed
    // code that returned this text would have none of its own.
    const std::string unknown = AutoUpdateServ::toString(static_cast<AutoUpdateServ::ErrorCode>(7));
    std::set<std::string> texts;
    for (AutoUpdateServ::ErrorCode code : codes) {
        const std::string text = AutoUpdateServ::toString(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, unknown) << code;
        texts.insert(text);
    }
    // A set keeps equal texts only once, so its size matches the number of codes only if all the
    // texts differ.
    EXPECT_EQ(texts.size(), std::size(codes));
}
