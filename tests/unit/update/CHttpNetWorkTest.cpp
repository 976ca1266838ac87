// HTTP requests with tags against a real HTTP server process on 127.0.0.1, and
// the game's script engine hearing the script requests' answers.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Frames.h"
#include "TestHttpServer.h"
#include "ScriptRecorder.h"
#include "engine/network/HttpClient.h"
#include "update/CHttpNetWork.h"

using testing_support::TestHttpServer;
using update_testing::runFramesUntil;
using update_testing::ScriptRecorder;

namespace {

// One answer as a listener heard it, with the body copied into a string so that it can be compared
// after the callback has returned.
struct Response {
    bool success;
    int status;
    std::string body;
    int tag;
};

class Receiver : public engine::Ref {
public:
    void onResponse(bool success, int status, const char*, const char* body, int tag) {
        // A null body is recorded as "<null>", so it can't pass for the empty body that the tests
        // expect of failed requests. Building a std::string from a null pointer would be undefined
        // as well.
        responses.push_back({success, status, body ? body : "<null>", tag});
    }
    std::vector<Response> responses;
};

class CHttpNetWorkTest : public testing::Test {
protected:
    void SetUp() override {
        TestHttpServer::Options options;
        // The bytes of /zero are 'a', 'b', 0, 'c'. The listener gets its body as a plain C string,
        // so only "ab" can come through, which the status test expects.
        options.rules = R"([
            {"path": "/ok", "body": "hello"},
            {"path": "/other", "body": "world"},
            {"path": "/empty", "body": ""},
            {"path": "/zero", "body_hex": "61620063"},
            {"path": "/missing", "status": 404, "body": "not here"},
            {"path": "/created", "status": 201, "body": "made"},
            {"path": "/broken", "status": 500},
            {"path": "/echo", "echo": true}
        ])";
        server = std::make_unique<TestHttpServer>(options);
        ASSERT_TRUE(server->isRunning()) << server->error();
        receiver = new Receiver();
    }
    // Gives up the one reference that new gave the test. Receiver is counted, so it must not be
    // deleted directly.
    void TearDown() override { receiver->release(); }

    // Sends one request and runs frames until its answer is in. Earlier answers are cleared first,
    // because the wait ends on any entry in the list. When no answer comes, the expectation fails
    // and a zeroed Response is returned, so callers can go on comparing without indexing an empty
    // list.
    Response getOne(const std::string& path, int tag) {
        receiver->responses.clear();
        EXPECT_TRUE(CHttpNetWork::shareHttpNetWork()->Get(
            server->url(path).c_str(), tag, receiver, httpresponse_selector(Receiver::onResponse)));
        EXPECT_TRUE(runFramesUntil([&] { return !receiver->responses.empty(); }));
        return receiver->responses.empty() ? Response{} : receiver->responses[0];
    }

    ScriptRecorder scripts;
    std::unique_ptr<TestHttpServer> server;
    Receiver* receiver = nullptr;
};

TEST_F(CHttpNetWorkTest, onlyStatus200SucceedsAndOnlySuccessCarriesTheBody) {
    struct Case {
        const char* path;
        bool success;
        int status;
        const char* body;
    };
    const Case cases[] = {{"/ok", true, 200, "hello"},  {"/empty", true, 200, ""},
                          {"/missing", false, 404, ""}, {"/created", false, 201, ""},
                          {"/broken", false, 500, ""},  {"/zero", true, 200, "ab"}};
    // The tag rises from 101 to 106 over the six cases, so an answer carrying the tag of an
    // earlier request would be noticed.
    int tag = 100;
    for (const Case& c : cases) {
        const Response r = getOne(c.path, ++tag);
        EXPECT_EQ(r.success, c.success) << c.path;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        EXPECT_EQ(r.tag, tag) << c.path;
    }
}

TEST_F(CHttpNetWorkTest, tagsTellConcurrentRequestsApart) {
    auto* network = CHttpNetWork::shareHttpNetWork();
    const auto selector = httpresponse_selector(Receiver::onResponse);
    ASSERT_TRUE(network->Get(server->url("/ok").c_str(), 1, receiver, selector));
    ASSERT_TRUE(network->Get(server->url("/other").c_str(), 2, receiver, selector));
    ASSERT_TRUE(network->Send(server->url("/echo").c_str(), "posted", 3, receiver, selector));
    ASSERT_TRUE(runFramesUntil([&] { return receiver->responses.size() == 3; }));
    // The answers may come in any order, so bodies are filed by tag. Slot 0 stays unused to let
    // tags 1 to 3 index directly, and at() throws on a tag outside 0 to 3 instead of writing past
    // the end.
    std::vector<std::string> byTag(4);
    for (const Response& r : receiver->responses) byTag.at(r.tag) = r.body;
    EXPECT_EQ(byTag[1], "hello");
    EXPECT_EQ(byTag[2], "world");
    EXPECT_EQ(byTag[3], "posted");
}

