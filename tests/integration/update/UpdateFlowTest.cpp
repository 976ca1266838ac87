// The whole self-update against a real HTTP server process on 127.0.0.1,
// serving update files that the real qevpack made from small release folders,
// with the desktop Java side in a real JVM doing the device's part: directories,
// assets, message boxes (answered from a scripted list on the frame loop), the
// browser and the network state.
//
// Releases (sources below src/V, built into out/V):
//   1.0.0.0  main.lua, common.lua, gone.lua, img/a.png, img/old.png, font, sound
//   1.0.0.1  main.lua and img/a.png change, only1.lua added, gone.lua and img/old.png gone
//   1.0.0.2  main.lua and img/a.png change again, img/new/b.png added
// The app carries 1.0.0.0 unless a test says otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoopbackServers.h"
#include "RecordingView.h"
#include "TempDir.h"
#include "engine/base/Log.h"
#include "TestHttpServer.h"
#include "engine/platform/FileUtils.h"
#include "qev/BuildSettings.h"
#include "storage/ArchiveFormat.h"
#include "storage/CZFileUtils.h"
#include "storage/FilePacker.h"
#include "storage/Md5.h"
#include "unit/update/DesktopJavaSide.h"
#include "unit/update/Frames.h"
#include "unit/update/PackageBuilder.h"
#include "update/AutoUpdateController.h"
#include "update/GameAutoUpdateEnvironment.h"
#include "update/HttpGetFile.h"
#include "update/HttpThreadHelper.h"
#include "update/PartialDownload.h"
#include "update/ReleaseRollback.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using testing_support::writeFileBytes;
using update_testing::openedUrls;
using update_testing::PackageBuilder;
using update_testing::queueAnswers;
using update_testing::RecordingView;
using update_testing::runFramesUntil;
using update_testing::setJavaProperty;
using update_testing::shownBoxes;

namespace fs = std::filesystem;

namespace {

// Runs the update flow under many server answers, user answers and disk states, then compares the
// notifications and the resulting files. UpdateFlowTest is the base: SetUp starts the server and
// builds three releases, publish turns built folders into served files, install points the shared
// services at one release, and runFlow runs frames until the view reports an end. Derived fixtures
// replace one part, such as the package, the disk, the transport or the origin. A release has to
// be built before it is published or installed, and the controller must go before the view and the
// folders it uses.
const char* const kTextKeys[] = {
    "Upgrade_ErrorNetwork",          "Upgrade_ErrorData",
    "Upgrade_InvalidVersion",        "Upgrade_ErrorCreateDirectory",
    "Upgrade_FailedDownload",        "Upgrade_DownaldFileInvalid",
    "Upgrade_WifiToRetry",           "Upgrade_UpgradeClientInfo",
    "Upgrade_QuestNewVersionMsg",    "Upgrade_QuestNewVersionTitle",
    "Upgrade_QuestNewVerClientMsg",  "Upgrade_QuestClientMsg",
    "Upgrade_ClientOldMsg",          "Upgrade_QuestClientTitle",
    "Upgrade_QuestWifiMsg",          "Upgrade_QuestWifiTitle",
    "Upgrade_TestUpdateModeRequest", "Upgrade_TestUpdateModeRequestTitle"};

// Localized texts are the key in brackets, so a test sees that the lookup happened.
std::string shown(const std::string& key) {
    return "[" + key + "]";
}

// The command goes through a shell, so arguments with special characters need quoting by the
// caller. Its output is dropped, and any exit status but zero is a failure.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives each test its own folder and server, while the file utilities, the update service and the
// JVM are shared by the process. That is why SetUp resets the Java properties and TearDown
// detaches the controller.
class UpdateFlowTest : public testing::Test {
protected:
    void SetUp() override {
        update_testing::startDesktopJava();
        update_testing::forgetShown();
        // The machine's own figures must not decide a case.
        setJavaProperty("qev.wifi", "true");
        setJavaProperty("qev.netstate", "1");
        TestHttpServer::Options options;
        options.root = root / "server";
        options.lifetimeSeconds = 600;
        // The folder is made before the server starts, and the server before the releases are
        // built, because each release carries the server's port.
        fs::create_directories(options.root);
        server = std::make_unique<TestHttpServer>(options);
        ASSERT_TRUE(server->isRunning()) << server->error();
        writable = root / "writable";
        fs::create_directories(writable);
        setJavaProperty("qev.writable", writable);
        for (const char* v : {"1.0.0.0", "1.0.0.1", "1.0.0.2"}) buildRelease(v);
    }

    void TearDown() override {
        // Let a running upgrade report before its folders go.
        if (controller) {
            // A worker may still be using the controller and the writable folder. The result is
            // not checked, so teardown goes on even if the limit is reached.
            runFramesUntil([&] { return view.finished && HttpThreadHelper::runningWorkers() == 0; },
                           20000);
            // The service outlives the controller and must not keep a pointer to it after the
            // release.
            AutoUpdateServ::getInstance()->setDelegate(nullptr);
            controller->release();
        }
        // A warning on the Java side fails the test, whatever the flow reported.
        const std::string messages = update_testing::desktopJavaMessages();
        EXPECT_EQ(messages.find("WARNING"), std::string::npos) << messages;
    }

    std::string platformJson(int port) const {
        return R"({"id": "demo", "params": {"platform_demo": {"upgradeserver": "127.0.0.1:)" +
               std::to_string(port) + R"(", "upgradepath": "/rel")" + schemeMember + "}}}";
    }
    // Added to the platform entry, such as , "scheme": "https".
    std::string schemeMember;

    void writeSources(const std::string& v, int port) {
        const std::string src = root / ("src/" + v);
        // Sources are written afresh, so a rebuild with another port leaves no file of the
        // previous one.
        fs::remove_all(src);
        writeFileBytes(src + "/luaScript/main.lua", "print('main " + v + "')");
        writeFileBytes(src + "/luaScript/common.lua", "-- the same in every release");
        writeFileBytes(src + "/config/platform.json", platformJson(port));
        writeFileBytes(src + "/config/language/lang.json", R"({"id": "english"})");
        std::string table = "{";
        for (const char* key : kTextKeys)
            table += std::string(table.size() > 1 ? "," : "") + "\"" + key + "\": \"" + shown(key) +
                     "\"";
        writeFileBytes(src + "/config/language/english.json", table + "}");
        // The explicit length 4 keeps the zero byte in the string. Code that treated the image as
        // text would stop there, and the comparison of the files would show it.
        writeFileBytes(src + "/img/a.png", std::string("PNG\0", 4) + "image of " + v);
        writeFileBytes(src + "/font/f.ttf", "font bytes");
        writeFileBytes(src + "/sound_ios/s.mp3", "sound bytes");
        // These files exist in the first release only, so updating from it has to delete as well
        // as replace.
        if (v == "1.0.0.0") {
            writeFileBytes(src + "/luaScript/gone.lua", "-- removed in 1.0.0.1");
            writeFileBytes(src + "/img/old.png", "removed in 1.0.0.1");
        } else {
            writeFileBytes(src + "/luaScript/only1.lua", "-- since 1.0.0.1");
        }
        if (v == "1.0.0.2") writeFileBytes(src + "/img/new/b.png", "new in 1.0.0.2");
    }

    // Port 0 stands for the test's own HTTP server. Other values point the app elsewhere, for
    // example at a TLS server or at a port where nothing listens.
    void buildRelease(const std::string& v, int port = 0) {
        writeSources(v, port ? port : server->port());
        const std::string out = release(v);
        fs::remove_all(out);
        ASSERT_TRUE(run(std::string(QEV_QEVPACK) + " build " + (root / ("src/" + v)) + " " + out +
                        " --version " + v));
    }

    std::string release(const std::string& v) const { return root / ("out/" + v); }
    std::string rel() const { return root / "server/rel"; }

    // The server's files for the given releases, in place of what it served before.
    void publish(const std::vector<std::string>& versions, const std::string& extra = "") {
        // The served folder is not emptied first. A test that put a foreign package there has to
        // remove it before publishing again, as expectFailureThenRetry does.
        std::string command =
            std::string(QEV_QEVPACK) + " release --force --out " + rel() + " " + extra;
        for (const std::string& v : versions) command += " " + release(v);
        ASSERT_TRUE(run(command)) << command;
    }

    // The app as installed: its own resources, its archive and its version.
    void install(const std::string& v) {
        // Sets up the process as a launch of the app at version v: its paths, its archive, a new
        // environment for the service and a new controller. A document copy already in the
        // writable folder is kept, which lets tests prepare one beforehand.
        auto* files = engine::FileUtils::getInstance();
        files->setWritablePath(writable);
        files->setResourceRoot(release(v));
        files->setSearchPaths({});
        // Lookups remembered from an earlier test would otherwise lead to files of a folder that
        // is gone.
        files->purgeCachedEntries();
        ASSERT_TRUE(
            CZFileUtils::shareFileUtils()->reloadFilePacker((release(v) + "/rvqapzd.bat").c_str()));
        setJavaProperty("qev.assets", release(v));
        AutoUpdateServ* service = AutoUpdateServ::getInstance();
        // A new environment and the init after it make the service read the versions again, as at
        // a start of the app.
        service->setEnvironment(new GameAutoUpdateEnvironment());
        ASSERT_TRUE(service->init());
        controller = new AutoUpdateController();
        ASSERT_TRUE(controller->init());
        controller->setAutoUpdateServ(service);
        controller->setAutoUpdateViewDelegate(&view);
    }

    void runFlow() {
        // Clears finished from the previous flow; otherwise the wait would end before this one had
        // begun to report.
        view.reset();
        controller->startUpgrade();
        ASSERT_TRUE(runFramesUntil([&] { return view.finished; }));
        // Nothing more may follow the end of a flow.
        const size_t lines = view.lines.size();
        // Thirty more frames give a late callback, such as a second completion or a worker's
        // result, the chance to appear as an extra line.
        update_testing::runFrames(30);
        EXPECT_EQ(view.lines.size(), lines) << view.lines.back();
    }

    std::string document() const { return writable + "/demo"; }

    // Every archive entry and plain file byte for byte, and the version file.
    void expectDocumentIsRelease(const std::string& v) {
        // Compares the archives by their entries, not as files, since an archive changed in place
        // need not have the same layout as one built whole. Everything beside the archive is
        // compared by its bytes, and the version file by its text.
        FilePacker expected(qev::settings::kMainArchiveKey, std::string());
        FilePacker actual(qev::settings::kMainArchiveKey, std::string());
        ASSERT_TRUE(expected.Load(release(v) + "/rvqapzd.bat"));
        ASSERT_TRUE(actual.Load(document() + "/rvqapzd.bat"));
        std::map<std::string, std::string> want, got;
        auto entries = [](FilePacker& archive, std::map<std::string, std::string>& out) {
            for (int i = 0; i < archive.GetFileCount(); ++i) {
                const std::string name = archive.GetFileNameByIndex(i);
                unsigned int size = 0;
                unsigned char* bytes = archive.getfiledata(name, &size);
                // The size comes from the archive, so content with zero bytes is taken whole.
                out[name] = std::string(reinterpret_cast<char*>(bytes), size);
            }
        };
        entries(expected, want);
        entries(actual, got);
        // Comparing whole maps works both ways: an entry that should have been deleted fails the
        // test just as an absent one does.
        EXPECT_EQ(got, want);
        auto plain = [](const std::string& dir) {
            std::map<std::string, std::string> files;
            for (auto& entry : fs::recursive_directory_iterator(dir)) {
                if (!entry.is_regular_file()) continue;
                // Paths relative to each root make the two trees comparable.
                const std::string name = fs::relative(entry.path(), dir).string();
                // The archive was compared above by its entries, and the version file is checked
                // by itself below.
                if (name == "rvqapzd.bat" || name == "version.txt") continue;
                files[name] = readFileBytes(entry.path().string());
            }
            return files;
        };
        EXPECT_EQ(plain(document()), plain(release(v)));
        EXPECT_EQ(readFileBytes(document() + "/version.txt"), v);
    }

    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const std::string& line : server->requestLog()) {
            const size_t at = line.find("\"path\": \"");
            if (at == std::string::npos) continue;
            // The 9 is the length of the searched text up to and including the opening quote, so
            // the path runs from at + 9 to the next quote.
            paths.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
        }
        return paths;
    }
    // Counts over the whole life of the server, so a test with several flows sees the requests of
    // all of them together.
    int requestsEndingWith(const std::string& suffix) const {
        int count = 0;
        for (const std::string& p : requestedPaths()) {
            if (p.size() >= suffix.size() &&
                p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++count;
        }
        return count;
    }

    // Replaces one served file, so it must come after publish, which writes the manifests itself.
    void writeManifest(const std::string& name, const std::string& json) {
        writeFileBytes(rel() + "/" + name, json);
    }

    // Declared first and so destroyed last: the server and the view are gone before the folder is
    // deleted.
    TempDir root;
    std::unique_ptr<TestHttpServer> server;
    std::string writable;
    update_testing::JavaAnswersEachFrame answers;
    RecordingView view;
    // Null until install; TearDown uses that to tell whether there is a flow to wait for.
    AutoUpdateController* controller = nullptr;
};

