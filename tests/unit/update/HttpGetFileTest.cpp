// Package downloads against a real HTTP server process on 127.0.0.1, with the
// desktop Java side in a real JVM making directories and the game's script
// engine hearing the events.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopJavaSide.h"
#include "Frames.h"
#include "TempDir.h"
#include "TestHttpServer.h"
#include "ScriptRecorder.h"
#include "engine/platform/FileUtils.h"
#include "update/HttpGetFile.h"
#include "update/HttpThreadHelper.h"
#include "update/PartialDownload.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using testing_support::writeFileBytes;
using update_testing::runFramesUntil;
using update_testing::ScriptRecorder;

namespace {

// One call to the listener, as the job made it. The name is copied into a std::string so that a
// test can compare and print it after the frame that delivered it, and the three numbers keep the
// order of the callback's arguments.
struct Event {
    std::string name;
    int code;
    int total;
    int received;
};

// Stands in for the native code that waits on a download. It is reference counted: the tests
// release their own reference straight after setSelector and go on using the raw pointer, so the
// job's hold is what keeps it alive. Once that job is destroyed the pointer must not be read.
class Listener : public engine::Ref {
public:
    // The event is stored before finished is set, so a wait that ends on finished can read
    // events.back() as the terminal event. Of the seven names only receiveended and error end a
    // wait; close does not.
    void onEvent(HttpGetFile::MessageKind kind, int code, int total, int received) {
        const char* event = HttpGetFile::eventName(kind);
        events.push_back({event, code, total, received});
        if (order) order->push_back("native");
        const std::string name = event;
        if (name == "receiveended" || name == "error") finished = true;
    }
    std::vector<Event> events;
    // Not owned and null unless a test sets it. When it points at the script recorder's log,
    // native and script calls land in one list and their order can be checked.
    std::vector<std::string>* order = nullptr;
    // Set here but never cleared here. A test that starts a further download must clear it first:
    // runFramesUntil asks its condition before the first frame, so a stale true would end the wait
    // at once.
    bool finished = false;
};

// Makes bytes that can be told apart by position: 0 gives 7, 1 gives 138, 2 gives 269 & 0xff = 13.
// As 131 is odd, each run of 256 bytes holds every value once, zero bytes included, so code that
// treated the body as text ending at a zero would be caught.
std::string payload(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return bytes;
}

class HttpGetFileTest : public testing::Test {
protected:
    // The order matters: the Java side and the writable path come first because the job depends on
    // them when it is made, and the port can be read only once the server runs. If the server
    // fails to start, the assertion leaves SetUp, gtest skips the test body and TearDown resets a
    // null jobOwner, which does nothing.
    void SetUp() override {
        update_testing::startDesktopJava();
        engine::FileUtils::getInstance()->setWritablePath(writable.path());
        writeFileBytes(served / "pkg/big.dat", big);
        writeFileBytes(served / "pkg/empty.dat", "");
        TestHttpServer::Options options;
        options.root = served.path();
        // These paths get made-up answers, while big.dat and empty.dat come from the served
        // folder. The cut body stops after 6 of its 16 bytes, and the stalled one sends 4 and then
        // hangs. At 4 bytes a second slow.dat takes about 2.5 s; at 2 bytes a second the 40 bytes
        // of trickle.dat take about 20 s. Several tests rely on these times.
        options.rules = R"([
            {"path": "/pkg/cut.dat", "body": "0123456789abcdef", "truncate": 6},
            {"path": "/pkg/stalled.dat", "body": "0123456789", "stall": -1, "stall_after": 4},
            {"path": "/pkg/slow.dat", "body": "0123456789", "throttle": 4},
            {"path": "/pkg/trickle.dat", "body": "0123456789012345678901234567890123456789", "throttle": 2},
            {"path": "/pkg/gone.dat", "status": 404, "body": "not found here"},
            {"path": "/pkg/moved.dat", "status": 302, "headers": {"Location": "/pkg/big.dat"}, "body": ""}
        ])";
        server = std::make_unique<TestHttpServer>(options);
        ASSERT_TRUE(server->isRunning()) << server->error();
        // The port is part of the host text. The tests still pass 80 as download's port argument,
        // yet the address expected in the log is just this host followed by the remote path.
        host = "127.0.0.1:" + std::to_string(server->port());
        // The job reads the writable path when it is made.
        jobOwner = std::make_unique<HttpGetFile>();
        // Starts with one reference, which belongs to the test until the release below; by then
        // the job must have taken its own.
        listener = new Listener();
        job().setSelector(listener, httpgetfile_selector(Listener::onEvent));
        listener->release();
    }

    // A destroyed job's worker may still be finishing; it must end before the
    // platform and folders it uses go.
    void TearDown() override {
        jobOwner.reset();
        EXPECT_TRUE(runFramesUntil([] { return HttpThreadHelper::runningWorkers() == 0; }));
        // Read only after the workers have ended, so that a warning raised by a late one is still
        // in the text.
        const std::string messages = update_testing::desktopJavaMessages();
        EXPECT_EQ(messages.find("WARNING"), std::string::npos) << messages;
    }

    // 3 MiB and 17 bytes, so the length is no multiple of 256 and the last run of the pattern is
    // cut short. That is large enough to arrive in many pieces.
    const std::string big = payload(3 * 1024 * 1024 + 17);
    // Members are destroyed from the last to the first, so the folders, declared ahead of the
    // recorder, server and job, outlive all of them.
    TempDir writable;
    TempDir served;
    ScriptRecorder scripts;
    std::unique_ptr<TestHttpServer> server;
    std::string host;
    std::unique_ptr<HttpGetFile> jobOwner;
    // Valid only between SetUp and TearDown, as it dereferences jobOwner without a check.
    HttpGetFile& job() { return *jobOwner; }
    // A plain pointer with no reference of its own; it dangles after jobOwner is reset.
    Listener* listener = nullptr;
};