TEST_F(CHttpNetWorkTest, scriptRequestsReachTheScriptHandler) {
    auto* network = CHttpNetWork::shareHttpNetWork();
    // This overload takes a script handler's number in place of an object and a selector.
    ASSERT_TRUE(network->Get(server->url("/ok").c_str(), 5, scripts.newHandler("first")));
    ASSERT_TRUE(
        network->Send(server->url("/echo").c_str(), "body text", 6, scripts.newHandler("second")));
    std::vector<std::string>& log = ScriptRecorder::log();
    ASSERT_TRUE(runFramesUntil([&] { return log.size() == 2; }));
    // Either answer may be logged first; sorting puts the "first" line ahead of the "second". The
    // checks below use rfind from position 0 as a prefix test, which leaves the error text at the
    // end of each line uncompared.
    std::sort(log.begin(), log.end());
    // Success, tag, body, status, then the error text.
    EXPECT_EQ(log[0].rfind("first boolean:true number:5 string:hello number:200 ", 0), 0u)
        << log[0];
    EXPECT_EQ(log[1].rfind("second boolean:true number:6 string:body text number:200 ", 0), 0u)
        << log[1];
    // Script answers go to the handlers alone, not to the native listener of the other tests.
    EXPECT_TRUE(receiver->responses.empty());
}

// A listener whose owner lets go of it while its request is on the way (an update
// screen closed during the version check) still hears its answer, then goes.
class Abandoned : public engine::Ref {
public:
    explicit Abandoned(std::vector<std::string>& events) : events_(events) {}
    ~Abandoned() override { events_.push_back("destroyed"); }
    void onResponse(bool, int status, const char*, const char*, int) {
        events_.push_back("answered " + std::to_string(status));
    }

private:
    // Borrowed from the test. The list must outlive the listener, whose destructor still writes to
    // it.
    std::vector<std::string>& events_;
};

TEST_F(CHttpNetWorkTest, aListenerLetGoOfBeforeItsAnswerLivesUntilItIsAnswered) {
    std::vector<std::string> events;
    auto* listener = new Abandoned(events);
    ASSERT_TRUE(CHttpNetWork::shareHttpNetWork()->Get(
        server->url("/ok").c_str(), 1, listener, httpresponse_selector(Abandoned::onResponse)));
    // The test's own reference goes here, before any frame has run, so the request holds the last
    // one.
    listener->release();
    EXPECT_TRUE(events.empty()) << "the request keeps it";
    // The wait can end at the first event, so the comparison below also demands that the listener
    // has been let go by the time the wait returns, and in this order.
    ASSERT_TRUE(runFramesUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"answered 200", "destroyed"}));

    // The counterpart: null data makes Send refuse, so the test's release is the last one and
    // destroys the listener at once, with no frame run and no answer given.
    events.clear();
    listener = new Abandoned(events);
    EXPECT_FALSE(
        CHttpNetWork::shareHttpNetWork()->Send(server->url("/echo").c_str(), nullptr, 2, listener,
                                               httpresponse_selector(Abandoned::onResponse)));
    listener->release();
    EXPECT_EQ(events, (std::vector<std::string>{"destroyed"})) << "a refused request keeps nothing";
}

TEST_F(CHttpNetWorkTest, refusesNullUrlOrDataAndSendsNothing) {
    auto* network = CHttpNetWork::shareHttpNetWork();
    const auto selector = httpresponse_selector(Receiver::onResponse);
    // The client is shared by the whole process, so the count is compared with its value before
    // the calls and not with zero.
    const size_t before = engine::HttpClient::getInstance()->getPendingCount();
    EXPECT_FALSE(network->Get(nullptr, 1, receiver, selector));
    EXPECT_FALSE(network->Get(nullptr, 1, 9));
    EXPECT_FALSE(network->Send(nullptr, "data", 1, receiver, selector));
    EXPECT_FALSE(network->Send(server->url("/echo").c_str(), nullptr, 1, receiver, selector));
    EXPECT_FALSE(network->Send(server->url("/echo").c_str(), nullptr, 1, 9));
    // A request that was queued but had not yet reached the server would show here and not in the
    // server's log.
    EXPECT_EQ(engine::HttpClient::getInstance()->getPendingCount(), before);
    EXPECT_TRUE(server->requestLog().empty());
}

}  // namespace