TEST_F(UpdateFlowTest, upToDateFinishesAtOnce) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"});
    install("1.0.0.2");
    runFlow();
    // The full list is compared here, so a fetch of the package manifest would fail the test.
    EXPECT_EQ(view.lines,
              (std::vector<std::string>{"checkNewVersion", "checkNewVersionResponse 1 200",
                                        "upgradeComplete"}));
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(UpdateFlowTest, aListedTestVersionCountsAsUpToDate) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"});
    writeManifest("ver.txt",
                  R"({"ver": "1.0.0.2", "min": "1.0.0.2", "testversions": [3, "1.0.0.0"]})");
    install("1.0.0.0");
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    EXPECT_EQ(requestsEndingWith("verdetail.txt"), 0);
}

TEST_F(UpdateFlowTest, anOptionalUpdateAcceptedAppliesEveryPackageInOrder) {
    // No minimum is published, so the update is optional and a Yes/No box comes first.
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"});
    install("1.0.0.0");
    queueAnswers("yes");
    runFlow();
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, shown("Upgrade_QuestNewVersionMsg"));
    EXPECT_EQ(shownBoxes()[0].title, shown("Upgrade_QuestNewVersionTitle"));
    EXPECT_EQ(shownBoxes()[0].buttons, "Yes/No");
    for (const char* line :
         {"startPackageDownload 1", "receiveCompleted 1", "startPackageDownload 2",
          "receiveCompleted 2", "upgrade", "step 1.0.0.1", "step 1.0.0.2", "localVersionComplete",
          "upgradeComplete"}) {
        EXPECT_TRUE(view.has(line)) << line;
    }
    expectDocumentIsRelease("1.0.0.2");
    EXPECT_FALSE(fs::exists(writable + "/upgrade/1_0_0_1.dat")) << "applied packages are deleted";
}

TEST_F(UpdateFlowTest, anOptionalUpdateDeclinedStartsTheGameOnThePresentResources) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"});
    install("1.0.0.0");
    queueAnswers("no");
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    EXPECT_FALSE(view.has("beginDownloadPackages 0"));
    EXPECT_EQ(requestsEndingWith(".dat"), 0);
    // Declining leaves no trace on disk: the document folder is not even created.
    EXPECT_FALSE(fs::exists(document()));
}

TEST_F(UpdateFlowTest, aMandatoryUpdateOnWifiAsksNothing) {
    // A minimum above the installed version makes the update mandatory; on wifi it then runs
    // without a question.
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    install("1.0.0.0");
    runFlow();
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.2");
}

TEST_F(UpdateFlowTest, aMandatoryUpdateOffWifiAsksFirst) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    install("1.0.0.0");
    setJavaProperty("qev.wifi", "false");
    queueAnswers("no");
    runFlow();
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, shown("Upgrade_QuestWifiMsg"));
    // Declining a mandatory update ends in a cancel, not in upgradeComplete, so the game does not
    // start on the old resources.
    EXPECT_EQ(view.lines.back(), "cancel " + shown("Upgrade_WifiToRetry"));
    EXPECT_EQ(requestsEndingWith(".dat"), 0);

    // The second flow runs on the same install with wifi still off, so the question comes again
    // and needs its own answer.
    queueAnswers("yes");
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.2");
}

TEST_F(UpdateFlowTest, aNewAppBuildWithAPageOpensItWhenTheUserAgrees) {
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1 --app-build 1.0.0.9=http://example.invalid/app");
    install("1.0.0.0");
    queueAnswers("yes");
    runFlow();
    ASSERT_EQ(shownBoxes().size(), 1u) << "mandatory: no first question";
    EXPECT_EQ(shownBoxes()[0].text, shown("Upgrade_QuestClientMsg"));
    EXPECT_EQ(view.lines.back(), "cancel " + shown("Upgrade_UpgradeClientInfo"));
    EXPECT_EQ(openedUrls(), std::vector<std::string>{"http://example.invalid/app"});
    EXPECT_EQ(requestsEndingWith(".dat"), 0) << "a new app build wins over packages";
}

TEST_F(UpdateFlowTest, anOptionalNewAppBuildIsOfferedFirstAndCanBeDeclined) {
    // Without a minimum the new build is only an offer: it has its own text, and a "no" lets the
    // game start.
    publish({"1.0.0.0", "1.0.0.1"}, "--app-build 1.0.0.9=http://example.invalid/app");
    install("1.0.0.0");
    queueAnswers("no");
    runFlow();
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, shown("Upgrade_QuestNewVerClientMsg"));
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    EXPECT_TRUE(openedUrls().empty());
}

TEST_F(UpdateFlowTest, aNewAppBuildWithoutAPageOnlyTellsTheUser) {
    // Nothing follows the equals sign, so there is no page to open and the box has a single OK
    // button.
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1 --app-build 1.0.0.9=");
    install("1.0.0.0");
    runFlow();
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, shown("Upgrade_ClientOldMsg"));
    EXPECT_EQ(shownBoxes()[0].buttons, "OK");
    EXPECT_EQ(view.lines.back(), "cancel " + shown("Upgrade_UpgradeClientInfo"));
    EXPECT_TRUE(openedUrls().empty());
}

// Guards against a manifest handing the device's browser something other than a
// web page (a local file, a script, another scheme): such a page counts as none,
// and the user is only told that the app is too old.
TEST_F(UpdateFlowTest, aNewAppPageThatIsNotAWebAddressIsNeverOpened) {
    install("1.0.0.0");
    const std::string logFile = root / "engine.log";
    ASSERT_TRUE(engine::setLogFile(logFile));
    for (const char* page :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.invalid/app.apk"}) {
        // Shown boxes add up over the loop, and the count of 1 below is meant for one page.
        update_testing::forgetShown();
        // The page is in single quotes because the command goes through a shell, which would choke
        // on the parentheses of "javascript:alert(1)".
        publish({"1.0.0.0", "1.0.0.1"},
                std::string("--min 1.0.0.1 --app-build '1.0.0.9=") + page + "'");
        // Were the page offered, this would open it.
        queueAnswers("yes");
        runFlow();
        ASSERT_EQ(shownBoxes().size(), 1u) << page;
        EXPECT_EQ(shownBoxes()[0].text, shown("Upgrade_ClientOldMsg")) << page;
        EXPECT_EQ(view.lines.back(), "cancel " + shown("Upgrade_UpgradeClientInfo")) << page;
        EXPECT_TRUE(openedUrls().empty()) << page;
        EXPECT_NE(readFileBytes(logFile).find(std::string("page \"") + page + "\""),
                  std::string::npos)
            << "the warning names the page " << page;
    }
    // Closes the log before the folder it lies in is deleted.
    engine::setLogFile("");
}