TEST_F(HttpGetFileTest, downloadsAFileWithProgressThenReceiveEnded) {
    const std::string local = writable / "big.dat";
    ASSERT_TRUE(job().download(host.c_str(), 80, "pkg/big.dat", local.c_str(), false));
    ASSERT_TRUE(runFramesUntil([&] { return listener->finished; }));
    ASSERT_FALSE(listener->events.empty());
    EXPECT_EQ(listener->events.back().name, "receiveended");
    EXPECT_EQ(readFileBytes(local), big);
    int lastReceived = 0;
    // The last event is left out because it is the terminal one. Equal counts in a row pass, since
    // progress may be reported again without new bytes; a smaller count or one above the total
    // fails.
    for (size_t i = 0; i + 1 < listener->events.size(); ++i) {
        const Event& e = listener->events[i];
        EXPECT_EQ(e.name, "receiving");
        EXPECT_GE(e.received, lastReceived) << "progress only grows";
        EXPECT_LE(e.received, e.total);
        lastReceived = e.received;
    }
    EXPECT_NE(readFileBytes(writable / "logs/httpgetfile.log")
                  .find("succeed downloading package " + host + "/pkg/big.dat"),
              std::string::npos);
}

// With no bytes to report there is no receiving event, so the terminal event is the only one. The
// local file must still be created, at length 0, because callers would otherwise find nothing at
// the path.
TEST_F(HttpGetFileTest, anEmptyFileEndsWithoutProgress) {
    const std::string local = writable / "empty.dat";
    ASSERT_TRUE(job().download(host.c_str(), 80, "pkg/empty.dat", local.c_str(), false));
    ASSERT_TRUE(runFramesUntil([&] { return listener->finished; }));
    ASSERT_EQ(listener->events.size(), 1u);
    EXPECT_EQ(listener->events[0].name, "receiveended");
    EXPECT_TRUE(std::filesystem::exists(local));
    EXPECT_EQ(std::filesystem::file_size(local), 0u);
}

