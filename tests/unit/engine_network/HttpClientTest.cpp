// The HTTP client against a real server process on 127.0.0.1 (tests/support).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "TestHttpServer.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"

using engine::Director;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using testing_support::TempDir;
using testing_support::TestHttpServer;

namespace {

// The explicit length of 10 keeps the zero byte and the text after it; without it the string would
// end after "head". With the 256 byte values appended the file has 266 bytes.
const std::string kBytes = std::string("head\0tail\n", 10) + [] {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    return all;
}();

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The unsigned type matters: a byte from 0x80 up could be negative as a plain char and index
    // outside the digits. "a=1" becomes "613d31".
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

const std::string kThrottled(1000, 'x');

// The server's behaviour for each path, as JSON. The raw string is interrupted once to insert the
// hex form of kThrottled, whose 1000 bytes at 8000 a second take about an eighth of a second. The
// two held paths wait for different gates, so the tests that open them do not disturb each other
// on the shared server. No test opens the gate "never".
std::string rules() {
    return R"([
        {"path": "/status/404", "status": 404, "body": "no such page"},
        {"path": "/status/500", "status": 500},
        {"path": "/status/201", "status": 201, "body": "created"},
        {"path": "/status/204", "status": 204, "body": ""},
        {"path": "/moved", "redirect": "/bytes.bin"},
        {"path": "/moved-twice", "redirect": "/moved", "status": 301},
        {"path": "/loop", "redirect": "/loop"},
        {"path": "/to-file", "redirect": "file:///etc/passwd"},
        {"path": "/trickle", "body": "0123456789", "throttle": 2},
        {"path": "/stall", "body": "0123456789", "stall": -1, "stall_after": 4},
        {"path": "/silent", "delay": -1},
        {"path": "/short", "body": "0123456789", "truncate": 6},
        {"path": "/dropped", "drop": true},
        {"path": "/throttled", "body_hex": ")" +
           hex(kThrottled) + R"(", "throttle": 8000},
        {"path": "/held-a", "wait_for": "gate-a", "body": "held back"},
        {"path": "/held-b", "wait_for": "gate-b", "body": "held back"},
        {"path": "/held-forever", "wait_for": "never", "body": "never sent"}
    ])";
}

// What a callback saw, copied out of the response so that a test can examine it after the callback
// has returned. The request pointers serve for comparison and are not followed later, when the
// request may be gone. A code of -1 means that none was recorded, unlike 0, which the client
// reports when no status arrived.
struct Delivery {
    void* userData = nullptr;
    std::string tag;
    HttpRequest* request = nullptr;
    HttpRequest* responseRequest = nullptr;
    bool succeed = false;
    int code = -1;
    std::string error;
    std::string body;
    std::thread::id thread;
    bool insideFrame = false;
};

// Counts its own destruction, to see what the client retains and releases.
class Target : public engine::Ref {
public:
    explicit Target(bool* destroyed) : destroyed_(destroyed) {}
    ~Target() override { *destroyed_ = true; }

private:
    // Not owned. The flag must outlive this object, whose destructor writes to it.
    bool* destroyed_;
};

