#include "update/HttpThreadHelper.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "engine/base/Log.h"
#include "engine/network/CurlOptions.h"
#include "engine/platform/FileUtils.h"
#include "update/HttpGetFile.h"
#include "update/UpdatePaths.h"
#include "storage/StoragePlatform.h"
#include "util/CZLogger.h"

namespace {
std::atomic<int> workers{0};
}  // namespace

// Everything the worker needs, copied from the job before it starts, so the job
// may go away while the transfer runs.
struct HttpThreadHelper::Transfer {
    std::shared_ptr<Channel> channel;
    std::string url;
    std::string localPath;
    std::string writablePath;
    int stallSeconds = HttpGetFile::kDefaultStallSeconds;
    int floorBytesPerSecond = HttpGetFile::kDefaultFloorBytesPerSecond;
    long long expectedSize = -1;
    int deadlineBaseSeconds = HttpGetFile::kDefaultDeadlineBaseSeconds;
    // Worker only.
    std::FILE* file = nullptr;
    CURL* curl = nullptr;
    long long written = 0;
    std::string refusal;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    void post(int kind, int total, int received, int code, std::string reason = std::string()) {
        auto message = std::make_unique<HttpMessage>();
        message->kind = kind;
        message->total = total;
        message->received = received;
        message->code = code;
        message->reason = std::move(reason);
        std::lock_guard<std::mutex> lock(channel->mutex);
        channel->queue.push_back(std::move(message));
    }
};

HttpThreadHelper::HttpThreadHelper(HttpGetFile* job)
    : m_job(job),
      m_writablePath(engine::FileUtils::getInstance()->getWritablePath()),
      m_channel(std::make_shared<Channel>()) {
    // libcurl's global set-up is not thread-safe: do it once, here on the main thread.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

HttpThreadHelper::~HttpThreadHelper() {
    m_channel->cancelled = true;
}

bool HttpThreadHelper::createThread(HttpGetFile* job) {
    m_job = job;
    auto transfer = std::make_shared<Transfer>();
    transfer->channel = m_channel;
    transfer->url = joinUrl(job->getHost(), job->getRemotePath());
    transfer->localPath = job->getLocalPath();
    transfer->writablePath = m_writablePath;
    transfer->stallSeconds = job->getStallSeconds();
    transfer->floorBytesPerSecond = job->getFloorBytesPerSecond();
    transfer->expectedSize = job->getExpectedSize();
    transfer->deadlineBaseSeconds = job->getDeadlineBaseSeconds();
    ++workers;
    try {
        std::thread(threadEntry, transfer).detach();
    } catch (const std::system_error&) {
        --workers;
        return false;
    }
    return true;
}

void HttpThreadHelper::sendMessageToUIThread(HttpMessage* message) {
    std::unique_ptr<HttpMessage> owned(message);
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    m_channel->queue.push_back(std::move(owned));
}

void HttpThreadHelper::update(float) {
    std::unique_ptr<HttpMessage> newest;
    for (int i = 0; i < kMessagesPerFrame; ++i) {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        if (m_channel->queue.empty()) break;
        newest = std::move(m_channel->queue.front());
        m_channel->queue.pop_front();
    }
    if (!newest) return;
    // The job (and with it this helper) may be deleted by its listener.
    retain();
    m_job->onUIThreadReceiveMessage(newest.get());
    release();
}

size_t HttpThreadHelper::writeData(char* bytes, size_t size, size_t count, void* data) {
    auto* transfer = static_cast<Transfer*>(data);
    // Taking fewer bytes than given makes libcurl end the transfer.
    if (transfer->expectedSize >= 0) {
        long status = 0;
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) {
            transfer->refusal = "status " + std::to_string(status);
            return 0;
        }
        const long long length = static_cast<long long>(size) * static_cast<long long>(count);
        if (transfer->written + length > transfer->expectedSize) {
            transfer->refusal = "more than the " + std::to_string(transfer->expectedSize) +
                                " bytes the manifest gives";
            return 0;
        }
        transfer->written += length;
    }
    return std::fwrite(bytes, size, count, transfer->file);
}