TEST_F(UpdateFlowTest, aPackageAlreadyDownloadedAndVerifiedIsSkipped) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    fs::create_directories(writable + "/upgrade");
    // The genuine package is put in the download folder before the flow starts, as an interrupted
    // earlier run would have left it.
    fs::copy_file(rel() + "/1_0_0_1.dat", writable + "/upgrade/1_0_0_1.dat");
    install("1.0.0.0");
    runFlow();
    // Indexes count places in the package list, not downloads, so the one package fetched is still
    // number 2.
    EXPECT_FALSE(view.has("startPackageDownload 1"));
    EXPECT_TRUE(view.has("startPackageDownload 2"));
    EXPECT_EQ(requestsEndingWith("1_0_0_1.dat"), 0);
    EXPECT_EQ(requestsEndingWith("1_0_0_2.dat"), 1);
    expectDocumentIsRelease("1.0.0.2");
}

TEST_F(UpdateFlowTest, everyPackagePresentAppliesWithoutDownloading) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"});
    fs::create_directories(writable + "/upgrade");
    for (const char* name : {"1_0_0_1.dat", "1_0_0_2.dat"})
        fs::copy_file(rel() + "/" + name, writable + "/upgrade/" + name);
    install("1.0.0.0");
    runFlow();
    // The update is optional here, yet no box appears: the question is about a download, and none
    // is needed.
    EXPECT_TRUE(shownBoxes().empty()) << "nothing to download, nothing to ask";
    EXPECT_EQ(requestsEndingWith(".dat"), 0);
    expectDocumentIsRelease("1.0.0.2");
}

TEST_F(UpdateFlowTest, theTestModeQuestionPicksTheTestManifests) {
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1 --test");
    // An empty upgradetest.dat in the writable folder is enough to bring up the test mode
    // question.
    writeFileBytes(writable + "/upgradetest.dat", "");
    install("1.0.0.0");
    queueAnswers("yes");
    runFlow();
    ASSERT_GE(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].text, shown("Upgrade_TestUpdateModeRequest"));
    // The leading path in the suffix makes sure that the test manifest is the file asked for, and
    // the count that it was asked for once.
    EXPECT_EQ(requestsEndingWith("/rel/ver_test.txt"), 1);
    EXPECT_EQ(requestsEndingWith("/rel/verdetail_test.txt"), 1);
    expectDocumentIsRelease("1.0.0.1");
}

TEST_F(UpdateFlowTest, declinedTestModeUsesTheOrdinaryManifests) {
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    writeFileBytes(writable + "/upgradetest.dat", "");
    install("1.0.0.0");
    queueAnswers("no");
    runFlow();
    // The answer has to reset the mode in the environment, since the marker file is still there.
    EXPECT_FALSE(AutoUpdateServ::getInstance()->getEnvironment()->isInTestMode());
    EXPECT_EQ(requestsEndingWith("_test.txt"), 0);
    EXPECT_EQ(requestsEndingWith("/rel/ver.txt"), 1);
    expectDocumentIsRelease("1.0.0.1");
}

TEST_F(UpdateFlowTest, afterAnUpdateFilesAreFoundInTheDocumentFirstThenInTheApp) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    install("1.0.0.0");
    runFlow();
    ASSERT_EQ(view.lines.back(), "upgradeComplete");
    // Written into the built folder after the build, so this file exists in the app alone and can
    // be found just by falling back from the document.
    writeFileBytes(release("1.0.0.0") + "/only-in-app.txt", "app");
    controller->setSearchPathWithDocument();
    auto* files = engine::FileUtils::getInstance();
    // The document is the one listed search path; files it lacks come from the resource root set
    // in install.
    EXPECT_EQ(files->getSearchPaths().size(), 1u);
    EXPECT_EQ(readFileBytes(files->fullPathForFilename("img/new/b.png")), "new in 1.0.0.2");
    EXPECT_EQ(readFileBytes(files->fullPathForFilename("img/a.png")),
              std::string("PNG\0", 4) + "image of 1.0.0.2");
    EXPECT_EQ(readFileBytes(files->fullPathForFilename("only-in-app.txt")), "app");
    EXPECT_EQ(controller->getClientVersion().toString(), "1.0.0.0")
        << "the service still has the version it read";
}

// The document copy is not newer than the app: it is rebuilt before applying.
TEST_F(UpdateFlowTest, aDocumentCopyNotNewerThanTheAppIsRebuiltFirst) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    // The copy has the app's own version, and equal counts as not newer. The stale image and the
    // unreadable archive must both be gone at the end, which the comparison with the release
    // shows.
    writeFileBytes(document() + "/version.txt", "1.0.0.0");
    writeFileBytes(document() + "/img/stale.png", "left from an old run");
    writeFileBytes(document() + "/rvqapzd.bat", "whatever was here");
    install("1.0.0.0");
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.2");
}

TEST_F(UpdateFlowTest, aNewerDocumentCopyIsUpdatedFromWhereItIs) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    install("1.0.0.0");
    // First bring the document to 1.0.0.1 only.
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    runFlow();
    expectDocumentIsRelease("1.0.0.1");
    AutoUpdateServ::getInstance()->getEnvironment()->refreshDocumentVersion();
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    runFlow();
    EXPECT_FALSE(view.has("startPackageDownload 1") && view.has("startPackageDownload 2"));
    EXPECT_EQ(requestsEndingWith("1_0_0_1.dat"), 1) << "only the first run fetched 1.0.0.1";
    expectDocumentIsRelease("1.0.0.2");
}

// One faulty answer and the error text it must lead to. rule is the JSON of a server rule, and
// line is the localized text without the "error " that the view puts before it.
struct ManifestFault {
    // Becomes part of the test's name, so it must be unique and may hold only letters, digits and
    // underscores.
    const char* name;
    const char* rule;
    const char* line;
};

// Runs the same test body once per fault, on a fixture made anew each time.
class ManifestFaults : public UpdateFlowTest, public testing::WithParamInterface<ManifestFault> {};

// A rule that serves body (a JSON text, written into the rule as a string) for file.
std::string servedAs(const std::string& file, const std::string& body) {
    // Only double quotes are escaped, so the body must not contain backslashes or control
    // characters. {"h": 5} becomes {\"h\": 5}. With times at 1 the rule is used up by the first
    // request, and the next one gets the real file.
    std::string quoted;
    for (char c : body) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return R"({"path": "/*/)" + file + R"(", "body": ")" + quoted + R"(", "times": 1})";
}

// 1001 arrays inside one another, properly closed. Around them the manifests are valid JSON, so
// only the depth can be what refuses them. The strings live as long as the program, which keeps
// the c_str pointers in the fault table valid.
const std::string kDeep = std::string(1001, '[') + std::string(1001, ']');
const std::string kVerDeep = servedAs("ver.txt", R"({"ver": "1.0.0.2", "x": )" + kDeep + "}");
const std::string kDetailDeep = servedAs("verdetail.txt", R"({"h": )" + kDeep + "}");
// 65 packages of the largest size add up to more than an int holds.
const std::string kSizesWrap = servedAs("verdetail.txt", [] {
    std::string history;
    // Each size alone is allowed. 64 of them already come to 2147483648, one more than an int can
    // hold, and 65 to 2181038080, which would turn negative in 32 bits.
    for (int i = 1; i <= 65; ++i) {
        history += std::string(history.empty() ? "" : ", ") + R"({"v": "1.0.0.)" +
                   std::to_string(i) + R"(", "m": "a", "s": 33554432})";
    }
    return R"({"h": [)" + history + "]}";
}());
// A package is an archive, and no archive is larger than 32 MiB.
const std::string kSizeOfTheLargestPackage =
    servedAs("verdetail.txt", R"({"h": [{"v": "1.0.0.1", "m": "a", "s": 33554432}]})");
// One byte over 32 MiB. Its neighbour above, exactly 33554432, passes the manifest check and fails
// later, when the package does not match the listed MD5 "a"; together they fix the limit to the
// byte.
const std::string kSizeBeyondAnyPackage =
    servedAs("verdetail.txt", R"({"h": [{"v": "1.0.0.1", "m": "a", "s": 33554433}]})");
// The largest value an int can hold: it fits the type but is far beyond the largest package.
const std::string kSizeOfAnInt =
    servedAs("verdetail.txt", R"({"h": [{"v": "1.0.0.1", "m": "a", "s": 2147483647}]})");
const std::string kSizeNegative =
    servedAs("verdetail.txt", R"({"h": [{"v": "1.0.0.1", "m": "a", "s": -5}]})");
// 4294967296 is 2 to the power of 32, so cutting it to 32 bits would give 0, a harmless looking
// size.
const std::string kSizeBeyondInt =
    servedAs("verdetail.txt", R"({"h": [{"v": "1.0.0.1", "m": "a", "s": 4294967296}]})");
const std::string kHistoryNotArray = servedAs("verdetail.txt", R"({"h": 5})");
// Valid JSON with 1048576 bytes of padding. The transfer itself is refused, so the flow ends with
// the network error and not with the one for bad data.
const std::string kVerTooLarge =
    servedAs("ver.txt", R"({"ver": "1.0.0.2", "min": "1.0.0.2", "pad": ")" +
                            std::string(1 << 20, 'x') + "\"}");

TEST_P(ManifestFaults, stopWithTheirErrorAndARetrySucceeds) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    install("1.0.0.0");
    // The rule is in place before the first flow and used up by it, so the second flow runs
    // against the unchanged release files.
    server->setRules(std::string("[") + GetParam().rule + "]");
    runFlow();
    EXPECT_EQ(view.lines.back(), std::string("error ") + GetParam().line) << GetParam().name;
    // This holds for faults in the second package too: nothing is applied until every download has
    // arrived and been checked.
    EXPECT_FALSE(fs::exists(document())) << "nothing touched";
    // The retry uses the same controller, so it also shows that a failed flow leaves no state
    // behind that blocks the next one.
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.2");
}

// The error depends on the stage. A manifest that cannot be fetched gives the network error, one
// that arrives but cannot be used the data error. A package whose transfer fails gives the failed
// download, and one that arrives whole with other bytes the invalid file.
INSTANTIATE_TEST_SUITE_P(
    Faults, ManifestFaults,
    testing::Values(
        ManifestFault{"connectionDropped", R"({"path": "/*", "drop": true, "times": 1})",
                      "[Upgrade_ErrorNetwork]"},
        ManifestFault{"ver404", R"({"path": "/*/ver.txt", "status": 404, "times": 1})",
                      "[Upgrade_ErrorNetwork]"},
        ManifestFault{"ver500", R"({"path": "/*/ver.txt", "status": 500, "times": 1})",
                      "[Upgrade_ErrorNetwork]"},
        ManifestFault{"detail404", R"({"path": "/*/verdetail.txt", "status": 404, "times": 1})",
                      "[Upgrade_ErrorNetwork]"},
        ManifestFault{"detail500", R"({"path": "/*/verdetail.txt", "status": 500, "times": 1})",
                      "[Upgrade_ErrorNetwork]"},
        ManifestFault{"verNotJson",
                      R"({"path": "/*/ver.txt", "body": "<html>oops</html>", "times": 1})",
                      "[Upgrade_ErrorData]"},
        ManifestFault{"detailNotJson",
                      R"({"path": "/*/verdetail.txt", "body": "not json", "times": 1})",
                      "[Upgrade_ErrorData]"},
        ManifestFault{"detailWithoutH",
                      R"({"path": "/*/verdetail.txt", "body": "{\"x\": 1}", "times": 1})",
                      "[Upgrade_ErrorData]"},
        ManifestFault{"verNestedTooDeep", kVerDeep.c_str(), "[Upgrade_ErrorData]"},
        ManifestFault{"detailNestedTooDeep", kDetailDeep.c_str(), "[Upgrade_ErrorData]"},
        ManifestFault{"sizesThatWrapAnInt", kSizesWrap.c_str(), "[Upgrade_ErrorData]"},
        ManifestFault{"negativeSize", kSizeNegative.c_str(), "[Upgrade_ErrorData]"},
        ManifestFault{"sizeOfTheLargestPackage", kSizeOfTheLargestPackage.c_str(),
                      "[Upgrade_DownaldFileInvalid]"},
        ManifestFault{"sizeBeyondAnyPackage", kSizeBeyondAnyPackage.c_str(), "[Upgrade_ErrorData]"},
        ManifestFault{"sizeOfAnInt", kSizeOfAnInt.c_str(), "[Upgrade_ErrorData]"},
        ManifestFault{"sizeBeyondAnInt", kSizeBeyondInt.c_str(), "[Upgrade_ErrorData]"},
        ManifestFault{"historyNotAnArray", kHistoryNotArray.c_str(), "[Upgrade_ErrorData]"},
        ManifestFault{"verLargerThanAnyManifest", kVerTooLarge.c_str(), "[Upgrade_ErrorNetwork]"},
        ManifestFault{"packageNotFound", R"({"path": "/*/1_0_0_1.dat", "status": 404, "times": 1})",
                      "[Upgrade_FailedDownload]"},
        ManifestFault{"packageWrongMd5",
                      R"({"path": "/*/1_0_0_2.dat", "body": "not the package", "times": 1})",
                      "[Upgrade_DownaldFileInvalid]"},
        ManifestFault{"packageCut", R"({"path": "/*/1_0_0_1.dat", "truncate": 100, "times": 1})",
                      "[Upgrade_FailedDownload]"},
        ManifestFault{"packageDropped", R"({"path": "/*/1_0_0_1.dat", "drop": true, "times": 1})",
                      "[Upgrade_FailedDownload]"}),
    [](const testing::TestParamInfo<ManifestFault>& info) { return std::string(info.param.name); });

