// Signed releases end to end: nginx on 127.0.0.1 serving what `qevpack release
// --sign` wrote, the game's controller and download code, and the desktop Java
// side in a real JVM. A refused manifest leaves the install on its current
// release and the game starts; keys are made by `qevpack keygen`.
//
// Releases (sources below src/V, built into out/V): 1.0.0.0, 1.0.0.1 and
// 1.0.0.2 change main.lua and img/a.png. The app carries 1.0.0.0.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoopbackServers.h"
#include "RecordingView.h"
#include "TempDir.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "storage/CZFileUtils.h"
#include "unit/update/DesktopJavaSide.h"
#include "unit/update/Frames.h"
#include "update/AutoUpdateController.h"
#include "update/Ed25519.h"
#include "update/GameAutoUpdateEnvironment.h"
#include "update/HttpThreadHelper.h"
#include "update/ManifestGuard.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;
using update_testing::queueAnswers;
using update_testing::RecordingView;
using update_testing::runFramesUntil;
using update_testing::setJavaProperty;

namespace fs = std::filesystem;

namespace {

// Checks which manifests a game with public keys accepts, by running real update flows and looking
// at the view, the log, the request counts and the files left on disk. A test calls buildReleases,
// then publish, then install or reinstall, then runFlow: the releases carry the origin's port and
// the key list, publish reads the built folders, and install loads the built 1.0.0.0. Changes to
// served manifests go between publish and runFlow. expectRefusedWith and expectUpdatedTo then
// judge the outcome. Commands go through run, which drops their output and counts any exit status
// but zero as failure.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// nginx serving root on 127.0.0.1 in the foreground as a child of the test,
// logging each request's path; stopped with the object.
class Origin {
public:
    // Writes a complete nginx configuration into work, starts the server and returns once it
    // accepts connections or the tries run out. A failure is left in error_ for SetUp to assert
    // on, since a constructor cannot return one.
    Origin(const std::string& work, const std::string& root)
        : work_(work), port_(testing_support::freeLoopbackPort()) {
        fs::create_directories(work + "/temp");
        // With daemon and master process off nginx stays one process, so the pid from fork is the
        // server itself and a single SIGTERM ends it.
        std::string config = "daemon off;\nmaster_process off;\npid " + work + "/nginx.pid;\n";
        config += "error_log " + work + "/error.log warn;\nevents {}\nhttp {\n";
        config += "  log_format paths '$request_uri $status';\n";
        config += "  access_log " + work + "/access.log paths;\n";
        // Each temp path is set because nginx otherwise uses directories fixed when it was built,
        // which the test's user may not be able to write.
        for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
            config += std::string("  ") + temp + "_temp_path " + work + "/temp/" + temp + ";\n";
        }
        config += "  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n    root " +
                  root + ";\n  }\n}\n";
        writeFileBytes(work + "/nginx.conf", config);
        pid_ = ::fork();
        // In the child, _exit runs only if execl failed. It skips the exit handlers and stream
        // flushes inherited from the test process; the parent then notices that nothing listens.
        if (pid_ == 0) {
            ::execl("/usr/sbin/nginx", "nginx", "-p", work.c_str(), "-c",
                    (work + "/nginx.conf").c_str(), "-e", (work + "/error.log").c_str(), nullptr);
            ::_exit(127);
        }
        // Bounded by tries, not by time: the server answers or the test fails.
        for (int attempt = 0; attempt < 500 && !listening(); ++attempt) ::usleep(10000);
        // After 500 tries with pauses of 10 ms, about five seconds, the server's own error log
        // becomes the message.
        if (!listening()) error_ = "nginx did not listen: " + readFileBytes(work + "/error.log");
    }
    ~Origin() {
        // pid_ is -1 when fork failed, and kill with -1 would signal every process the user may
        // reach. The waitpid reaps the child, so the server has ended before the test's folders
        // are deleted.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // Requests whose path (before any query) ends with suffix.
    int requestsEndingWith(const std::string& suffix) const {
        int count = 0;
        const std::string log = readFileBytes(work_ + "/access.log");
        size_t start = 0;
        while (start < log.size()) {
            // A last line without a newline gives npos here; substr then takes what is left and
            // the loop breaks below.
            const size_t end = log.find('\n', start);
            const std::string line = log.substr(start, end - start);
            // A log line is the request URI, a space and the status, so "/rel/ver.txt?t=1 200" is
            // cut to "/rel/ver.txt". The suffix "ver.txt" therefore does not count a request for
            // "ver.txt.sig".
            const std::string path = line.substr(0, line.find_first_of("? "));
            // The size check comes first because path.size() - suffix.size() is unsigned and would
            // wrap for a shorter path.
            if (path.size() >= suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
                ++count;
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return count;
    }

private:
    bool listening() const {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Connecting is enough to know that the server is up. No request is sent, so the probes
        // add nothing to the counts of requestsEndingWith.
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        return ok;
    }

    std::string work_;
    std::string error_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// The texts the built releases define. buildReleases gives each one its key in brackets as value,
// so an expected "[Upgrade_DownaldFileInvalid]" also shows that the lookup worked.
const char* const kTextKeys[] = {"Upgrade_ErrorNetwork",        "Upgrade_ErrorData",
                                 "Upgrade_InvalidVersion",      "Upgrade_FailedDownload",
                                 "Upgrade_DownaldFileInvalid",  "Upgrade_QuestNewVersionMsg",
                                 "Upgrade_QuestNewVersionTitle"};

// Runs one origin and one temporary folder per test. The file utilities and the update service are
// shared by the whole process, which is why install sets them again and finishController detaches
// the controller.
class SignedUpdateTest : public testing::Test {
protected:
    void SetUp() override {
        update_testing::startDesktopJava();
        update_testing::forgetShown();
        setJavaProperty("qev.wifi", "true");
        setJavaProperty("qev.netstate", "1");
        fs::create_directories(rel());
        // The origin starts before any release is built, because buildReleases writes its port
        // into platform.json.
        origin = std::make_unique<Origin>(root / "nginx", root / "server");
        ASSERT_EQ(origin->error(), "");
        writable = root / "writable";
        fs::create_directories(writable);
        setJavaProperty("qev.writable", writable);
        fs::create_directories(root / "keys");
        // The tests list "old" and "new" in the app in various combinations, while "stranger"
        // signs releases but is never listed.
        for (const char* key : {"old", "new", "stranger"}) {
            ASSERT_TRUE(run(std::string(QEV_QEVPACK) + " keygen " + keyFile(key)));
        }
        // The log is kept from here on because logged searches it for the reason of a refusal.
        logFile = root / "engine.log";
        ASSERT_TRUE(engine::setLogFile(logFile));
    }

    void TearDown() override {
        finishController();
        engine::setLogFile("");
        // A warning from the Java side fails the test even if the flow itself ended as expected.
        const std::string messages = update_testing::desktopJavaMessages();
        EXPECT_EQ(messages.find("WARNING"), std::string::npos) << messages;
    }

    void finishController() {
        if (!controller) return;
        // Waits for the flow's end and for the worker threads, since either may still use the
        // controller. The result is not checked: teardown goes on when the limit of 20000 is
        // reached.
        runFramesUntil([&] { return view.finished && HttpThreadHelper::runningWorkers() == 0; },
                       20000);
        // The service is a singleton that outlives the controller, so its delegate is cleared
        // before the release; otherwise it would be left pointing at a freed object.
        AutoUpdateServ::getInstance()->setDelegate(nullptr);
        controller->release();
        controller = nullptr;
    }

    std::string keyFile(const std::string& name) const { return root / ("keys/" + name); }
    std::string publicKeyText(const std::string& name) const {
        std::string text = readFileBytes(keyFile(name) + ".pub");
        // The .pub file's first line is the key text; the newline must not get into the JSON
        // string.
        return text.substr(0, text.find('\n'));
    }

    // The app's releases, listing these keys in config/platform.json.
    void buildReleases(const std::vector<std::string>& keys) {
        std::string list;
        for (const std::string& key : keys) {
            // The first key opens with a quote and later ones with a comma before it, so keys A
            // and B give "A", "B" in quotes.
            list += (list.empty() ? "\"" : ", \"") + publicKeyText(key) + "\"";
        }
        // Without keys the publickeys member is left out altogether, not written as an empty list.
        // That is the configuration of a game which does not check signatures.
        const std::string platform =
            R"({"id": "demo", "params": {"platform_demo": {"upgradeserver": "127.0.0.1:)" +
            std::to_string(origin->port()) + R"(", "upgradepath": "/rel"}})" +
            (keys.empty() ? "" : ", \"publickeys\": [" + list + "]") + "}";
        for (const char* v : {"1.0.0.0", "1.0.0.1", "1.0.0.2"}) {
            const std::string src = root / ("src/" + std::string(v));
            fs::remove_all(src);
            writeFileBytes(src + "/luaScript/main.lua", std::string("print('main ") + v + "')");
            writeFileBytes(src + "/config/platform.json", platform);
            writeFileBytes(src + "/config/language/lang.json", R"({"id": "english"})");
            std::string table = "{";
            for (const char* key : kTextKeys) {
                // The table starts as a single brace, so a size above 1 means an entry precedes
                // this one and a comma is needed.
                table +=
                    std::string(table.size() > 1 ? "," : "") + "\"" + key + "\": \"[" + key + "]\"";
            }
            writeFileBytes(src + "/config/language/english.json", table + "}");
            writeFileBytes(src + "/img/a.png", std::string("image of ") + v);
            writeFileBytes(src + "/font/f.ttf", "font bytes");
            writeFileBytes(src + "/sound_ios/s.mp3", "sound bytes");
            // A test may build the releases several times with other key lists, so the output of
            // the previous build goes first.
            fs::remove_all(release(v));
            ASSERT_TRUE(run(std::string(QEV_QEVPACK) + " build " + src + " " + release(v) +
                            " --version " + v));
        }
    }