// Fixture with one server and one directory for the whole suite, and a list of deliveries for each
// test. A test sends requests, runs director frames until enough responses have come, and looks
// its own up by user data. Since the client is a singleton that also lasts from test to test, its
// settings are restored before each one.
class HttpClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new TempDir();
        // The files are written before the server starts, so they are there from the first request
        // on.
        testing_support::writeFileBytes(*root_ / "bytes.bin", kBytes);
        testing_support::writeFileBytes(*root_ / "empty.bin", "");
        TestHttpServer::Options options;
        options.root = root_->path();
        options.rules = rules();
        server_ = new TestHttpServer(options);
        Director::getInstance()->startAnimation();
    }
    static void TearDownTestSuite() {
        // The client goes first, which ends its transfers while the server still exists. The
        // directory goes last because the server serves files from it.
        HttpClient::destroyInstance();
        delete server_;
        delete root_;
    }

    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so a missing server is
        // reported once with its reason.
        ASSERT_TRUE(server_->isRunning()) << server_->error();
        mainThread_ = std::this_thread::get_id();
        // Tests shorten these time-outs and raise the floor rate, and the values would otherwise
        // carry over to the next test.
        HttpClient::getInstance()->setTimeoutForConnect(5);
        HttpClient::getInstance()->setTimeoutForRead(10);
        HttpClient::getInstance()->setFloorRate(engine::CurlOptions::kDefaultFloorBytesPerSecond,
                                                engine::CurlOptions::kDefaultFloorWindowSeconds);
    }

    void TearDown() override {
        // A test that pauses the director may stop at a failed assertion before it resumes, so
        // this is done here in any case.
        Director::getInstance()->resume();
        // Every callback, in every test, came on the main thread inside a frame.
        for (const Delivery& delivery : deliveries_) {
            EXPECT_EQ(delivery.thread, mainThread_) << delivery.tag;
            EXPECT_TRUE(delivery.insideFrame) << delivery.tag;
            EXPECT_EQ(delivery.responseRequest, delivery.request) << delivery.tag;
        }
    }

    // Sends a request whose callback records its response in deliveries_.
    HttpRequest* send(const std::string& url, void* userData, const std::string& tag,
                      HttpRequest::Type type = HttpRequest::Type::GET,
                      const std::string& body = std::string(), engine::Ref* target = nullptr) {
        // The client holds its own reference from send() on, so the one from `new` is released
        // below. The returned pointer is borrowed and can dangle once the response has been
        // delivered.
        auto* request = new HttpRequest();
        request->setRequestType(type);
        request->setUrl(url);
        request->setTag(tag);
        request->setUserData(userData);
        // The data is passed with its size, so zero bytes in the body are kept.
        if (type == HttpRequest::Type::POST) request->setRequestData(body.data(), body.size());
        // The captured request is a plain pointer, compared with the response's own request and
        // not used otherwise. Capturing it adds no reference, so the callback does not keep its
        // request alive.
        request->setResponseCallback(
            target, [this, request](HttpClient* client, HttpResponse* response) {
                EXPECT_EQ(client, HttpClient::getInstance());
                Delivery delivery;
                HttpRequest* from = response->getHttpRequest();
                delivery.request = request;
                delivery.responseRequest = from;
                delivery.userData = from->getUserData();
                delivery.tag = from->getTag();
                delivery.succeed = response->isSucceed();
                delivery.code = response->getResponseCode();
                delivery.error = response->getErrorBuffer();
                const std::vector<char>* data = response->getResponseData();
                // Copied by range, since the data is not a terminated string and may contain zero
                // bytes.
                delivery.body.assign(data->begin(), data->end());
                delivery.thread = std::this_thread::get_id();
                delivery.insideFrame = insideFrame_;
                deliveries_.push_back(delivery);
            });
        HttpClient::getInstance()->send(request);
        request->release();
        return request;
    }

    // Runs frames until done() holds, for a bounded number of frames.
    bool runFramesUntil(const std::function<bool()>& done, int maxFrames = 4000) {
        // The condition is tested before each frame, so no frame runs if it holds already. With 5
        // ms of sleep a frame, the default limit allows at least 20 s, longer than the 10 s read
        // time-out.
        for (int frame = 0; frame < maxFrames && !done(); ++frame) {
            // Set just around mainLoop, so a callback at any other moment, such as from send()
            // itself, is recorded as outside a frame.
            insideFrame_ = true;
            Director::getInstance()->mainLoop();
            insideFrame_ = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    bool runFramesUntilDelivered(std::size_t count) {
        // Compares with "at least", because a single frame may deliver several responses.
        return runFramesUntil([&] { return deliveries_.size() >= count; });
    }

    // Tests pass the address of a local variable as user data, which gives each request a unique
    // key. The result points into deliveries_ and may become invalid when another delivery is
    // added, so it is fetched after the waiting is over.
    const Delivery* deliveryFor(void* userData) const {
        for (const Delivery& delivery : deliveries_) {
            if (delivery.userData == userData) return &delivery;
        }
        return nullptr;
    }

    static TempDir* root_;
    static TestHttpServer* server_;
    std::thread::id mainThread_;
    bool insideFrame_ = false;
    std::vector<Delivery> deliveries_;
};

TempDir* HttpClientTest::root_ = nullptr;
TestHttpServer* HttpClientTest::server_ = nullptr;

// The body is a std::string because kBytes contains a zero byte, at which a comparison with a C
// string would stop.
struct SuccessCase {
    const char* path;
    std::string body;
};

TEST_F(HttpClientTest, CompletedTransfersWithStatus200SucceedWithTheExactBytes) {
    std::vector<SuccessCase> cases = {
        {"/bytes.bin", kBytes},        // a zero byte and every byte value
        {"/empty.bin", ""},            // no bytes at all is still a success
        {"/moved", kBytes},            // 302 followed
        {"/moved-twice", kBytes},      // 301 then 302 followed
        {"/throttled", kThrottled},    // a slow body is read to its end
        {"/bytes.bin?t=123", kBytes},  // the query reaches the server and is ignored there
    };
    // Each case's own address is the key, so the vector must not change between sending and
    // lookup. All requests are under way together and may finish in any order.
    for (SuccessCase& success : cases) send(server_->url(success.path), &success, success.path);
    ASSERT_TRUE(runFramesUntilDelivered(cases.size()));
    for (SuccessCase& expected : cases) {
        const Delivery* delivery = deliveryFor(&expected);
        ASSERT_NE(delivery, nullptr) << expected.path;
        EXPECT_TRUE(delivery->succeed) << expected.path;
        EXPECT_EQ(delivery->code, 200) << expected.path;
        EXPECT_EQ(delivery->error, "") << expected.path;
        EXPECT_EQ(delivery->body, expected.body) << expected.path;
        EXPECT_EQ(delivery->tag, expected.path);
    }
}

// A code and an error can occur together: "/short" brings status 200 and then breaks off. A
// finished transfer with another status, such as 404, has an empty error.
struct FailureCase {
    const char* path;
    int code;
    // A transfer that did not complete carries libcurl's reason.
    bool hasError;
    const char* body;  // null: not checked
};

TEST_F(HttpClientTest, AnyOtherOutcomeFailsWithItsStatus) {
    std::vector<FailureCase> cases = {
        {"/status/404", 404, false, "no such page"},  // the error page is kept
        {"/status/500", 500, false, "status 500\n"},
        {"/status/201", 201, false, "created"},  // a 2xx other than 200 is no success
        {"/status/204", 204, false, ""},
        {"/missing.txt", 404, false, nullptr},
        {"/short", 200, true, nullptr},  // Content-Length promised more than was sent
        {"/dropped", 0, true, nullptr},  // closed without an answer
        {"/loop", 302, true, nullptr},   // redirects are followed boundedly
    };
    for (FailureCase& failure : cases) send(server_->url(failure.path), &failure, failure.path);
    ASSERT_TRUE(runFramesUntilDelivered(cases.size()));
    for (FailureCase& expected : cases) {
        const Delivery* delivery = deliveryFor(&expected);
        ASSERT_NE(delivery, nullptr) << expected.path;
        EXPECT_FALSE(delivery->succeed) << expected.path;
        EXPECT_EQ(delivery->code, expected.code) << expected.path;
        // Compares presence only, as the wording is libcurl's and may differ between its versions.
        EXPECT_EQ(!delivery->error.empty(), expected.hasError)
            << expected.path << ": " << delivery->error;
        if (expected.body) {
            EXPECT_EQ(delivery->body, expected.body) << expected.path;
        }
    }
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithoutStatus) {
    // A port that was free a moment ago and has no listener now.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    // The address is zeroed, so its port is 0 and bind lets the system pick a free one, which
    // getsockname then reads back. The socket is never put into listening state.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    int port = ntohs(address.sin_port);

    send("http://127.0.0.1:" + std::to_string(port) + "/x", nullptr, "refused");
    ASSERT_TRUE(runFramesUntilDelivered(1));
    EXPECT_FALSE(deliveries_[0].succeed);
    // No answer arrived, so there is no status to report and the reason is in the error text.
    EXPECT_EQ(deliveries_[0].code, 0);
    EXPECT_NE(deliveries_[0].error, "");
}

TEST_F(HttpClientTest, StalledTransfersEndAtTheReadTimeOutAsFailures) {
    // Must precede the sends, because a request takes the time-outs in force when it is sent.
    HttpClient::getInstance()->setTimeoutForRead(1);
    int stall = 0, silent = 0;
    send(server_->url("/stall"), &stall, "stall");     // headers and 4 bytes, then nothing
    send(server_->url("/silent"), &silent, "silent");  // not even headers
    ASSERT_TRUE(runFramesUntilDelivered(2));
    const Delivery* stalled = deliveryFor(&stall);
    ASSERT_NE(stalled, nullptr);
    EXPECT_FALSE(stalled->succeed);
    // The status came with the headers before the stall, so it is reported although the transfer
    // failed. The silent path below gets no headers and reports 0.
    EXPECT_EQ(stalled->code, 200);
    EXPECT_NE(stalled->error, "");
    const Delivery* unanswered = deliveryFor(&silent);
    ASSERT_NE(unanswered, nullptr);
    EXPECT_FALSE(unanswered->succeed);
    EXPECT_EQ(unanswered->code, 0);
    EXPECT_NE(unanswered->error, "");
}

// A server that keeps a request alive at a few bytes a second fails within the
// floor's window (cut to 1 s here), well before the read time-out.
TEST_F(HttpClientTest, TransfersSlowerThanTheFloorRateFail) {
    // At 2 bytes a second the 10 bytes would take about 5 s, within the 10 s read time-out, so the
    // slow transfer would succeed without the floor. The other file has just 266 bytes but is
    // finished before the one-second window is over.
    HttpClient::getInstance()->setFloorRate(1024, 1);
    int trickle = 0, fast = 0;
    send(server_->url("/trickle"), &trickle, "10 bytes at 2 B/s");
    send(server_->url("/bytes.bin"), &fast, "at loopback speed");
    ASSERT_TRUE(runFramesUntilDelivered(2));
    const Delivery* slow = deliveryFor(&trickle);
    ASSERT_NE(slow, nullptr);
    EXPECT_FALSE(slow->succeed);
    // Tells the floor rate apart from the read time-out, which would also produce a failure with
    // an error text.
    EXPECT_NE(slow->error.find("too slow"), std::string::npos) << slow->error;
    const Delivery* quick = deliveryFor(&fast);
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->succeed) << quick->error;
}