// The log names the package's URL and why it failed, so a release engineer can
// tell a missing package from a damaged one.
TEST_F(UpdateFlowTest, aFailedPackageDownloadIsLoggedWithItsUrlAndStatus) {
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    install("1.0.0.0");
    const std::string logFile = root / "engine.log";
    ASSERT_TRUE(engine::setLogFile(logFile));
    // The package alone gets a 404, so both manifests load and the flow reaches the download.
    server->setRules(R"([{"path": "/*/1_0_0_1.dat", "status": 404, "times": 1}])");
    runFlow();
    // Closes the log before it is read below.
    engine::setLogFile("");
    EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_FailedDownload"));
    const std::string log = testing_support::readFileBytes(logFile);
    const size_t line = log.find("download of package ");
    ASSERT_NE(line, std::string::npos) << log;
    // Cuts out the one line, so that the URL and the status are found in the same message.
    const std::string text = log.substr(line, log.find('\n', line) - line);
    EXPECT_NE(text.find("/1_0_0_1.dat failed: "), std::string::npos) << text;
    EXPECT_NE(text.find(": status 404 ("), std::string::npos) << text;
    EXPECT_EQ(text.find("//1_0_0_1.dat"), std::string::npos) << "no doubled separator: " << text;
}

TEST_F(UpdateFlowTest, theServerDownStopsWithANetworkError) {
    // The address lies inside the release, so the app has to be built again to point elsewhere. No
    // release is published, as the flow does not get that far.
    buildRelease("1.0.0.0", 1);  // nothing listens on port 1
    install("1.0.0.0");
    runFlow();
    EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_ErrorNetwork"));
    EXPECT_FALSE(fs::exists(document()));
}

// A stall, and a trickle far below the floor rate long before its deadline, both
// fail within the floor's window (cut to 2 s here).
TEST_F(UpdateFlowTest, aStalledOrTricklingPackageFailsAndARetrySucceeds) {
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    install("1.0.0.0");
    // Shortens the window for a too slow transfer, so that both rules fail within the test's
    // patience.
    controller->getHttpGetFile()->setStallSeconds(2);
    for (const char* rule :
         {R"({"path": "/*/1_0_0_1.dat", "stall": -1, "stall_after": 50, "times": 1})",
          R"({"path": "/*/1_0_0_1.dat", "throttle": 3, "times": 1})"}) {
        // Each rule is good for one request. The third flow, after the loop, finds none left and
        // downloads normally.
        server->setRules(std::string("[") + rule + "]");
        runFlow();
        EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_FailedDownload")) << rule;
    }
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.1");
}

TEST_F(UpdateFlowTest, aTricklingPackageFailsAtItsDeadlineAndARetrySucceeds) {
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    install("1.0.0.0");
    // Shortens the deadline this time and leaves the stall window alone, so the total time is the
    // limit under test.
    controller->getHttpGetFile()->setDeadlineBaseSeconds(1);
    server->setRules(R"([{"path": "/*/1_0_0_1.dat", "throttle": 2, "times": 1}])");
    runFlow();
    EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_FailedDownload"));
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.1");
}

// Packages the release tool never makes, listed with their true MD5 so that
// only the upgrade service can refuse them.
class BadPackages : public UpdateFlowTest {
protected:
    void serveAsPackage(const std::string& bytes) {
        writeFileBytes(rel() + "/1_0_0_1.dat", bytes);
        writeManifest("ver.txt", R"({"ver": "1.0.0.1", "min": "1.0.0.1"})");
        writeManifest("verdetail.txt", R"({"h": [{"v": "1.0.0.1", "m": ")" +
                                           md5Hex(bytes.data(), bytes.size()) + R"(", "s": )" +
                                           std::to_string(bytes.size()) + "}]}");
    }
    // Runs the failing flow itself, so the bad package must already be served. Afterwards it
    // publishes a real release and expects the same controller to update to it.
    void expectFailureThenRetry(const std::string& goodPackageOf) {
        runFlow();
        EXPECT_EQ(view.lines.back(), "localVersionError 4");
        EXPECT_FALSE(view.has("upgradeComplete"));
        // The document lies in writable/demo, so "../escape.txt" would land in the writable folder
        // and "../../escape.txt" in the test's root.
        EXPECT_FALSE(fs::exists(writable + "/escape.txt"));
        EXPECT_FALSE(fs::exists(root.path() + "/escape.txt"));
        // qevpack will not put other bytes under a name already published.
        fs::remove(rel() + "/1_0_0_1.dat");
        // Publishing writes the manifests again as well, so the copy of the bad package in the
        // download folder no longer matches the listed MD5 and is replaced.
        publish({"1.0.0.0", goodPackageOf}, "--min " + goodPackageOf);
        runFlow();
        EXPECT_EQ(view.lines.back(), "upgradeComplete");
        expectDocumentIsRelease(goodPackageOf);
    }
};

TEST_F(BadPackages, aPackageThatIsNotAnArchive) {
    publish({"1.0.0.0", "1.0.0.1"});
    install("1.0.0.0");
    serveAsPackage("this is no archive");
    expectFailureThenRetry("1.0.0.1");
}

TEST_F(BadPackages, anEntryOfUnknownType) {
    publish({"1.0.0.0", "1.0.0.1"});
    install("1.0.0.0");
    // A package with a single entry of type 6, written by the test's own builder.
    PackageBuilder package;
    package.strange("img/odd.png", 6);
    package.write(root / "odd.dat");
    serveAsPackage(readFileBytes(root / "odd.dat"));
    expectFailureThenRetry("1.0.0.1");
}