    std::string release(const std::string& v) const { return root / ("out/" + v); }
    std::string rel() const { return root / "server/rel"; }
    std::string document() const { return writable + "/demo"; }

    // The server's files for these releases, made afresh.
    void publish(const std::vector<std::string>& versions, const std::string& options) {
        // Emptying the folder matters for the unsigned case: a .sig file from the previous publish
        // would otherwise still be served.
        fs::remove_all(rel());
        std::string command = std::string(QEV_QEVPACK) + " release --out " + rel() + " " + options;
        for (const std::string& v : versions) command += " " + release(v);
        ASSERT_TRUE(run(command)) << command;
    }
    std::string signWith(const std::string& key) const { return "--sign " + keyFile(key); }

    // A manifest the server serves, changed on the way.
    void edit(const std::string& name, const std::string& from, const std::string& to) {
        std::string bytes = readFileBytes(rel() + "/" + name);
        const size_t at = bytes.find(from);
        // Without this check a change in the tool's formatting would leave the manifest untouched,
        // and the case would run on an unmodified release. Only the first occurrence is replaced.
        ASSERT_NE(at, std::string::npos) << from << " in " << bytes;
        bytes.replace(at, from.size(), to);
        writeFileBytes(rel() + "/" + name, bytes);
    }

    // A manifest the server serves changed and signed again by key, as only
    // the key's holder could.
    void resign(const std::string& name, const std::string& from, const std::string& to,
                const std::string& key) {
        // A fatal assertion returns only from the function it is in, so the failure of edit has to
        // be checked here to stop resign too.
        ASSERT_NO_FATAL_FAILURE(edit(name, from, to));
        const std::string bytes = readFileBytes(rel() + "/" + name);
        std::string pem = readFileBytes(keyFile(key));
        std::string publicKey;
        std::string signature;
        std::string error;
        // The public key is derived from the private one and goes into the signature line beside
        // the signature. The signature covers the manifest's bytes as just edited.
        ASSERT_TRUE(Ed25519::publicKeyOf(pem, publicKey, error)) << error;
        ASSERT_TRUE(Ed25519::sign(pem, bytes, signature, error)) << error;
        Ed25519::wipe(pem);
        writeFileBytes(rel() + "/" + name + ".sig",
                       ManifestGuard::signatureLine(publicKey, signature) + "\n");
    }

