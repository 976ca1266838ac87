// HTTP GET and POST over libcurl, off the main thread.
//
// One worker thread drives every transfer at once through a libcurl multi
// handle, so a slow server does not hold up other requests. Finished responses
// wait in a locked queue until the next frame: a per-frame callback on the
// director's scheduler delivers them on the main thread, in the order the
// transfers finished. Redirects are followed (the rules of CurlOptions.h); only
// a completed transfer with final status 200 succeeds.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/network/CurlOptions.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

namespace engine {

class HttpClient : public Ref {
public:
    // Made on first use (main thread); lives until destroyInstance() or the end of
    // the process.
    static HttpClient* getInstance();
    // Stops the worker; pending requests are dropped without a callback.
    static void destroyInstance();

    // Main thread. Retains the request until its callback has run. A request sent
    // twice is two transfers.
    void send(HttpRequest* request);

    // Seconds, 30 and 60 until set; they apply to requests sent afterwards. The
    // connect time-out bounds reaching the server; the read time-out bounds the
    // whole transfer, redirects included, so a stalled server ends as a failure.
    // 0 leaves libcurl's own limit: 300 s to connect, none for the transfer.
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect() const { return connectTimeout_; }
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead() const { return readTimeout_; }
    // Slower than bytesPerSecond on average over windowSeconds, a transfer fails
    // (1024 over 60 until set; 0 for either: no floor). For requests sent afterwards.
    void setFloorRate(int bytesPerSecond, int windowSeconds);

    // Requests sent whose callback has not run yet.
    std::size_t getPendingCount() const { return pending_.size(); }

private:
    // What the worker needs of a request; the worker never touches engine objects.
    struct Job {
        std::uint64_t id;
        HttpRequest::Type type;
        std::string url;
        std::vector<char> body;
        std::vector<std::string> headers;
        CurlOptions options;
        std::size_t maxResponseSize;
    };
    struct Result {
        std::uint64_t id;
        bool completed;
        long responseCode;
        std::string error;
        std::vector<char> data;
        std::vector<std::string> headers;
    };

    HttpClient();
    ~HttpClient() override;
    void workerLoop();
    void postResult(Result result);
    void dispatchResponses();

    int connectTimeout_ = 30;
    int readTimeout_ = 60;
    int floorBytesPerSecond_ = CurlOptions::kDefaultFloorBytesPerSecond;
    int floorWindowSeconds_ = CurlOptions::kDefaultFloorWindowSeconds;

    // Main thread only.
    std::unordered_map<std::uint64_t, HttpRequest*> pending_;
    std::uint64_t nextId_ = 1;

    // Shared with the worker.
    std::mutex mutex_;
    std::deque<Job> jobs_;
    std::deque<Result> results_;
    bool stopping_ = false;

    void* multi_ = nullptr;
    std::thread worker_;
};

}  // namespace engine