// No rule and no served file match missing.dat, so the server answers with its own error page.
// This job was given no expected size, and in that mode the status does not decide the outcome:
// the page is saved and the job ends with receiveended. The test of known sizes below shows the
// other mode.
TEST_F(HttpGetFileTest, anErrorStatusIsSavedLikeAnyBody) {
    const std::string local = writable / "missing.dat";
    ASSERT_TRUE(job().download(host.c_str(), 80, "pkg/missing.dat", local.c_str(), false));
    ASSERT_TRUE(runFramesUntil([&] { return listener->finished; }));
    EXPECT_EQ(listener->events.back().name, "receiveended");
    EXPECT_NE(readFileBytes(local).find("not found"), std::string::npos);
}

TEST_F(HttpGetFileTest, failuresEndWithErrorAndTheirCode) {
    struct Case {
        const char* what;
        std::string host;
        std::string remote;
        std::string local;
        int code;
        const char* logLine;
    };
    const Case cases[] = {
        {"no such local directory", host, "pkg/big.dat", writable / "no/such/dir/x.dat",
         HttpGetFile::eCreateLocalFileFailed, "error create file "},
        {"connection closed half-way", host, "pkg/cut.dat", writable / "cut.dat",
         HttpGetFile::eReceiveFailed, "error download file url "},
        {"nobody listening", "127.0.0.1:1", "pkg/big.dat", writable / "refused.dat",
         HttpGetFile::eReceiveFailed, "error download file url "},
        // Every write to /dev/full fails as on a full disk.
        {"a full disk", host, "pkg/big.dat", "/dev/full", HttpGetFile::eReceiveFailed,
         "reason: cannot write /dev/full: No space left on device"},
        // Only HTTP and HTTPS: a script's job must not copy the device's own files.
        {"a file URL", "file://", "etc/hostname", writable / "file.dat",
         HttpGetFile::eReceiveFailed, "error download file url file:///etc/hostname"},
    };
    // One job runs all the cases in turn, which also shows that a failed download leaves it fit
    // for the next. The listener is cleared each time so that events.back() belongs to the current
    // case.
    for (const Case& c : cases) {
        listener->events.clear();
        listener->finished = false;
        // Returns true even for downloads that are bound to fail, such as the one whose local
        // directory does not exist. Failures of this kind reach the caller only as an error event
        // with a code.
        ASSERT_TRUE(job().download(c.host.c_str(), 80, c.remote.c_str(), c.local.c_str(), false))
            << c.what;
        ASSERT_TRUE(runFramesUntil([&] { return listener->finished; })) << c.what;
        EXPECT_EQ(listener->events.back().name, "error") << c.what;
        EXPECT_EQ(listener->events.back().code, c.code) << c.what;
        EXPECT_NE(readFileBytes(writable / "logs/httpgetfile.log").find(c.logLine),
                  std::string::npos)
            << c.what;
    }
    // The server closed after 6 bytes, so the file holds exactly what arrived before the error.
    EXPECT_EQ(readFileBytes(writable / "cut.dat"), "012345") << "the partial file stays";
    EXPECT_EQ(readFileBytes(writable / "file.dat"), "") << "nothing read from the file URL";
}

// A stalled server must not hold the worker for ever.
TEST_F(HttpGetFileTest, aStalledTransferFailsWithReceiveFailed) {
    // A short window keeps the test quick. The server sends "0123" and then nothing while the
    // connection stays open, so only this limit can end the transfer.
    job().setStallSeconds(2);
    const std::string local = writable / "stalled.dat";
    ASSERT_TRUE(job().download(host.c_str(), 80, "pkg/stalled.dat", local.c_str(), false));
    ASSERT_TRUE(runFramesUntil([&] { return listener->finished; }));
    EXPECT_EQ(listener->events.back().name, "error");
    EXPECT_EQ(listener->events.back().code, HttpGetFile::eReceiveFailed);
    EXPECT_EQ(readFileBytes(local), "0123");
}