    void install() {
        // Paths come first, then the caches are purged, so that no lookup remembered from an
        // earlier install answers with a file of another folder.
        auto* files = engine::FileUtils::getInstance();
        files->setWritablePath(writable);
        files->setResourceRoot(release("1.0.0.0"));
        files->setSearchPaths({});
        files->purgeCachedEntries();
        // The archive reader is shared as well and has to be pointed at this install's archive
        // explicitly.
        ASSERT_TRUE(CZFileUtils::shareFileUtils()->reloadFilePacker(
            (release("1.0.0.0") + "/rvqapzd.bat").c_str()));
        setJavaProperty("qev.assets", release("1.0.0.0"));
        AutoUpdateServ* service = AutoUpdateServ::getInstance();
        // Each install gets a new environment and a new init, as a new start of the app would.
        service->setEnvironment(new GameAutoUpdateEnvironment());
        ASSERT_TRUE(service->init());
        controller = new AutoUpdateController();
        ASSERT_TRUE(controller->init());
        controller->setAutoUpdateServ(service);
        controller->setAutoUpdateViewDelegate(&view);
    }

    // A fresh install: no document copy, no accepted versions, no downloads.
    void reinstall() {
        // The old controller goes first: a worker that still runs could write into the folder
        // while it is deleted.
        finishController();
        fs::remove_all(writable);
        fs::create_directories(writable);
        install();
    }