// Guards against a package that left an archive its next load refuses, and was
// reported applied: the copy was then lost on the next launch.
TEST_F(BadPackages, aPackageThatPushesTheDocumentArchivePastItsEntryLimit) {
    publish({"1.0.0.0", "1.0.0.1"});
    install("1.0.0.0");
    // Loads the app's archive just to count its entries for the precondition below.
    FilePacker app(qev::settings::kMainArchiveKey, std::string());
    ASSERT_TRUE(app.Load(release("1.0.0.0") + "/rvqapzd.bat"));
    // With its index the package itself holds exactly as many as a load accepts.
    PackageBuilder package;
    // One fewer than the limit, because the package's index takes an entry as well. The package
    // therefore loads, and the limit is passed only when its entries are added to those of the
    // document's archive.
    for (int i = 0; i < archive_format::kMaxEntries - 1; ++i) {
        package.add("luaScript/many/" + std::to_string(i) + ".lua", "", true);
    }
    // Checks the premise of the test: the package's files and the app's entries together must
    // exceed the limit.
    ASSERT_GT(app.GetFileCount() + archive_format::kMaxEntries - 1, archive_format::kMaxEntries);
    ASSERT_TRUE(package.write(root / "many.dat"));
    serveAsPackage(readFileBytes(root / "many.dat"));
    runFlow();
    EXPECT_EQ(view.lines.back(), "localVersionError 4");
    const std::string log = readFileBytes(writable + "/logs/autoupgrade.log");
    EXPECT_NE(log.find("more than the " + std::to_string(archive_format::kMaxEntries) +
                       " an archive may hold"),
              std::string::npos)
        << log;
    // The failed update must leave an archive that still loads, and no version file that would
    // mark the update as done.
    FilePacker kept(qev::settings::kMainArchiveKey, std::string());
    EXPECT_TRUE(kept.Load(document() + "/rvqapzd.bat")) << "the copy is not lost";
    EXPECT_FALSE(fs::exists(document() + "/version.txt"));
    // The oversized package is still being served, so this fails on it a second time before the
    // real release is published.
    expectFailureThenRetry("1.0.0.1");
}

TEST_F(BadPackages, hostileEntryNames) {
    publish({"1.0.0.0", "1.0.0.1"});
    install("1.0.0.0");
    // One name leaves the document folder, one leaves the writable folder, and the last is an
    // absolute path into the test's root.
    for (const std::string& name :
         std::vector<std::string>{"../escape.txt", "../../escape.txt", root / "escape.txt"}) {
        PackageBuilder package;
        package.add(name, "outside", false);
        package.write(root / "hostile.dat");
        serveAsPackage(readFileBytes(root / "hostile.dat"));
        runFlow();
        EXPECT_EQ(view.lines.back(), "localVersionError 4") << name;
    }
    // The package with the absolute path is still served here. It fails once more, the places
    // outside are checked for the file, and the real release follows.
    expectFailureThenRetry("1.0.0.1");
}

// Guards against a damaged document copy that was never repaired: the game
// then started on nothing, launch after launch.
struct Damage {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing and so convert to it.
    void (*apply)(const std::string& archive);
};

// Runs the test once per kind of damage, each on a document that was first updated properly.
class DamagedDocumentArchive : public UpdateFlowTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedDocumentArchive, isRebuiltFromTheAppAndUpdatedAgainOnTheNextLaunch) {
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    install("1.0.0.0");
    runFlow();
    expectDocumentIsRelease("1.0.0.2");