// Guards against a server that keeps a transfer alive at a few bytes a second:
// slower than the floor rate over the window fails like a stall, size or none.
// The window is cut to 2 s so that the test need not wait a minute.
TEST_F(HttpGetFileTest, aTransferBelowTheFloorRateFailsWithReceiveFailed) {
    struct Case {
        const char* what;
        const char* remote;
        int floorBytesPerSecond;
        const char* event;
        const char* reason;  // in the log; null for none
    };
    // Both cases outlast the 2 s window, so the floor is really applied to each. The trickle would
    // need about 20 s and is stopped; slow.dat needs about 2.5 s at 4 bytes a second, which is
    // above the lowered floor of 1, and completes.
    const Case cases[] = {
        {"a trickle at 2 B/s below the default floor", "pkg/trickle.dat",
         HttpGetFile::kDefaultFloorBytesPerSecond, "error", "reason: Operation too slow"},
        {"4 B/s above a floor lowered to 1 B/s", "pkg/slow.dat", 1, "receiveended", nullptr},
    };
    job().setStallSeconds(2);
    for (const Case& c : cases) {
        listener->events.clear();
        listener->finished = false;
        // Set for each case before its download, since the job is shared and would otherwise carry
        // over the floor of the case before.
        job().setFloorBytesPerSecond(c.floorBytesPerSecond);
        const std::string local = writable / "floor.dat";
        ASSERT_TRUE(job().download(host.c_str(), 80, c.remote, local.c_str(), false)) << c.what;
        ASSERT_TRUE(runFramesUntil([&] { return listener->finished; })) << c.what;
        EXPECT_EQ(listener->events.back().name, c.event) << c.what;
        if (std::string(c.event) == "error") {
            EXPECT_EQ(listener->events.back().code, HttpGetFile::eReceiveFailed) << c.what;
        }
        // A null reason must not reach find, which needs a valid string.
        if (c.reason) {
            const std::string log = readFileBytes(writable / "logs/httpgetfile.log");
            EXPECT_NE(log.find(c.reason), std::string::npos) << c.what << "\n" << log;
        }
    }
    // Both cases write the same path, so the whole ten digits show that the second download
    // replaced what the trickle had left there.
    EXPECT_EQ(readFileBytes(writable / "floor.dat"), "0123456789");
}

// Guards against a hostile server holding the update for ever (a trickle just
// above the stall limit), filling the disk (a body beyond the size the manifest
// gave) or having its error page saved as the package.
TEST_F(HttpGetFileTest, aFileOfKnownSizeFailsAtItsStatusItsSizeOrItsDeadline) {
    struct Case {
        const char* what;
        const char* remote;
        long long expected;
        const char* event;
        const char* reason;  // in the log; null for none
        size_t maxSaved;
    };
    // Each failing case is built so that one check alone can stop it. The 404 body "not found
    // here" is 14 bytes, just the size expected, so only the status can fail it. The trickle's 40
    // bytes are also the right size, so only time can. The redirect is not followed, although its
    // target has the expected size. The case of 1000 bytes meets a body of 3145745.
    const Case cases[] = {
        {"exactly the size", "pkg/big.dat", static_cast<long long>(big.size()), "receiveended",
         nullptr, big.size()},
        {"an error status", "pkg/gone.dat", 14, "error", "reason: status 404", 0},
        {"a redirect", "pkg/moved.dat", static_cast<long long>(big.size()), "error",
         "reason: status 302", 0},
        {"larger than expected", "pkg/big.dat", 1000, "error",
         "reason: more than the 1000 bytes the manifest gives", 1000},
        {"a trickle past its deadline", "pkg/trickle.dat", 40, "error", "reason: ", 40},
    };
    // Cut to 1 s so that the trickle, which needs about 20 s for its 40 bytes, runs out of time
    // early.
    job().setDeadlineBaseSeconds(1);
    for (const Case& c : cases) {
        listener->events.clear();
        listener->finished = false;
        job().setExpectedSize(c.expected);
        const std::string local = writable / "known.dat";
        ASSERT_TRUE(job().download(host.c_str(), 80, c.remote, local.c_str(), false)) << c.what;
        ASSERT_TRUE(runFramesUntil([&] { return listener->finished; })) << c.what;
        EXPECT_EQ(listener->events.back().name, c.event) << c.what;
        if (std::string(c.event) == "error") {
            EXPECT_EQ(listener->events.back().code, HttpGetFile::eReceiveFailed) << c.what;
        }
        const std::string log = readFileBytes(writable / "logs/httpgetfile.log");
        if (c.reason) {
            EXPECT_NE(log.find(c.reason), std::string::npos) << c.what << "\n" << log;
        }
        // An upper bound rather than an exact size, because a failed transfer may stop anywhere
        // below it. For the two status cases the bound is 0: nothing of the answer's body may be
        // written.
        EXPECT_LE(readFileBytes(local).size(), c.maxSaved) << c.what;
        EXPECT_EQ(readFileBytes(local).find("not found"), std::string::npos) << c.what;
    }
    // -1 takes the job back to having no expected size. The same 404 that failed above is then
    // saved and ends with receiveended, so the status check depends on a size being set.
    job().setExpectedSize(-1);
    listener->finished = false;
    ASSERT_TRUE(
        job().download(host.c_str(), 80, "pkg/gone.dat", (writable / "page.dat").c_str(), false));
    ASSERT_TRUE(runFramesUntil([&] { return listener->finished; }));
    EXPECT_EQ(listener->events.back().name, "receiveended") << "without a size, as before";
}

