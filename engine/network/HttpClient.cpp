/*
 * Runs HTTP requests in parallel on one worker thread with libcurl's multi interface and hands the
 * answers back through the scheduler. send() keeps the request in pending_ under a new id and
 * queues a Job; the worker turns that into a Transfer and posts a Result with the same id, which
 * dispatchResponses() matches to the request before calling its callback. jobs_, results_ and
 * stopping_ cross threads and are guarded by mutex_. pending_ has no lock, so send() must run on
 * the thread that runs the scheduler.
 */
#include "engine/network/HttpClient.h"

#include <cerrno>
#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {
namespace {

const char kDispatchKey[] = "engine.HttpClient.dispatch";

HttpClient* instance = nullptr;

// Belongs to the worker thread. libcurl holds raw pointers into it, so it must not move or die
// before its easy handle is cleaned up; the destructor frees the header list but not that handle.
struct Transfer {
    CURL* easy = nullptr;
    std::uint64_t id = 0;
    // libcurl reads the POST body from here until the transfer ends.
    std::vector<char> body;
    std::vector<char> data;
    // 0 means no limit.
    std::size_t maxResponseSize = 0;
    bool tooLarge = false;
    curl_slist* requestHeaders = nullptr;
    // Those of the final answer: a redirect's or a 1xx's are dropped.
    std::vector<std::string> headers;
    ~Transfer() { curl_slist_free_all(requestHeaders); }
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t appendData(char* bytes, size_t size, size_t count, void* userData) {
    auto* transfer = static_cast<Transfer*>(userData);
    const size_t length = size * count;
    // The limit itself is allowed. With a limit of 100 and 90 bytes held, 10 more are taken, but
    // 20 more would make 110 and end the transfer with none of them stored.
    if (transfer->maxResponseSize && transfer->data.size() + length > transfer->maxResponseSize) {
        // Fewer bytes taken than given makes libcurl end the transfer.
        transfer->tooLarge = true;
        return 0;
    }
    transfer->data.insert(transfer->data.end(), bytes, bytes + length);
    return length;
}

size_t appendHeader(char* bytes, size_t size, size_t count, void* userData) {
    auto* transfer = static_cast<Transfer*>(userData);
    // libcurl passes one header line per call without a terminating zero, so the length must be
    // given. Stored lines keep their line ending.
    std::string line(bytes, size * count);
    // A status line opens a new answer, so the headers collected for the one before it go. The
    // blank line that closes a header block has no colon and is skipped.
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->headers.clear();
    } else if (line.find(':') != std::string::npos) {
        transfer->headers.push_back(std::move(line));
    }
    return size * count;
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!instance) instance = new HttpClient();
    return instance;
}

void HttpClient::destroyInstance() {
    if (!instance) return;
    HttpClient* client = instance;
    // Cleared before the release, so a getInstance() call made during the teardown creates a new
    // client instead of returning the dying one.
    instance = nullptr;
    client->release();
}

HttpClient::HttpClient() {
    // Not thread-safe in libcurl, so it happens here on the main thread, before the worker.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Must exist before the thread starts, since workerLoop() reads it at once.
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { workerLoop(); });
}

// The order matters: set the flag, wake the worker from its poll, join it, and only then free the
// multi handle, from which the worker removes its transfers on the way out.
HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    // The scheduled call captured this, so it must not outlive the client.
    Director::getInstance()->getScheduler()->unschedule(kDispatchKey, this);
    // Requests without a delivered answer are released and their callbacks are not called.
    for (auto& entry : pending_) entry.second->release();
}

// A negative value becomes 0, which leaves libcurl's own limit. Requests already sent keep the
// value they had.
void HttpClient::setTimeoutForConnect(int seconds) {
    connectTimeout_ = std::max(0, seconds);
}

// Bounds the whole transfer, not a single read, because send() passes it on as totalMilliseconds:
// 30 becomes 30000. With 0 there is no deadline.
void HttpClient::setTimeoutForRead(int seconds) {
    readTimeout_ = std::max(0, seconds);
}

// If either value is 0 or less, the floor is off.
void HttpClient::setFloorRate(int bytesPerSecond, int windowSeconds) {
    floorBytesPerSecond_ = std::max(0, bytesPerSecond);
    floorWindowSeconds_ = std::max(0, windowSeconds);
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    request->retain();
    // Results are matched by id and not by request, so one request may be sent twice and holds one
    // reference for each send.
    std::uint64_t id = nextId_++;
    pending_[id] = request;
    CurlOptions options;
    options.connectSeconds = connectTimeout_;
    options.totalMilliseconds = readTimeout_ * 1000L;
    options.floorBytesPerSecond = floorBytesPerSecond_;
    options.floorWindowSeconds = floorWindowSeconds_;
    Job job{id,
            request->getRequestType(),
            request->getUrl(),
            request->getRequestData(),
            request->getHeaders(),
            options,
            request->getMaxResponseSize()};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    // After the job is queued, so the woken worker finds it. Without this it could sit for up to
    // the poll's 1000 ms.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    // Asked every time rather than remembered: someone may have cleared the scheduler.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler->isScheduled(kDispatchKey, this)) {
        scheduler->schedule([this](float) { dispatchResponses(); }, this, 0, false, kDispatchKey);
    }
}

void HttpClient::postResult(Result result) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(std::move(result));
}