// Guards against a URL or a server's redirect making the client read the device's
// own files: only HTTP and HTTPS are spoken.
TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
    int direct = 0, redirected = 0;
    send("file:///etc/passwd", &direct, "a file URL");
    send(server_->url("/to-file"), &redirected, "a redirect to a file URL");
    ASSERT_TRUE(runFramesUntilDelivered(2));
    for (const Delivery& delivery : deliveries_) {
        EXPECT_FALSE(delivery.succeed) << delivery.tag;
        EXPECT_NE(delivery.error, "") << delivery.tag;
        // Even a failed response may carry a body, so the test also looks for text that the local
        // file would contain.
        EXPECT_EQ(delivery.body.find("root:"), std::string::npos) << delivery.tag;
    }
}

TEST_F(HttpClientTest, TimeOutsApplyToRequestsSentAfterwards) {
    HttpClient::getInstance()->setTimeoutForRead(1);
    EXPECT_EQ(HttpClient::getInstance()->getTimeoutForRead(), 1);
    int early = 0, late = 0;
    // Both requests wait at the same gate, so nothing but their time-outs can set them apart.
    send(server_->url("/held-a"), &early, "sent with 1 s");
    HttpClient::getInstance()->setTimeoutForRead(30);
    send(server_->url("/held-a"), &late, "sent with 30 s");
    ASSERT_TRUE(runFramesUntilDelivered(1));
    EXPECT_EQ(deliveries_[0].userData, &early);
    EXPECT_FALSE(deliveries_[0].succeed);
    // Opened after the first request has timed out. The second is then still waiting, which shows
    // that it took the 30 s, while the later setting did not extend the first.
    server_->openGate("gate-a");
    ASSERT_TRUE(runFramesUntilDelivered(2));
    EXPECT_EQ(deliveries_[1].userData, &late);
    EXPECT_TRUE(deliveries_[1].succeed);
    EXPECT_EQ(deliveries_[1].body, "held back");
}