    void runFlow() {
        // Without the reset, finished would still be true from the previous flow and the wait
        // below would end at once.
        view.reset();
        controller->startUpgrade();
        ASSERT_TRUE(runFramesUntil([&] { return view.finished; }));
    }

    bool logged(const std::string& text) const {
        return readFileBytes(logFile).find(text) != std::string::npos;
    }

    // The run took nothing from the server and the game starts on 1.0.0.0.
    void expectRefusedWith(const std::string& reason) {
        EXPECT_EQ(view.lines.back(), "upgradeComplete");
        // rfind with position 0 tests for a prefix, so a case may name just the start of the
        // reason.
        EXPECT_EQ(controller->getManifestRefusal().rfind(reason, 0), 0u)
            << controller->getManifestRefusal();
        EXPECT_TRUE(logged("manifest refused: " + reason)) << readFileBytes(logFile);
        // The origin counts requests over the whole test, so this also requires that no earlier
        // run in the test fetched a package.
        EXPECT_EQ(origin->requestsEndingWith(".dat"), 0);
        EXPECT_FALSE(fs::exists(document() + "/version.txt")) << "nothing applied";
        EXPECT_EQ(controller->getClientVersion().toString(), "1.0.0.0");
    }

    void expectUpdatedTo(const std::string& v) {
        EXPECT_EQ(view.lines.back(), "upgradeComplete");
        EXPECT_EQ(controller->getManifestRefusal(), "");
        EXPECT_EQ(readFileBytes(document() + "/version.txt"), v);
        EXPECT_EQ(readFileBytes(document() + "/img/a.png"), "image of " + v);
    }

    // Members are destroyed in reverse order, so nginx stops before root deletes the folder it
    // serves from.
    TempDir root;
    std::unique_ptr<Origin> origin;
    std::string writable;
    std::string logFile;
    update_testing::JavaAnswersEachFrame answers;
    RecordingView view;
    AutoUpdateController* controller = nullptr;
};

TEST_F(SignedUpdateTest, aReleaseSignedByAListedKeyIsApplied) {
    buildReleases({"new"});
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2 " + signWith("new"));
    install();
    runFlow();
    expectUpdatedTo("1.0.0.2");
    EXPECT_EQ(origin->requestsEndingWith("/rel/ver.txt.sig"), 1);
    EXPECT_EQ(origin->requestsEndingWith("/rel/verdetail.txt.sig"), 1);
    // Both manifests leave a line with the version accepted, which later runs are measured
    // against.
    EXPECT_EQ(readFileBytes(writable + "/" + ManifestGuard::kAcceptedFile),
              "ver.txt 1.0.0.2\nverdetail.txt 1.0.0.2\n");
}

// A game that lists no keys behaves as before, signed release or not, and never asks for a
// signature file.
TEST_F(SignedUpdateTest, aGameWithoutKeysTakesSignedAndUnsignedReleasesAlike) {
    buildReleases({});
    for (const std::string& options :
         {std::string("--min 1.0.0.2"), "--min 1.0.0.2 " + signWith("stranger")}) {
        SCOPED_TRACE(options);
        publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, options);
        reinstall();
        runFlow();
        expectUpdatedTo("1.0.0.2");
    }
    // One origin serves both passes, so this covers the signed release as well as the unsigned
    // one.
    EXPECT_EQ(origin->requestsEndingWith(".sig"), 0);
    EXPECT_FALSE(fs::exists(writable + "/" + ManifestGuard::kAcceptedFile));
}

TEST_F(SignedUpdateTest, keysRotateWhileTheAppListsTheOldAndTheNewKey) {
    struct Case {
        std::vector<std::string> listed;
        std::string signers;
    };
    // One signature from a listed key is enough. The first two cases list both keys and sign with
    // one; the last two list one key and sign with both, so the signature of the unlisted key must
    // not spoil the other.
    for (const Case& c :
         {Case{{"old", "new"}, signWith("new")}, Case{{"old", "new"}, signWith("old")},
          Case{{"old"}, signWith("old") + " " + signWith("new")},
          Case{{"new"}, signWith("old") + " " + signWith("new")}}) {
        SCOPED_TRACE(c.signers);
        buildReleases(c.listed);
        publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2 " + c.signers);
        reinstall();
        runFlow();
        expectUpdatedTo("1.0.0.2");
    }
}