// A resumable job with a partial "01234" and a validator beside it, against
// answers the server gives to a resumed request.
TEST_F(HttpGetFileTest, aResumedDownloadAppendsStartsOverOrKeepsThePartialByTheAnswer) {
    // The rule is a piece of a JSON object without its braces, to be joined to the path below. The
    // file field is the whole content expected at the end, whether the job appended, replaced or
    // left the partial.
    struct Case {
        const char* name;
        const char* rule;  // for /pkg/r.dat
        long ageSeconds;   // of the partial
        bool validator;
        const char* event;
        const char* file;
    };
    // The partial holds 5 bytes, so a resumed request asks from byte 5. A 206 for 5-9 is appended
    // and gives "0123456789". A 206 for 0-4 would put the wrong bytes after "01234", so it is
    // refused and the partial stays as it was. A 200 carries the whole file and replaces the
    // partial. For a 416 the error text is not saved.
    const Case cases[] = {
        {"206 appends",
         R"("status": 206, "headers": {"Content-Range": "bytes 5-9/10"}, "body": "56789")", 0, true,
         "receiveended", "0123456789"},
        {"200 starts over", R"("status": 200, "headers": {"ETag": "\"v2\""}, "body": "abcdefghij")",
         0, true, "receiveended", "abcdefghij"},
        {"416 keeps the partial as whole", R"("status": 416, "body": "range not satisfiable")", 0,
         true, "receiveended", "01234"},
        {"206 of another range is refused",
         R"("status": 206, "headers": {"Content-Range": "bytes 0-4/10"}, "body": "xxxxx")", 0, true,
         "error", "01234"},
        // Not asked as a range, a 206 is just a body (no size is expected here).
        {"a partial older than a day starts over",
         R"("status": 206, "headers": {"Content-Range": "bytes 5-9/10"}, "body": "56789")",
         2 * 24 * 3600, true, "receiveended", "56789"},
        {"a partial without a validator starts over",
         R"("status": 206, "headers": {"Content-Range": "bytes 5-9/10"}, "body": "56789")", 0,
         false, "receiveended", "56789"},
    };
    for (const Case& c : cases) {
        // Gives, for instance, [{"path": "/pkg/r.dat", "status": 206, ...}], with the closing
        // brace added here.
        server->setRules(std::string(R"([{"path": "/pkg/r.dat", )") + c.rule + "}]");
        const std::string local = writable / "r.dat";
        writeFileBytes(local, "01234");
        const auto now = std::filesystem::file_time_type::clock::now();
        // Must follow the write, which sets the time to now. Two days puts the partial beyond the
        // one-day limit; an age of 0 keeps it fresh.
        std::filesystem::last_write_time(local, now - std::chrono::seconds(c.ageSeconds));
        // Removes a validator left by the case before. Without this, the case that has none could
        // find an old one and resume.
        PartialDownload::forget(local);
        if (c.validator) {
            // The quotes are part of an ETag's value. The 200 case answers with "v2", as a server
            // does when the file has changed since the partial was made.
            ASSERT_TRUE(PartialDownload::save(local, "\"v1\"")) << c.name;
        }
        listener->finished = false;
        listener->events.clear();
        job().setResumable(true);
        ASSERT_TRUE(job().download(host.c_str(), 80, "pkg/r.dat", local.c_str(), false));
        ASSERT_TRUE(runFramesUntil([&] { return listener->finished; })) << c.name;
        EXPECT_EQ(listener->events.back().name, c.event) << c.name;
        EXPECT_EQ(readFileBytes(local), c.file) << c.name;
    }
    // The 200 that started over left its own validator for a later resume;
    // the finished download took it away again.
    EXPECT_FALSE(std::filesystem::exists(PartialDownload::sideFileOf(writable / "r.dat")));
}