// Each round takes the new jobs, starts them, moves all transfers on, posts the finished ones and
// sleeps. Apart from the wake-ups, the multi handle is used only here while the thread runs.
void HttpClient::workerLoop() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
    for (;;) {
        std::deque<Job> fresh;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Jobs still queued at this point are dropped without a result.
            if (stopping_) break;
            fresh.swap(jobs_);
        }
        for (Job& job : fresh) {
            auto transfer = std::make_unique<Transfer>();
            transfer->id = job.id;
            transfer->maxResponseSize = job.maxResponseSize;
            transfer->easy = curl_easy_init();
            if (!transfer->easy) {
                // Every failed start posts a Result, because the request waits in pending_ and
                // would otherwise get neither its callback nor its release.
                postResult(Result{job.id, false, 0, "could not create a transfer", {}, {}});
                continue;
            }
            CURL* easy = transfer->easy;
            std::string refused;
            if (!applyCurlOptions(easy, job.url, job.options, &refused)) {
                curl_easy_cleanup(easy);
                postResult(Result{job.id, false, 0, refused, {}, {}});
                continue;
            }
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendData);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
            curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, appendHeader);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
            for (const std::string& header : job.headers)
                transfer->requestHeaders =
                    curl_slist_append(transfer->requestHeaders, header.c_str());
            if (transfer->requestHeaders)
                curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->requestHeaders);
            if (job.type == HttpRequest::Type::POST) {
                transfer->body = std::move(job.body);
                // Never a null body: libcurl would then read the body from stdin.
                static const char kEmpty[] = "";
                const char* bytes = transfer->body.empty() ? kEmpty : transfer->body.data();
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                // The size is explicit because libcurl would otherwise measure the body as a C
                // string and cut it at the first zero byte.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(transfer->body.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bytes);
            }
            if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
                curl_easy_cleanup(easy);
                postResult(Result{job.id, false, 0, "could not start the transfer", {}, {}});
                continue;
            }
            // Only the owning pointer moves; the Transfer keeps its address, which libcurl already
            // has.
            transfers[easy] = std::move(transfer);
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // Handle and code are copied out now, since the message is no longer valid once the
            // handle is removed from the multi handle.
            CURL* easy = message->easy_handle;
            CURLcode code = message->data.result;
            auto found = transfers.find(easy);
            if (found == transfers.end()) continue;
            Transfer& transfer = *found->second;
            // Stays 0 when no answer arrived, for example after a failed connect.
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            std::string error;
            // Tested first: libcurl reports only a write error here, which would not tell the
            // reason.
            if (transfer.tooLarge) {
                error = "the response is larger than " + std::to_string(transfer.maxResponseSize) +
                        " bytes";
            } else if (code != CURLE_OK) {
                error = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(code);
                long osError = 0;
                // curl's words do not tell a refused connection from an unreachable host.
                if (code == CURLE_COULDNT_CONNECT &&
                    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError) == CURLE_OK &&
                    osError == ECONNREFUSED) {
                    error = "connection refused: " + error;
                }
            }
            // Completed means that libcurl finished without error, whatever the status: a 404 is
            // completed, with 404 and an empty error.
            postResult(Result{transfer.id, code == CURLE_OK, status, std::move(error),
                              std::move(transfer.data), std::move(transfer.headers)});
            // The Transfer goes last, because the handle points to its buffers until it is cleaned
            // up.
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            transfers.erase(found);
        }
        // Sleeps until a socket is ready, a time-out is due or send() wakes us.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // On stopping, running transfers are cut off and no result is posted for them.
    for (auto& entry : transfers) {
        curl_multi_remove_handle(multi, entry.first);
        curl_easy_cleanup(entry.first);
    }
}

void HttpClient::dispatchResponses() {
    std::deque<Result> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out under the lock so the callbacks run without it; a callback may call send(),
        // which locks the same mutex and would deadlock.
        finished.swap(results_);
    }
    // Keeps the client alive if a callback calls destroyInstance().
    retain();
    for (Result& result : finished) {
        auto found = pending_.find(result.id);
        if (found == pending_.end()) continue;
        HttpRequest* request = found->second;
        // Out of pending_ before the callback, so a callback that sends the request again adds a
        // separate entry. The reference is released below.
        pending_.erase(found);
        auto* response = new HttpResponse(request);
        response->setResponseCode(static_cast<int>(result.responseCode));
        // Only 200 counts as success. A 204 or 404 does not, though the callback can still read
        // the code.
        response->setSucceed(result.completed && result.responseCode == 200);
        response->setErrorBuffer(result.error);
        response->setResponseData(std::move(result.data));
        response->setResponseHeaders(std::move(result.headers));
        // A 304 is the answer a conditional request asked for, not a fault.
        if (!response->isSucceed() && result.responseCode != 304) {
            log("HttpClient: %s failed, code %ld%s%s", request->getUrl().c_str(),
                result.responseCode, result.error.empty() ? "" : ": ", result.error.c_str());
        }
        if (request->getCallback()) request->getCallback()(this, response);
        // A callback that needs the response for longer must retain it.
        response->release();
        request->release();
    }
    // Idle clients cost the frame nothing.
    if (pending_.empty()) Director::getInstance()->getScheduler()->unschedule(kDispatchKey, this);
    // May delete the client, so no member may be used after this.
    release();
}

}  // namespace engine