TEST_F(SignedUpdateTest, aManifestThatIsNotAsItsKeySignedItIsRefused) {
    struct Case {
        const char* name;
        std::string options;
        std::function<void()> change;  // on the server's files after publishing
        std::string reason;
    };
    // Each case isolates one check. The package manifest gets just one extra space: its JSON means
    // the same, but the signed bytes differ. A release made on 2001-01-01 and valid for one day
    // expires at 2001-01-02T00:00:00Z. The last case renames the hash member and signs again, so
    // the signature passes and the absent SHA-256 is what refuses it.
    const std::vector<Case> cases = {
        {"tamperedVersionManifest", signWith("new"),
         [&] { edit("ver.txt", "\"min\" : \"1.0.0.2\"", "\"min\" : \"1.0.0.0\""); },
         "signature of ver.txt does not verify with any of 2 keys"},
        {"tamperedPackageManifest", signWith("new"),
         [&] { edit("verdetail.txt", "\"s\" : ", "\"s\" :  "); },
         "signature of verdetail.txt does not verify with any of 2 keys"},
        {"signedByAnUnknownKey", signWith("stranger"), [] {},
         "signature of ver.txt does not verify with any of 2 keys"},
        {"expired", signWith("new") + " --made 2001-01-01T00:00:00Z --expires 1d", [] {},
         "ver.txt expired at 2001-01-02T00:00:00Z"},
        {"unsigned", "", [] {}, "ver.txt.sig could not be fetched (HTTP status 404)"},
        {"signatureFileGone", signWith("new"), [&] { fs::remove(rel() + "/verdetail.txt.sig"); },
         "verdetail.txt.sig could not be fetched (HTTP status 404)"},
        {"packageWithoutSha256", signWith("new"),
         [&] { resign("verdetail.txt", "\"h256\"", "\"x256\"", "new"); },
         "verdetail.txt: release 1.0.0.1 gives no SHA-256"},
    };
    buildReleases({"old", "new"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, "--min 1.0.0.2 " + c.options);
        // The change runs after publish, which would overwrite it, and before the flow reads the
        // files.
        ASSERT_NO_FATAL_FAILURE(c.change());
        reinstall();
        runFlow();
        expectRefusedWith(c.reason);
    }
}

// Guards against a replayed old release taking an install back: once a newer
// ver.txt was seen, an older one is refused, even if the update was declined.
TEST_F(SignedUpdateTest, anOlderManifestThanOneAcceptedBeforeIsRefused) {
    buildReleases({"new"});
    // No minimum is given, so the update is optional and the queued "no" can decline it.
    publish({"1.0.0.0", "1.0.0.1", "1.0.0.2"}, signWith("new"));
    install();
    queueAnswers("no");
    runFlow();
    EXPECT_EQ(view.lines.back(), "upgradeComplete");
    EXPECT_EQ(controller->getManifestRefusal(), "");

    // The install stays as it is here: a reinstall would delete the accepted versions that this
    // run is compared with.
    publish({"1.0.0.0", "1.0.0.1"}, signWith("new"));
    runFlow();
    expectRefusedWith("ver.txt offers 1.0.0.1, older than 1.0.0.2 accepted before");
}

// Guards against a package forged to match its MD5: the signed SHA-256 decides too,
// after the download and before a file already present is taken.
TEST_F(SignedUpdateTest, aPackageWhoseSha256DiffersIsRefusedThoughItsMd5Matches) {
    buildReleases({"new"});
    publish({"1.0.0.0", "1.0.0.1"}, "--min 1.0.0.1 " + signWith("new"));
    const std::string real = readFileBytes(rel() + "/verdetail.txt");
    // The 10 is the length of the searched text, so at points to the first of the hash's 64 hex
    // digits.
    const size_t at = real.find("\"h256\" : \"") + 10;
    // Replaces the hash by zeros and signs again. The MD5 stays true, so the SHA-256 alone can
    // refuse the package.
    resign("verdetail.txt", real.substr(at, 64), std::string(64, '0'), "new");
    install();
    // The first attempt refuses the download. The second finds out whether a file left behind is
    // taken: the request count has to rise to 2.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        runFlow();
        EXPECT_EQ(view.lines.back(), "error [Upgrade_DownaldFileInvalid]");
        EXPECT_EQ(origin->requestsEndingWith("1_0_0_1.dat"), attempt)
            << "a file whose SHA-256 differs is fetched again";
        EXPECT_FALSE(fs::exists(document() + "/version.txt"));
    }
    EXPECT_TRUE(logged("its SHA-256 is " + real.substr(at, 64) + ", not " + std::string(64, '0')))
        << readFileBytes(logFile);
}

}  // namespace