TEST_F(HttpClientTest, PostSendsTheBodyBytesExactly) {
    // The length is 9 + 1 + 10 = 20; without it the string would end at the zero byte.
    const std::string body("key=value\0after zero", 20);
    int withBody = 0, withoutBody = 0;
    send(server_->url("/__qev/echo"), &withBody, "post", HttpRequest::Type::POST, body);
    // A POST without data is still a valid request, and the echo answers it with an empty body.
    send(server_->url("/__qev/echo"), &withoutBody, "empty post", HttpRequest::Type::POST, "");
    ASSERT_TRUE(runFramesUntilDelivered(2));
    ASSERT_NE(deliveryFor(&withBody), nullptr);
    EXPECT_TRUE(deliveryFor(&withBody)->succeed);
    EXPECT_EQ(deliveryFor(&withBody)->body, body);
    ASSERT_NE(deliveryFor(&withoutBody), nullptr);
    EXPECT_TRUE(deliveryFor(&withoutBody)->succeed);
    EXPECT_EQ(deliveryFor(&withoutBody)->body, "");
}

TEST_F(HttpClientTest, PostAndGetReachTheServerWithTheirMethods) {
    // The log covers the whole suite, so this test's entries start at the present size.
    std::size_t before = server_->requestLog().size();
    send(server_->url("/empty.bin"), nullptr, "get");
    // Waiting for the first response before sending the second request fixes their order in the
    // log.
    ASSERT_TRUE(runFramesUntilDelivered(1));
    send(server_->url("/empty.bin"), nullptr, "post", HttpRequest::Type::POST, "a=1");
    ASSERT_TRUE(runFramesUntilDelivered(2));
    std::vector<std::string> log = server_->requestLog();
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_NE(log[before].find("\"method\": \"GET\""), std::string::npos) << log[before];
    EXPECT_NE(log[before + 1].find("\"method\": \"POST\""), std::string::npos) << log[before + 1];
    // The log holds bodies in hex, so "a=1" is looked for as "613d31".
    EXPECT_NE(log[before + 1].find("\"body_hex\": \"" + hex("a=1") + "\""), std::string::npos)
        << log[before + 1];
}