TEST_F(HttpGetFileTest, aCutTransferKeepsItsPartialAndValidatorOnlyWhenResumable) {
    // Replaces the fixture's rules with the same cut body plus an ETag, as there must be a
    // validator to keep.
    server->setRules(R"([{"path": "/pkg/cut.dat", "body": "0123456789abcdef", "truncate": 6,
                          "headers": {"ETag": "\"e1\""}}])");
    // The plain run goes first, so no side file from a resumable run can be there when its absence
    // is checked. It leaves "012345" without a validator, so the second run starts over and ends
    // with the same 6 bytes.
    for (bool resumable : {false, true}) {
        const std::string local = writable / "cut.dat";
        listener->finished = false;
        job().setResumable(resumable);
        ASSERT_TRUE(job().download(host.c_str(), 80, "pkg/cut.dat", local.c_str(), false));
        ASSERT_TRUE(runFramesUntil([&] { return listener->finished; }));
        EXPECT_EQ(listener->events.back().name, "error");
        EXPECT_EQ(readFileBytes(local), "012345") << "the partial stays either way";
        EXPECT_EQ(std::filesystem::exists(PartialDownload::sideFileOf(local)), resumable);
        if (resumable) {
            // 16 is the full length of the body, so a partial of 6 bytes can go on from offset 6
            // with the saved ETag as its condition. With 6 expected, nothing is left to fetch and
            // the offset is 0.
            EXPECT_EQ(PartialDownload::inspect(local, 16, std::time(nullptr)).ifRange, "\"e1\"");
            EXPECT_EQ(PartialDownload::inspect(local, 16, std::time(nullptr)).offset, 6);
            // One that holds the expected size already is not continued.
            EXPECT_EQ(PartialDownload::inspect(local, 6, std::time(nullptr)).offset, 0);
        }
    }
}

TEST_F(HttpGetFileTest, deliversOnlyTheNewestOfUpToTenMessagesAFrame) {
    // The test gave up its own reference in SetUp, so setting the same listener again must not let
    // it die in between: its events are read below.
    job().setSelector(listener, httpgetfile_selector(Listener::onEvent));
    for (int i = 1; i <= 25; ++i) {
        // On the heap because it is read in a later frame, after this scope has ended. The test
        // never deletes it; once sent, it is the helper's.
        auto* message = new HttpMessage();
        message->kind = HttpGetFile::WS_MSG_TO_UITHREAD_RECEIVING;
        message->received = i;
        message->total = 25;
        job().getHelper()->sendMessageToUIThread(message);
    }
    // 25 messages go out as 10, 10 and 5, and only the last of each batch is delivered: 10, 20 and
    // 25. The fourth frame finds the queue empty and must add no event.
    update_testing::runFrames(4);
    ASSERT_EQ(listener->events.size(), 3u);
    EXPECT_EQ(listener->events[0].received, 10);
    EXPECT_EQ(listener->events[1].received, 20);
    EXPECT_EQ(listener->events[2].received, 25);
}

