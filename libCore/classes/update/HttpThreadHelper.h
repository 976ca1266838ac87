// The worker thread of one HttpGetFile transfer and the queue that carries its
// messages to the main thread, drained once a frame.
//
// Each job has its own queue, shared with its worker: a job destroyed while its
// worker runs cancels the transfer, and the worker finishes into the orphaned
// queue without touching the job. So any number of jobs can live at once.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "engine/base/Ref.h"

class HttpGetFile;

struct HttpMessage {
    int kind = 0;
    int total = 0;
    int received = 0;
    int code = 0;
    // Why an error happened, in words ("status 404", libcurl's text); empty otherwise.
    std::string reason;
    // Of a final message: the answer's status (0: none) and its Retry-After in
    // seconds (-1: none given).
    int status = 0;
    int retryAfterSeconds = -1;
};

class HttpThreadHelper : public engine::Ref {
public:
    // Messages delivered per frame at most; only the newest of them reaches the job.
    static constexpr int kMessagesPerFrame = 10;

    struct Channel {
        std::mutex mutex;
        std::deque<std::unique_ptr<HttpMessage>> queue;
        std::atomic<bool> cancelled{false};
    };

    // Reads the writable path once. Main thread.
    explicit HttpThreadHelper(HttpGetFile* job);
    ~HttpThreadHelper() override;

    // Starts the worker for the job's current transfer; false when the thread
    // could not be started. Main thread.
    bool createThread(HttpGetFile* job);
    // Any thread; takes ownership.
    void sendMessageToUIThread(HttpMessage* message);
    // Main thread, once a frame.
    void update(float dt);
    // Workers started and not yet ended, of every job (a destroyed job's too).
    static int runningWorkers();

private:
    struct Transfer;
    static void threadEntry(std::shared_ptr<Transfer> transfer);
    static size_t writeData(char* bytes, size_t size, size_t count, void* transfer);
    static size_t headerData(char* bytes, size_t size, size_t count, void* transfer);
    static int progress(void* transfer, long long total, long long received, long long, long long);

    HttpGetFile* m_job;
    std::string m_writablePath;
    std::shared_ptr<Channel> m_channel;
};