int HttpThreadHelper::progress(void* data, long long total, long long received, long long,
                               long long) {
    auto* transfer = static_cast<Transfer*>(data);
    if (transfer->channel->cancelled) return 1;
    if (total > 0 || received > 0) {
        transfer->post(HttpGetFile::WS_MSG_TO_UITHREAD_RECEIVING, static_cast<int>(total),
                       static_cast<int>(received), 0);
        engine::trace(
            "update", "downloading... %d%%",
            total > 0 ? static_cast<int>(static_cast<double>(received) / total * 100) : 0);
    }
    return 0;
}

int HttpThreadHelper::runningWorkers() {
    return workers.load();
}

void HttpThreadHelper::threadEntry(std::shared_ptr<Transfer> transfer) {
    struct Count {
        ~Count() { --workers; }
    } count;
    const std::string logDirectory = transfer->writablePath + "logs";
    CZLogger log;
    storage_platform::createDirectory(logDirectory);
    log.create((logDirectory + "/httpgetfile.log").c_str());
    log.writelineformat("logpath2= %s", logDirectory.c_str());

    CURL* curl = curl_easy_init();
    if (!curl) {
        log.writeline("can not init curl");
        transfer->post(HttpGetFile::WS_MSG_TO_UITHREAD_ERROR, 0, 0, HttpGetFile::eSocketInitFailed);
        return;
    }
    std::FILE* file = std::fopen(transfer->localPath.c_str(), "wb");
    if (!file) {
        curl_easy_cleanup(curl);
        log.writelineformat("error create file %s", transfer->localPath.c_str());
        transfer->post(HttpGetFile::WS_MSG_TO_UITHREAD_ERROR, 0, 0,
                       HttpGetFile::eCreateLocalFileFailed);
        return;
    }
    // Packages are megabytes; fewer, larger writes keep up with a local network.
    std::vector<char> buffer(1 << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    transfer->file = file;
    transfer->curl = curl;
    engine::CurlOptions options;
    options.connectSeconds = HttpGetFile::kConnectTimeoutSeconds;
    options.floorBytesPerSecond = transfer->floorBytesPerSecond;
    options.floorWindowSeconds = transfer->stallSeconds;
    // A redirect would fetch a package from wherever the answer names.
    options.followRedirects = false;
    if (transfer->expectedSize >= 0) {
        // A trickle just above the floor must not keep the update for hours.
        options.totalMilliseconds =
            static_cast<long>(transfer->deadlineBaseSeconds * 1000LL +
                              transfer->expectedSize * 1000 / HttpGetFile::kSlowestRate);
    }
    std::string refused;
    if (!engine::applyCurlOptions(curl, transfer->url, options, &refused)) {
        curl_easy_cleanup(curl);
        std::fclose(file);
        log.writelineformat("can not init curl: %s", refused.c_str());
        transfer->post(HttpGetFile::WS_MSG_TO_UITHREAD_ERROR, 0, 0, HttpGetFile::eSocketInitFailed,
                       refused);
        return;
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer.get());
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    transfer->curl = nullptr;
    // An error page with no body never reaches the write callback.
    if (result == CURLE_OK && transfer->expectedSize >= 0 && status != 200) {
        transfer->refusal = "status " + std::to_string(status);
        result = CURLE_WRITE_ERROR;
    }

    if (result != CURLE_OK) {
        // libcurl's buffer says more than its code ("Operation too slow. Less than ...").
        const std::string reason = !transfer->refusal.empty() ? transfer->refusal
                                   : transfer->errorBuffer[0] ? transfer->errorBuffer
                                                              : curl_easy_strerror(result);
        log.writelineformat("error download file url %s", transfer->url.c_str());
        log.writelineformat("reason: %s", reason.c_str());
        transfer->post(HttpGetFile::WS_MSG_TO_UITHREAD_ERROR, 0, 0, HttpGetFile::eReceiveFailed,
                       reason);
        std::fclose(file);
        return;
    }
    log.writelineformat("succeed downloading package %s", transfer->url.c_str());
    const bool closed = std::fclose(file) == 0;
    // A write that fails only at close still leaves a short file behind.
    transfer->post(closed ? HttpGetFile::WS_MSG_TO_UITHREAD_RECEIVE_ENDED
                          : HttpGetFile::WS_MSG_TO_UITHREAD_ERROR,
                   0, 0, closed ? 0 : HttpGetFile::eReceiveFailed);
    engine::trace("update", "--------------succeed downloading");
}