TEST_F(HttpGetFileTest, everyKindIsDispatchedByNameAndUnknownKindsAreDropped) {
    const char* names[] = {"connecting",   "requestfile", "receivebegan", "receiving",
                           "receiveended", "error",       "close"};
    // 0 to 6 are the known kinds, and -1 and 7 lie just outside them on either side. The nine
    // calls must therefore give seven events.
    for (int kind = -1; kind <= 7; ++kind) {
        // Can live on the stack here, because the handler is called directly and is done with the
        // message when it returns; no queue or frame is involved.
        HttpMessage message;
        message.kind = kind;
        job().onUIThreadReceiveMessage(&message);
    }
    ASSERT_EQ(listener->events.size(), 7u);
    for (int kind = 0; kind < 7; ++kind) EXPECT_EQ(listener->events[kind].name, names[kind]);
}

TEST_F(HttpGetFileTest, theScriptHearsEachEventBeforeTheNativeListener) {
    std::vector<std::string>& log = ScriptRecorder::log();
    // Both sides now write to one list. Each event adds two entries, the script's at 2 * i and
    // "native" at 2 * i + 1, so the size check also catches a call missed on either side.
    listener->order = &log;
    const int first = scripts.newHandler("first");
    job().registerScriptHandler(first);
    const std::string local = writable / "big.dat";
    ASSERT_TRUE(job().download(host.c_str(), 80, "pkg/big.dat", local.c_str(), false));
    ASSERT_TRUE(runFramesUntil([&] { return listener->finished; }));
    ASSERT_EQ(log.size(), 2 * listener->events.size());
    for (size_t i = 0; i < listener->events.size(); ++i) {
        const Event& e = listener->events[i];
        EXPECT_EQ(log[2 * i], "first string:" + e.name + " number:" + std::to_string(e.code) +
                                  " number:" + std::to_string(e.total) +
                                  " number:" + std::to_string(e.received));
        EXPECT_EQ(log[2 * i + 1], "native");
    }
    // The job keeps one handler at a time. Registering the second must release the first, and
    // unregistering must release the second, or the script engine would hold on to functions
    // nobody calls.
    const int second = scripts.newHandler("second");
    job().registerScriptHandler(second);
    EXPECT_FALSE(scripts.isHeld(first)) << "a new handler lets the old one go";
    EXPECT_TRUE(scripts.isHeld(second));
    job().unregisterScriptHandler();
    EXPECT_FALSE(scripts.isHeld(second));
}

// Two live jobs, and either may go first: each job has its own queue.
TEST_F(HttpGetFileTest, twoLiveJobsBothWorkAndEitherCanBeDestroyedFirst) {
    auto second = std::make_unique<HttpGetFile>();
    auto* other = new Listener();
    second->setSelector(other, httpgetfile_selector(Listener::onEvent));
    other->release();
    ASSERT_TRUE(
        job().download(host.c_str(), 80, "pkg/big.dat", (writable / "a.dat").c_str(), false));
    ASSERT_TRUE(
        second->download(host.c_str(), 80, "pkg/big.dat", (writable / "b.dat").c_str(), false));
    // Waits for both, as the two transfers may end in either order.
    ASSERT_TRUE(runFramesUntil([&] { return listener->finished && other->finished; }));
    EXPECT_EQ(listener->events.back().name, "receiveended");
    EXPECT_EQ(other->events.back().name, "receiveended");
    EXPECT_EQ(readFileBytes(writable / "a.dat"), big);
    EXPECT_EQ(readFileBytes(writable / "b.dat"), big);

    // A job destroyed mid-transfer leaves the other one working.
    listener->finished = false;
    // The last use of other before its job goes. After second.reset() the pointer may be dangling,
    // so the wait below looks at listener alone.
    other->finished = false;
    // slow.dat takes about 2.5 s, so this transfer is still under way when its job is destroyed a
    // few lines below. Its worker may run on past that point, and TearDown waits for it before the
    // folders go.
    ASSERT_TRUE(
        second->download(host.c_str(), 80, "pkg/slow.dat", (writable / "slow.dat").c_str(), false));
    ASSERT_TRUE(
        job().download(host.c_str(), 80, "pkg/big.dat", (writable / "c.dat").c_str(), false));
    second.reset();
    ASSERT_TRUE(runFramesUntil([&] { return listener->finished; }));
    EXPECT_EQ(listener->events.back().name, "receiveended");
    EXPECT_EQ(readFileBytes(writable / "c.dat"), big);
}

}  // namespace