    GetParam().apply(document() + "/rvqapzd.bat");
    // A new environment with a new init stands for the next launch; the controller stays the same.
    AutoUpdateServ::getInstance()->setEnvironment(new GameAutoUpdateEnvironment());
    ASSERT_TRUE(AutoUpdateServ::getInstance()->init());
    bool reset = false;
    // Falls back to the app's version, and through reset tells the caller that the document copy
    // has to be rebuilt.
    EXPECT_EQ(AutoUpdateServ::getInstance()->getClientVersionInfo(reset).toString(), "1.0.0.0")
        << "a copy that does not load is no copy";
    EXPECT_TRUE(reset);
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete") << GetParam().name;
    expectDocumentIsRelease("1.0.0.2");
    const std::string log = readFileBytes(writable + "/logs/autoupgrade.log");
    EXPECT_NE(log.find("does not load: the document copy is rebuilt"), std::string::npos) << log;
    EXPECT_NE(log.find("upgrade need reset document version"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedDocumentArchive,
    testing::Values(Damage{"deleted", [](const std::string& archive) { fs::remove(archive); }},
                    Damage{"emptied",
                           [](const std::string& archive) { writeFileBytes(archive, ""); }},
                    Damage{"truncated",
                           [](const std::string& archive) {
                               const std::string bytes = readFileBytes(archive);
                               // Dividing and multiplying by 16 rounds the half down to a multiple
                               // of 16: of 1000 bytes, 496 are kept.
                               writeFileBytes(archive, bytes.substr(0, bytes.size() / 2 / 16 * 16));
                           }},
                    Damage{"headerOverwritten",
                           [](const std::string& archive) {
                               std::string bytes = readFileBytes(archive);
                               // Overwrites up to 64 bytes at the start and leaves the length as
                               // it was, so the size alone cannot give the damage away.
                               for (size_t i = 0; i < 64 && i < bytes.size(); ++i)
                                   bytes[i] = '\x5a';
                               writeFileBytes(archive, bytes);
                           }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST_F(UpdateFlowTest, aDamagedDocumentArchiveCountsAsNoDocumentCopy) {
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    // A document copy newer than the app but with a damaged archive.
    writeFileBytes(document() + "/version.txt", "1.0.0.1");
    // The version file names the newest release on the server. If it were believed, the flow would
    // end as up to date with an archive that does not load.
    writeFileBytes(document() + "/rvqapzd.bat", "damaged");
    install("1.0.0.0");
    bool reset = false;
    EXPECT_EQ(AutoUpdateServ::getInstance()->getClientVersionInfo(reset).toString(), "1.0.0.0");
    EXPECT_TRUE(reset);
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.1");
}

// The writable folder on a small tmpfs: the font does not fit into the rebuilt
// copy. Mounting needs root; the case is skipped, saying so, without it.
class FullDisk : public UpdateFlowTest, public testing::WithParamInterface<bool> {
protected:
    bool mountSmall() {
        // The mount covers whatever the folder held, so it has to come before install puts files
        // there. The message with errno is kept for the skip text.
        if (::mount("tmpfs", writable.c_str(), "tmpfs", 0, "size=1m") != 0) {
            reason = std::string("mount -t tmpfs on ") + writable + ": " + std::strerror(errno);
            return false;
        }
        mounted = true;
        return true;
    }
    void grow() {
        // A remount changes the size and keeps the files, so the next attempt meets what the
        // failed one left.
        ASSERT_EQ(::mount("tmpfs", writable.c_str(), "tmpfs", MS_REMOUNT, "size=16m"), 0)
            << std::strerror(errno);
    }
    void TearDown() override {
        // The base class releases the controller first, while its folder is still mounted.
        UpdateFlowTest::TearDown();
        // Lazily: the service's log stays open on it until the next init.
        if (mounted) ::umount2(writable.c_str(), MNT_DETACH);
    }
    // Set only after a successful mount, so that a skipped test does not try to unmount.
    bool mounted = false;
    std::string reason;
};

// Guards against a rebuild that ran out of space, was reported as success and
// never copied the font again.
TEST_P(FullDisk, aCopyThatDoesNotFitFailsTheUpdateAndTheNextAttemptCopiesAgain) {
    // True continues with a new environment, as after a restart; false retries in the same run.
    const bool relaunch = GetParam();
    // One font in both releases, larger than the folder.
    const std::string font(1536 * 1024, 'f');
    // Written into both built folders, so the font does not differ between the releases: it has to
    // come from the copy of the app's resources. At 1.5 MiB it cannot fit into the folder of 1
    // MiB.
    for (const char* v : {"1.0.0.0", "1.0.0.1"}) writeFileBytes(release(v) + "/font/f.ttf", font);
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    // Skipping before install means that no controller exists and teardown has nothing to wait
    // for.
    if (!mountSmall()) GTEST_SKIP() << "needs root to mount a small tmpfs: " << reason;
    install("1.0.0.0");
    runFlow();
    EXPECT_EQ(view.lines.back(), "localVersionError 4");
    EXPECT_FALSE(view.has("upgradeComplete"));
    const std::string log = readFileBytes(writable + "/logs/autoupgrade.log");
    EXPECT_NE(log.find("error copy app resource font to "), std::string::npos) << log;
    EXPECT_NE(log.find("No space left on device"), std::string::npos) << log;
    // A version file here would make the next run take the incomplete copy for a finished one.
    EXPECT_FALSE(fs::exists(document() + "/version.txt")) << "the copy is not marked done";

    grow();
    if (relaunch) {
        AutoUpdateServ::getInstance()->setEnvironment(new GameAutoUpdateEnvironment());
        ASSERT_TRUE(AutoUpdateServ::getInstance()->init());
    }
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.1");
}

// Bool supplies false and true, so the test runs once as a retry and once as a new launch.
INSTANTIATE_TEST_SUITE_P(RetriedOrRelaunched, FullDisk, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "onTheNextLaunch" : "onARetry");
                         });

TEST_F(UpdateFlowTest, aDownloadDirectoryThatCannotBeMadeStops) {
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    install("1.0.0.0");
    // A plain file where the download directory must go.
    writeFileBytes(writable + "/upgrade", "in the way");
    runFlow();
    EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_ErrorCreateDirectory"));
}

TEST_F(UpdateFlowTest, aServerOlderThanTheAppIsAnInvalidVersion) {
    publish({"1.0.0.0", "1.0.0.1"});
    install("1.0.0.2");
    runFlow();
    EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_InvalidVersion"));
    writeManifest("ver.txt", R"({"min": "1.0.0.0"})");
    runFlow();
    EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_InvalidVersion")) << "no ver: 0.0.0.0";
}

// nginx over TLS on 127.0.0.1, in the foreground as a child of the test, with a
// certificate for the given names signed by a CA the test makes; stopped with
// the object.
class TlsServer {
public:
    // subjectAltName of the server certificate, as openssl writes it.
    // `locations` is added inside the server block as it is (nginx location blocks).
    TlsServer(const std::string& work, const std::string& root, const std::string& names,
              bool signedByTheBundledCa, const std::string& locations = "")
        : work_(work) {
        fs::create_directories(work + "/temp");
        // The keys are made without a passphrase, since nobody is there to type one when nginx
        // loads its key.
        const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // Makes two separate authorities and one request for the server certificate; which
        // authority signs it is decided below.
        bool made = run("openssl req -x509 " + key + " -keyout " + work + "/ca.key -out " + work +
                        "/ca.pem -days 1 -subj /CN=qev-test-ca") &&
                    run("openssl req -x509 " + key + " -keyout " + work + "/other.key -out " +
                        work + "/other.pem -days 1 -subj /CN=qev-other-ca") &&
                    run("openssl req " + key + " -keyout " + work + "/server.key -out " + work +
                        "/server.csr -subj /CN=qev-test-server");
        // The names go through an extension file because openssl x509 -req takes the certificate's
        // extensions from there.
        writeFileBytes(work + "/names.ext", "subjectAltName=" + names + "\n");
        // bundle always names ca.pem. Signing with the other authority therefore gives a
        // certificate the client cannot trace to its bundle.
        const std::string ca = signedByTheBundledCa ? "ca" : "other";
        made = made && run("openssl x509 -req -in " + work + "/server.csr -CA " + work + "/" + ca +
                           ".pem -CAkey " + work + "/" + ca + ".key -CAcreateserial -days 1 -out " +
                           work + "/server.pem -extfile " + work + "/names.ext");
        // Returning here leaves pid_ at -1, so the destructor has nothing to stop, and the test
        // sees the error text.
        if (!made) {
            error_ = "openssl could not make the certificates";
            return;
        }
        port_ = testing_support::freeLoopbackPort();
        // One process in the foreground, so that the pid from fork is the server, and temp paths
        // below work, so that nginx needs no directory outside the test's folder. The extra
        // locations go last into the server block.
        writeFileBytes(work + "/nginx.conf", "daemon off;\nmaster_process off;\npid " + work +
                                                 "/nginx.pid;\n"
                                                 "error_log " +
                                                 work +
                                                 "/error.log warn;\nevents {}\nhttp {\n"
                                                 "  access_log " +
                                                 work +
                                                 "/access.log;\n"
                                                 "  client_body_temp_path " +
                                                 work +
                                                 "/temp/body;\n"
                                                 "  proxy_temp_path " +
                                                 work +
                                                 "/temp/proxy;\n"
                                                 "  fastcgi_temp_path " +
                                                 work +
                                                 "/temp/fastcgi;\n"
                                                 "  uwsgi_temp_path " +
                                                 work +
                                                 "/temp/uwsgi;\n"
                                                 "  scgi_temp_path " +
                                                 work +
                                                 "/temp/scgi;\n"
                                                 "  server {\n    listen 127.0.0.1:" +
                                                 std::to_string(port_) +
                                                 " ssl;\n"
                                                 "    ssl_certificate " +
                                                 work +
                                                 "/server.pem;\n"
                                                 "    ssl_certificate_key " +
                                                 work +
                                                 "/server.key;\n"
                                                 "    root " +
                                                 root + ";\n" + locations + "  }\n}\n");
        pid_ = ::fork();
        // _exit is reached only if nginx could not be started. It keeps the child from running the
        // test process's exit handlers.
        if (pid_ == 0) {
            ::execl("/usr/sbin/nginx", "nginx", "-p", work.c_str(), "-c",
                    (work + "/nginx.conf").c_str(), "-e", (work + "/error.log").c_str(), nullptr);
            ::_exit(127);
        }
        // Bounded by tries, not by time: the server answers or the test fails.
        for (int attempt = 0; attempt < 500 && !listening(); ++attempt) ::usleep(10000);
        if (!listening()) error_ = "nginx did not listen: " + readFileBytes(work + "/error.log");
    }
    ~TlsServer() {
        // The check guards kill against -1, which would signal every process the user may reach.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    std::string bundle() const { return work_ + "/ca.pem"; }
    std::string accessLog() const { return readFileBytes(work_ + "/access.log"); }

private:
    bool listening() const {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A plain TCP connection without a TLS handshake: it shows that the port is open and says
        // nothing about the certificate.
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        return ok;
    }

    std::string work_;
    std::string error_;
    int port_ = 0;
    pid_t pid_ = -1;
};

struct TlsCase {
    const char* name;
    // Written in openssl's form, such as IP:127.0.0.1. The app connects to that address, so a
    // certificate for a DNS name alone must not match.
    const char* certificateNames;
    // False signs with the authority that is not in the bundle.
    bool bundledCa;
    const char* last;  // the flow's last line
};

// HTTPS runs set the CA bundle for the process; it goes again after each.
class HttpsFlow : public UpdateFlowTest {
protected:
    void TearDown() override {
        // The base class waits for running workers first, so the variable is removed only when no
        // request needs the bundle any more. Left set, it would reach the next test in this
        // process.
        UpdateFlowTest::TearDown();
        ::unsetenv("QEV_CA_BUNDLE");
    }
};

class HttpsUpdates : public HttpsFlow, public testing::WithParamInterface<TlsCase> {};

TEST_P(HttpsUpdates, verifyTheServerCertificateAgainstTheCaBundle) {
    const TlsCase& c = GetParam();
    // A local object: nginx stops at the end of the test body, when the flow has already finished.
    TlsServer tls(root / "tls", root / "server", c.certificateNames, c.bundledCa);
    ASSERT_EQ(tls.error(), "");
    schemeMember = R"(, "scheme": "https")";
    // The releases from SetUp point at the plain HTTP server. They are built again with the https
    // scheme and the TLS port before they are published.
    for (const char* v : {"1.0.0.0", "1.0.0.1", "1.0.0.2"}) buildRelease(v, tls.port());
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    ::setenv("QEV_CA_BUNDLE", tls.bundle().c_str(), 1);
    install("1.0.0.0");
    runFlow();
    EXPECT_EQ(view.lines.back(), c.last) << c.name;
    if (std::string(c.last) == "upgradeComplete") {
        expectDocumentIsRelease("1.0.0.2");
        // Only nginx's TLS port serves this run, so the packages came that way too.
        EXPECT_NE(tls.accessLog().find("1_0_0_2.dat"), std::string::npos) << tls.accessLog();
    } else {
        EXPECT_FALSE(fs::exists(document())) << "nothing touched";
    }
}

// One good certificate shows that the setup works at all; the other two differ from it in a single
// property each, the name or the signer.
INSTANTIATE_TEST_SUITE_P(
    Certificates, HttpsUpdates,
    testing::Values(TlsCase{"goodCertificate", "IP:127.0.0.1", true, "upgradeComplete"},
                    TlsCase{"wrongHostName", "DNS:example.invalid", true,
                            "error [Upgrade_ErrorNetwork]"},
                    TlsCase{"unknownCa", "IP:127.0.0.1", false, "error [Upgrade_ErrorNetwork]"}),
    [](const testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

struct DowngradeCase {
    const char* name;
    const char* file;  // below /rel, answered by nginx with a redirect to plain HTTP
    const char* last;  // the flow's last line
};

class HttpsRedirects : public HttpsFlow, public testing::WithParamInterface<DowngradeCase> {};

// Guards against a server (or whoever answers in its name) moving an HTTPS
// update onto plain HTTP with a redirect: the manifest or package would then be
// read in plain text, where anyone on the way can change it.
TEST_P(HttpsRedirects, neverFollowARedirectFromHttpsToHttp) {
    const DowngradeCase& c = GetParam();
    // The redirect leads to the test's ordinary server, which serves the same folder. A client
    // that followed it would get a good file, and the request would show up in requestedPaths.
    const std::string plain =
        "http://127.0.0.1:" + std::to_string(server->port()) + "/rel/" + c.file;
    // The equals sign makes nginx match this one path exactly, so the other files still come over
    // TLS. In the package case both manifests load and only the download is redirected.
    TlsServer tls(
        root / "tls", root / "server", "IP:127.0.0.1", true,
        std::string("    location = /rel/") + c.file + " { return 302 " + plain + "; }\n");
    ASSERT_EQ(tls.error(), "");
    schemeMember = R"(, "scheme": "https")";
    for (const char* v : {"1.0.0.0", "1.0.0.1", "1.0.0.2"}) buildRelease(v, tls.port());
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    ::setenv("QEV_CA_BUNDLE", tls.bundle().c_str(), 1);
    install("1.0.0.0");
    runFlow();
    EXPECT_EQ(view.lines.back(), c.last) << c.name;
    const std::string access = tls.accessLog();
    const size_t asked = access.find(std::string("/rel/") + c.file);
    // Without this the test could pass because the file was never asked for.
    ASSERT_NE(asked, std::string::npos) << access;
    // From the path to the end of the line, which in nginx's default format contains the status
    // after the closing quote of the request.
    const std::string line = access.substr(asked, access.find('\n', asked) - asked);
    EXPECT_NE(line.find("\" 302 "), std::string::npos) << "nginx redirected: " << line;
    // The list covers the whole test, so even an attempt that was given up later would be seen.
    EXPECT_EQ(requestedPaths(), std::vector<std::string>{}) << "nothing asked in plain text";
    EXPECT_FALSE(fs::exists(document() + "/version.txt")) << "nothing applied";
}

// The two manifests end in the network error and the package in the failed download, according to
// the step that met the redirect.
INSTANTIATE_TEST_SUITE_P(
    Downgrades, HttpsRedirects,
    testing::Values(DowngradeCase{"versionManifest", "ver.txt", "error [Upgrade_ErrorNetwork]"},
                    DowngradeCase{"packageManifest", "verdetail.txt",
                                  "error [Upgrade_ErrorNetwork]"},
                    DowngradeCase{"package", "1_0_0_1.dat", "error [Upgrade_FailedDownload]"}),
    [](const testing::TestParamInfo<DowngradeCase>& info) { return std::string(info.param.name); });

// Bytes that do not compress, the same on every run.
std::string noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // A linear congruential step; the unsigned multiplication wraps modulo 2 to the power of
        // 32 by definition. The top byte is used because the low bits of such a generator repeat
        // after short periods.
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Lua the way games write it: many small modules of similar code.
std::string scriptModule(int index) {
    // Twelve functions that differ only in their names and one number. The repetition lets the
    // text compress well, in contrast to noise.
    std::string text = "-- module " + std::to_string(index) + "\nlocal M = {}\n\n";
    for (int f = 0; f < 12; ++f) {
        const std::string name = "handle" + std::to_string(index) + "_" + std::to_string(f);
        text += "function M." + name + "(self, event, data)\n" +
                "    if not self.enabled then return false end\n" +
                "    local count = (data and data.count) or " + std::to_string(f) + "\n" +
                "    for i = 1, count do\n        self:emit(\"" + name +
                "\", i, data.items[i])\n    end\n" +
                "    return self.state == \"ready\" and count > 0\nend\n\n";
    }
    return text + "return M\n";
}

// nginx as the origin, configured by the server block `qevpack release
// --nginx-conf` wrote, with the cutting proxy in front; the game's platform
// file names the proxy. Retries wait through a recorder instead of the clock.
class OriginFlow : public UpdateFlowTest {
protected:
    // 20 MiB: large enough for a cut halfway to matter and below the 32 MiB a package may have.
    static constexpr size_t kBigBytes = 20u << 20;

    void startOrigin(const std::string& platformMembers, const std::string& releaseFlags,
                     bool scriptHeavy = false) {
        // The port is picked before anything uses it. The proxy needs it to forward to, the
        // releases need the proxy's port, and nginx needs the configuration that publish writes,
        // so the steps cannot be swapped.
        originPort = testing_support::freeLoopbackPort();
        proxy = std::make_unique<testing_support::CuttingProxy>(root / "proxy", originPort);
        ASSERT_EQ(proxy->error(), "");
        schemeMember = platformMembers;
        for (const char* v : {"1.0.0.0", "1.0.0.1"}) {
            writeSources(v, proxy->port());
            const std::string src = root / ("src/" + std::string(v));
            if (std::string(v) == "1.0.0.1" && !scriptHeavy) {
                writeFileBytes(src + "/img/big.bin", noise(kBigBytes, 7));
            }
            if (std::string(v) == "1.0.0.1" && scriptHeavy) {
                for (int i = 0; i < 300; ++i)
                    writeFileBytes(src + "/luaScript/game/m" + std::to_string(i) + ".lua",
                                   scriptModule(i));
            }
            fs::remove_all(release(v));
            ASSERT_TRUE(run(std::string(QEV_QEVPACK) + " build " + src + " " + release(v) +
                            " --version " + v));
        }
        conf = root / "origin.conf";
        // Also writes the server block that nginx includes, so it has to run before nginx starts.
        publish({"1.0.0.0", "1.0.0.1"},
                "--min 1.0.0.1 --nginx-conf " + conf + " --nginx-listen 127.0.0.1:" +
                    std::to_string(originPort) + " --nginx-path /rel " + releaseFlags);
        nginx = std::make_unique<testing_support::NginxServer>(root / "nginx",
                                                               "  include " + conf + ";");
        ASSERT_EQ(nginx->waitListening(originPort), "");
        // The size of the uncompressed package on disk, which stays the measure when the transfer
        // is compressed.
        packageBytes = static_cast<long long>(fs::file_size(rel() + "/1_0_0_1.dat"));
    }

    // A new launch on the same writable folder: the old controller is released once its workers
    // are done, then install makes a new one. Partial downloads and kept manifests survive.
    void launch(const std::string& v) {
        if (controller) {
            runFramesUntil([] { return HttpThreadHelper::runningWorkers() == 0; });
            AutoUpdateServ::getInstance()->setDelegate(nullptr);
            controller->release();
            controller = nullptr;
        }
        install(v);
        // Replaces the retry timer and the random source. A wait is noted in waits, beforeRetry
        // may change the server between the two tries, and the retry then runs at once. The fixed
        // 0.5 makes the jitter predictable.
        controller->setRetryClock(
            [this](double seconds, std::function<void()> then) {
                waits.push_back(seconds);
                if (beforeRetry) beforeRetry();
                then();
            },
            [] { return 0.5; });
    }

    // What the proxy sent back for the package, in order, once it has logged at
    // least `expected` answers (or given up waiting). The proxy logs an answer
    // when the server closes its side, which may be after the app has read the
    // last byte and finished the flow.
    std::vector<testing_support::CuttingProxy::Entry> packageAnswers(size_t expected) const {
        std::vector<testing_support::CuttingProxy::Entry> answers;
        // Up to 400 tries with pauses of 25 ms, ten seconds at most. Each try reads the whole log
        // again, so the list is cleared first. A caller must check the size, as fewer answers may
        // come back.
        for (int tries = 0; tries < 400; ++tries) {
            answers.clear();
            for (const auto& entry : proxy->log()) {
                if (entry.path == "/rel/1_0_0_1.dat") answers.push_back(entry);
            }
            if (answers.size() >= expected) break;
            ::usleep(25 * 1000);
        }
        return answers;
    }
    static bool logsPackage(const std::vector<testing_support::NginxServer::Entry>& log) {
        for (const auto& entry : log) {
            if (entry.uri == "/rel/1_0_0_1.dat") return true;
        }
        return false;
    }
    // Adds up what was sent over all tries, which shows how much a resumed download saved.
    static long long bytesOf(const std::vector<testing_support::CuttingProxy::Entry>& entries) {
        long long bytes = 0;
        for (const auto& entry : entries) bytes += entry.bytes;
        return bytes;
    }
    // A rule that cuts the package once after so many bytes; the next request for it goes through.
    std::string cutPackageAt(long long bytes) const {
        return R"([{"path": "/rel/1_0_0_1.dat", "after": )" + std::to_string(bytes) +
               R"(, "times": 1}])";
    }

    int originPort = 0;
    std::string conf;
    // Declared before nginx and so destroyed after it.
    std::unique_ptr<testing_support::CuttingProxy> proxy;
    std::unique_ptr<testing_support::NginxServer> nginx;
    long long packageBytes = 0;
    std::vector<double> waits;
    // Empty unless a test sets it. It runs after a failed try and before the next one.
    std::function<void()> beforeRetry;
};

TEST_F(OriginFlow, aDownloadCutHalfwayResumesWhereItStopped) {
    startOrigin(R"(, "retries": 1)", "");
    // Confirms that the noise did not compress, so that half of the package is really a long
    // transfer.
    ASSERT_GT(packageBytes, static_cast<long long>(kBigBytes));
    proxy->setCuts(cutPackageAt(packageBytes / 2));
    launch("1.0.0.0");
    runFlow();
    ASSERT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.1");
    const auto answers = packageAnswers(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].cut);
    EXPECT_EQ(answers[0].status, 200);
    // 206 is the answer to a range request, while a start from the beginning would be a 200.
    EXPECT_EQ(answers[1].status, 206) << "only the rest was asked for";
    const long long wire = bytesOf(answers);
    // Half a package and then a whole one would come to 1.5 times its size, so a limit of 1.1
    // tells a resume from a second full download.
    EXPECT_LE(wire, packageBytes + packageBytes / 10);
    // The first back-off has a ceiling of 2 s and the wait lies in its upper half: 1 + 0.5 * 1 =
    // 1.5.
    EXPECT_EQ(waits, std::vector<double>{1.5});
    std::printf("[ wire ] package %lld bytes, cut at half, fetched %lld bytes in all (%.3fx)\n",
                packageBytes, wire, static_cast<double>(wire) / packageBytes);
    // The side file belongs to an unfinished download and must go with the last byte.
    EXPECT_FALSE(fs::exists(PartialDownload::sideFileOf(writable + "/upgrade/1_0_0_1.dat")));
}

TEST_F(OriginFlow, aPackageChangedOnTheServerBetweenTriesIsFetchedWholeAgain) {
    startOrigin(R"(, "retries": 1)", "");
    const std::string package = rel() + "/1_0_0_1.dat";
    const std::string good = readFileBytes(package);
    // The first try sees other bytes under the name (a new ETag once replaced).
    std::string other = good;
    // Inverts one byte in every 4096 and keeps the length, so the two versions cannot be told
    // apart by size.
    for (size_t i = 0; i < other.size(); i += 4096) other[i] = static_cast<char>(~other[i]);
    writeFileBytes(package, other);
    const auto before = fs::last_write_time(package);
    beforeRetry = [&] {
        writeFileBytes(package, good);
        // nginx derives the ETag from the modification time and the size. The size is the same,
        // and both writes could fall into one second, so the time is moved on by 100 s.
        fs::last_write_time(package, before + std::chrono::seconds(100));
    };
    proxy->setCuts(cutPackageAt(packageBytes / 2));
    launch("1.0.0.0");
    runFlow();
    ASSERT_EQ(view.lines.back(), "upgradeComplete") << "nothing of the old bytes was kept";
    expectDocumentIsRelease("1.0.0.1");
    const auto answers = packageAnswers(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status, 200) << "If-Range did not match: the whole file came";
    // Half of the first version plus the whole of the second, as nothing already received could be
    // used.
    EXPECT_GE(bytesOf(answers), packageBytes + packageBytes / 2);
}

TEST_F(OriginFlow, manifestsThatDidNotChangeComeAsTwo304sAndKeptCopiesAreCheckedAgain) {
    // Without retries the cut ends the first launch, leaving half a package for the next one. The
    // stable manifest address is what allows a 304 at all.
    startOrigin(R"(, "cachebust": false)", "");
    proxy->setCuts(cutPackageAt(packageBytes / 2));
    launch("1.0.0.0");
    runFlow();
    ASSERT_EQ(view.lines.back(), "error " + shown("Upgrade_FailedDownload"));

    // nginx logs the cut request once it sees the proxy gone, which may be after
    // the flow ended: its line must be in before the next launch is counted.
    for (int tries = 0; tries < 400 && !logsPackage(nginx->accessLog()); ++tries) {
        ::usleep(25 * 1000);
    }
    ASSERT_TRUE(logsPackage(nginx->accessLog()));
    // The next launch: nothing new on the server, the package half there.
    const size_t seen = nginx->accessLog().size();
    launch("1.0.0.0");
    runFlow();
    ASSERT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.1");
    EXPECT_TRUE(view.has("checkNewVersionResponse 1 304"));
    EXPECT_TRUE(view.has("checkVersionDetailResponse 1 304"));
    const auto log = nginx->accessLog();
    // Exactly three requests: the two manifests and the rest of the package.
    ASSERT_EQ(log.size(), seen + 3);
    EXPECT_EQ(log[seen].uri, "/rel/ver.txt") << "a stable address, no time query";
    EXPECT_EQ(log[seen].status, 304);
    EXPECT_EQ(log[seen + 1].uri, "/rel/verdetail.txt");
    EXPECT_EQ(log[seen + 1].status, 304);
    EXPECT_EQ(log[seen + 2].status, 206);
    long long fresh = 0;
    // The first two log lines are the manifests of the first launch, which came with their bodies.
    for (size_t i = 0; i < 2; ++i) fresh += log[i].bytes;
    std::printf("[ wire ] manifests: %lld bytes as 200s, %lld + %lld bytes as 304s\n", fresh,
                log[seen].bytes, log[seen + 1].bytes);
    EXPECT_LT(log[seen].bytes + log[seen + 1].bytes, fresh);

    // A kept copy is checked like a fresh body: a damaged one fails, then is
    // fetched whole.
    writeFileBytes(writable + "/manifests/ver.txt", "{ damaged");
    // The server's file has not changed, so the kept copy is what the flow reads. Its damage must
    // surface as a data error and not as an update.
    launch("1.0.0.0");
    runFlow();
    EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_ErrorData"));
    const size_t before = nginx->accessLog().size();
    launch("1.0.0.0");
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    ASSERT_EQ(nginx->accessLog().size(), before + 1) << "up to date: only ver.txt";
    EXPECT_EQ(nginx->accessLog()[before].status, 200);
}

TEST_F(OriginFlow, aGzipPackageIsDecodedAndCheckedOverItsDecodedBytes) {
    startOrigin("", "--gzip", true);
    // Makes sure that a compressed file exists; without it the comparison of sizes below would
    // mean nothing.
    ASSERT_TRUE(fs::exists(rel() + "/1_0_0_1.dat.gz"));
    launch("1.0.0.0");
    runFlow();
    ASSERT_EQ(view.lines.back(), "upgradeComplete");
    // The listed MD5 and size are those of the uncompressed package, so this also shows that the
    // check ran on the decoded bytes.
    expectDocumentIsRelease("1.0.0.1");
    long long wire = 0;
    for (const auto& entry : nginx->accessLog()) {
        if (entry.uri == "/rel/1_0_0_1.dat") wire = entry.bytes;
    }
    std::printf("[ wire ] script-heavy package: %lld bytes, %lld on the wire with gzip (%.1f%%)\n",
                packageBytes, wire, 100.0 * wire / packageBytes);
    // Had the package been sent uncompressed, wire would be at least packageBytes, and this would
    // fail.
    EXPECT_LT(wire, packageBytes / 2);
}

TEST_F(OriginFlow, aGzipAnswerThatDecodesPastTheManifestSizeIsCutOff) {
    startOrigin("", "");
    // A bomb under the package's name: far more zeros than the manifest's "s".
    writeFileBytes(root / "zeros", std::string(static_cast<size_t>(packageBytes) * 4, '\0'));
    // gzip replaces the file by zeros.gz; -n leaves the name and time out of it.
    ASSERT_TRUE(run("gzip -n -9 -f " + (root / "zeros")));
    // Lies beside the genuine package, whose size and MD5 the manifest still gives.
    fs::rename(root / "zeros.gz", rel() + "/1_0_0_1.dat.gz");
    launch("1.0.0.0");
    runFlow();
    EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_FailedDownload"));
    // The limit holds while decoding: the file on disk never grows to the four times larger
    // content and is checked only afterwards.
    EXPECT_LE(static_cast<long long>(fs::file_size(writable + "/upgrade/1_0_0_1.dat")),
              packageBytes);
}

// Each package brings the copy to its own version, so a chain whose newest
// release was rolled back here may stop at any release before it.
TEST_F(UpdateFlowTest, pastAReleaseRolledBackHereTheUpdateStopsAtTheNewestOneBeforeIt) {
    struct Case {
        std::vector<std::string> bad;
        std::string reached;  // empty: nothing applied
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {{"1.0.0.2"}, "1.0.0.1", {"step 1.0.0.1"}},
        {{"1.0.0.1", "1.0.0.2"}, "", {}},
        // Not the newest: passed through on the way, as any package.
        {{"1.0.0.1"}, "1.0.0.2", {"step 1.0.0.1", "step 1.0.0.2"}},
    };
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2");
    for (const Case& c : cases) {
        SCOPED_TRACE("bad " + c.bad.back() + (c.bad.size() > 1 ? " and " + c.bad.front() : ""));
        // Every case starts from an empty install. The old controller is released before its
        // folder is deleted.
        if (controller) {
            runFramesUntil([] { return HttpThreadHelper::runningWorkers() == 0; });
            AutoUpdateServ::getInstance()->setDelegate(nullptr);
            controller->release();
            controller = nullptr;
        }
        fs::remove_all(writable);
        fs::create_directories(writable);
        install("1.0.0.0");
        // The marks are kept in the writable folder, so they are written after it was emptied and
        // before the flow reads them.
        for (const std::string& v : c.bad) {
            CZVersion version;
            version.fromString(v.c_str());
            ASSERT_TRUE(ReleaseRollback::markBad(
                engine::FileUtils::getInstance()->getWritablePath(), version));
        }
        // The server's log runs on through all cases, so each one looks at the difference.
        const int before1 = requestsEndingWith("1_0_0_1.dat");
        const int before2 = requestsEndingWith("1_0_0_2.dat");
        runFlow();
        EXPECT_EQ(view.lines.back(), "upgradeComplete");
        EXPECT_TRUE(shownBoxes().empty()) << "below the minimum nobody is asked";
        std::vector<std::string> steps;
        for (const std::string& line : view.lines) {
            // rfind with position 0 keeps the lines that start with "step " and leaves their order
            // as it was.
            if (line.rfind("step ", 0) == 0) steps.push_back(line);
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(requestsEndingWith("1_0_0_1.dat") - before1, c.reached.empty() ? 0 : 1);
        EXPECT_EQ(requestsEndingWith("1_0_0_2.dat") - before2, c.reached == "1.0.0.2" ? 1 : 0);
        if (c.reached.empty()) {
            EXPECT_FALSE(fs::exists(document() + "/version.txt"));
            EXPECT_EQ(controller->getClientVersion().toString(), "1.0.0.0");
        } else {
            expectDocumentIsRelease(c.reached);
        }
    }
}

TEST_F(UpdateFlowTest, retriesWaitWithGrowingJitteredBackOffAndHonourRetryAfter) {
    schemeMember = R"(, "retries": 3)";
    // SetUp built the releases without the retries member, so they are built again to carry it.
    for (const char* v : {"1.0.0.0", "1.0.0.1"}) buildRelease(v);
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    // The version manifest fails once and the package is cut twice, three failures in all. They
    // are spread over two steps, and each step counts its own retries.
    server->setRules(R"([
        {"path": "/rel/ver.txt", "status": 503, "headers": {"Retry-After": "30"}, "times": 1},
        {"path": "/rel/1_0_0_1.dat", "truncate": 10, "times": 2}
    ])");
    install("1.0.0.0");
    // With the fixed 0.5 the waits come out as 30 + 0.5 for the server's wish, 1 + 0.5 * 1 = 1.5
    // under a ceiling of 2 s, and 2 + 0.5 * 2 = 3 under one of 4 s.
    std::vector<double> waits;
    controller->setRetryClock(
        [&](double seconds, std::function<void()> then) {
            waits.push_back(seconds);
            then();
        },
        [] { return 0.5; });
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    expectDocumentIsRelease("1.0.0.1");
    // Retry-After 30 plus jitter; then a fresh step starts its back-off at 2 s
    // and doubles it, each wait in the upper half of its ceiling.
    EXPECT_EQ(waits, (std::vector<double>{30.5, 1.5, 3.0}));
    // Two answers cut short and the third that completed the package.
    EXPECT_EQ(requestsEndingWith("1_0_0_1.dat"), 3);
}

TEST_F(UpdateFlowTest, withoutRetriesAFailureStopsAtOnce) {
    for (const char* v : {"1.0.0.0", "1.0.0.1"}) buildRelease(v);
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1");
    // The rule has no times limit, so it would still answer 503 if the request were repeated.
    server->setRules(
        R"([{"path": "/rel/ver.txt", "status": 503, "headers": {"Retry-After": "1"}}])");
    install("1.0.0.0");
    std::vector<double> waits;
    // This clock notes a wait but does not run the retry. A retry asked for by mistake would leave
    // the flow unfinished and an entry in waits.
    controller->setRetryClock(
        [&](double seconds, std::function<void()>) { waits.push_back(seconds); },
        [] { return 0.5; });
    runFlow();
    EXPECT_EQ(view.lines.back(), "error " + shown("Upgrade_ErrorNetwork"));
    EXPECT_TRUE(waits.empty());
}

TEST(UpdateControllerSizes, formatsDownloadSizes) {
    struct Case {
        int bytes;
        const char* text;
    };
    // The unit follows from the byte count before rounding. 1048575 is one byte short of a
    // megabyte and stays in KB, where 1023.999 is printed as 1024.00; the next byte turns it into
    // 1.00 MB.
    for (const Case& c :
         {Case{0, "0 Byte"}, Case{512, "512 Byte"}, Case{1023, "1023 Byte"}, Case{1024, "1.00 KB"},
          Case{1536, "1.50 KB"}, Case{1047552, "1023.00 KB"}, Case{1048575, "1024.00 KB"},
          Case{1048576, "1.00 MB"}, Case{3145728, "3.00 MB"}}) {
        EXPECT_EQ(AutoUpdateController::getFormatedDownloadSize(c.bytes), c.text) << c.bytes;
    }
}

}  // namespace