TEST_F(HttpClientTest, RequestsInFlightAreToldApartAndASlowOneHoldsUpNoOther) {
    int held = 0, first = 0, second = 0, third = 0;
    // Sent first, so a client that handled one request at a time would deliver none of the others
    // before the gate opens.
    send(server_->url("/held-b"), &held, "held");
    send(server_->url("/bytes.bin"), &first, "first");
    send(server_->url("/status/404"), &second, "second");
    send(server_->url("/__qev/echo"), &third, "third", HttpRequest::Type::POST, "third body");
    ASSERT_TRUE(runFramesUntilDelivered(3));
    EXPECT_EQ(deliveryFor(&held), nullptr);
    // The delivered requests are no longer counted, which leaves the held one.
    EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 1u);

    server_->openGate("gate-b");
    ASSERT_TRUE(runFramesUntilDelivered(4));
    EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0u);
    struct Expected {
        int* userData;
        const char* tag;
        int code;
        std::string body;
    };
    // The first three may arrive in any order, so each is looked up by its user data. Tag, code
    // and body together show that no response was mixed up with another's.
    for (const Expected& expected : std::vector<Expected>{{&held, "held", 200, "held back"},
                                                          {&first, "first", 200, kBytes},
                                                          {&second, "second", 404, "no such page"},
                                                          {&third, "third", 200, "third body"}}) {
        const Delivery* delivery = deliveryFor(expected.userData);
        ASSERT_NE(delivery, nullptr) << expected.tag;
        EXPECT_EQ(delivery->tag, expected.tag);
        EXPECT_EQ(delivery->code, expected.code) << expected.tag;
        EXPECT_EQ(delivery->body, expected.body) << expected.tag;
    }
    // The held response can come only after the gate has opened, when the other three were already
    // in.
    EXPECT_EQ(deliveries_.back().userData, &held);
}

TEST_F(HttpClientTest, ResponsesWaitForAFrame) {
    std::size_t before = server_->requestLog().size();
    send(server_->url("/empty.bin"), nullptr, "waits");
    // The server has answered; the client still must not call back outside a frame.
    for (int attempt = 0; attempt < 500 && server_->requestLog().size() == before; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The log shows that the server has seen the request; this pause gives the client time to
    // receive the answer. No frame has run yet, so the list must still be empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(deliveries_.empty());
    ASSERT_TRUE(runFramesUntilDelivered(1));
    EXPECT_TRUE(deliveries_[0].succeed);
}

TEST_F(HttpClientTest, ResponsesWaitWhileTheDirectorIsPaused) {
    Director::getInstance()->pause();
    send(server_->url("/empty.bin"), nullptr, "paused");
    std::size_t before = server_->requestLog().size();
    runFramesUntil([&] { return server_->requestLog().size() > before; }, 500);
    // The condition never holds, so this runs exactly 20 more frames. They give a wrongly
    // delivered response the chance to show up while the director is paused.
    runFramesUntil([] { return false; }, 20);
    EXPECT_TRUE(deliveries_.empty());
    Director::getInstance()->resume();
    // The response was kept during the pause, not dropped, and arrives after the resume without a
    // new request.
    ASSERT_TRUE(runFramesUntilDelivered(1));
}

TEST_F(HttpClientTest, KeepsRequestAndTargetUntilTheCallbackThenReleasesBoth) {
    // SetUp has already created the client, so it is part of this count and does not disturb the
    // comparison at the end.
    long before = engine::Ref::liveObjectCount();
    bool targetDestroyed = false;
    auto* target = new Target(&targetDestroyed);
    send(server_->url("/bytes.bin"), target, "retained", HttpRequest::Type::GET, "", target);
    // Gives up the test's own reference. From here on the target lives only through what the
    // client retains for the pending callback.
    target->release();
    EXPECT_FALSE(targetDestroyed);
    ASSERT_TRUE(runFramesUntilDelivered(1));
    runFramesUntil([] { return false; }, 1);  // drains the frame's pool
    EXPECT_TRUE(targetDestroyed);
    // The count also covers the request and the response, so one that was not released would show
    // here.
    EXPECT_EQ(engine::Ref::liveObjectCount(), before);
}

TEST_F(HttpClientTest, CallbackMaySendTheNextRequest) {
    auto* request = new HttpRequest();
    request->setUrl(server_->url("/empty.bin"));
    int chained = 0;
    // Sent without the fixture's helper, so the first response leaves no entry in deliveries_ and
    // the only one is the chained request's. The callback uses locals by reference, which is valid
    // because the test waits for that delivery before it returns.
    request->setResponseCallback(nullptr, [&](HttpClient* client, HttpResponse* response) {
        send(server_->url("/bytes.bin"), &chained, "chained");
    });
    HttpClient::getInstance()->send(request);
    request->release();
    ASSERT_TRUE(runFramesUntilDelivered(1));
    EXPECT_EQ(deliveries_[0].userData, &chained);
    EXPECT_EQ(deliveries_[0].body, kBytes);
}

TEST_F(HttpClientTest, DestroyingTheClientDropsPendingRequestsWithoutCallbacks) {
    long before = engine::Ref::liveObjectCount();
    bool targetDestroyed = false;
    auto* target = new Target(&targetDestroyed);
    send(server_->url("/held-forever"), nullptr, "dropped", HttpRequest::Type::GET, "", target);
    target->release();
    std::size_t served = server_->requestLog().size();
    // Wait until the transfer is in flight, so the worker stops in the middle of one.
    for (int attempt = 0; attempt < 500 && server_->requestLog().size() == served; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The server never answers this path, so the client has to break off the transfer instead of
    // waiting for its end. The target must be released by the time the call returns, without a
    // frame having run.
    HttpClient::destroyInstance();
    EXPECT_TRUE(targetDestroyed);
    EXPECT_EQ(engine::Ref::liveObjectCount(), before - 1);  // the client itself is gone
    // A response still queued for the director would be delivered in one of these frames.
    runFramesUntil([] { return false; }, 5);
    EXPECT_TRUE(deliveries_.empty());

    // A new client works as the first did.
    HttpClient::getInstance()->setTimeoutForRead(10);
    // getInstance has made a new client above, and a full round trip shows that the old one's
    // shutdown left nothing behind that stops it from working.
    send(server_->url("/bytes.bin"), nullptr, "after");
    ASSERT_TRUE(runFramesUntilDelivered(1));
    EXPECT_TRUE(deliveries_[0].succeed);
}

}  // namespace
