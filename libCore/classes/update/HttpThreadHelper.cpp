#include "update/HttpThreadHelper.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "engine/base/Log.h"
#include "engine/network/CurlOptions.h"
#include "engine/platform/FileUtils.h"
#include "update/HttpGetFile.h"
#include "update/PartialDownload.h"
#include "update/UpdatePaths.h"
#include "storage/StoragePlatform.h"
#include "util/CZLogger.h"

namespace {
std::atomic<int> workers{0};

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Retry-After as seconds from now: delta-seconds or an HTTP date; -1 when absent
// or unreadable.
int retryAfterSeconds(const std::string& value) {
    if (value.empty()) return -1;
    if (value.find_first_not_of("0123456789") == std::string::npos) {
        return value.size() > 9 ? INT32_MAX : std::stoi(value);
    }
    const time_t when = curl_getdate(value.c_str(), nullptr);
    if (when < 0) return -1;
    const time_t now = std::time(nullptr);
    return when <= now ? 0 : static_cast<int>(std::min<time_t>(when - now, INT32_MAX));
}

// All of `length` bytes to `fd`, or false with errno set.
bool writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t done = ::write(fd, bytes, length);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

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
    bool resumable = false;
    bool acceptGzip = false;
    // Worker only.
    // The local file, and the bytes not yet written to it. libcurl hands the body
    // over 16 KiB at a time; a write each costs the file system far more than
    // gathering them into 1 MiB writes.
    int fd = -1;
    std::vector<char> pending;
    size_t pendingBytes = 0;
    CURL* curl = nullptr;
    long long written = 0;
    std::string refusal;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Where this try asked to start (0: the whole file), and how the answer
    // turned out once its first body bytes came.
    long long resumeFrom = 0;
    bool began = false;
    bool appending = false;
    bool whole = false;
    // The final answer's headers (those of a redirect or 1xx are dropped).
    std::string etag;
    std::string lastModified;
    std::string contentEncoding;
    std::string contentRange;
    std::string retryAfter;

    // Decides, at the first body bytes, what the answer means for the local file.
    bool begin();
    // Writes out what is pending; false with the refusal set when that fails.
    bool flush();
    // Flushes and closes the file; false with the refusal set when either fails.
    bool close();

    void post(int kind, int total, int received, int code, std::string reason = std::string(),
              int status = 0) {
        auto message = std::make_unique<HttpMessage>();
        message->kind = kind;
        message->total = total;
        message->received = received;
        message->code = code;
        message->reason = std::move(reason);
        message->status = status;
        if (kind == HttpGetFile::WS_MSG_TO_UITHREAD_ERROR)
            message->retryAfterSeconds = retryAfterSeconds(retryAfter);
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
    transfer->resumable = job->isResumable();
    transfer->acceptGzip = job->acceptsGzip() && job->getExpectedSize() >= 0;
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

bool HttpThreadHelper::Transfer::begin() {
    began = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (resumeFrom > 0 && status == 206) {
        // Only the rest that was asked for may be appended.
        long long start = -1;
        if (std::sscanf(contentRange.c_str(), "bytes %lld-", &start) != 1 || start != resumeFrom) {
            refusal = "status 206 with Content-Range \"" + contentRange +
                      "\" for a request from byte " + std::to_string(resumeFrom);
            PartialDownload::forget(localPath);
            return false;
        }
        appending = true;
        written = resumeFrom;
        return true;
    }
    if (resumeFrom > 0 && status == 416) {
        whole = true;
        return true;
    }
    if (expectedSize >= 0 && status != 200) {
        refusal = "status " + std::to_string(status);
        return false;
    }
    if (resumeFrom > 0) {
        // The server's file is not the partial's any more (or it ignores ranges).
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
            refusal = "cannot start " + localPath + " over";
            return false;
        }
        resumeFrom = 0;
    }
    if (resumable) {
        const std::string validator = PartialDownload::validatorOf(etag, lastModified);
        // Decoded bytes sit at offsets the server does not know.
        if (status == 200 && contentEncoding.empty() && !validator.empty()) {
            PartialDownload::save(localPath, validator);
        } else {
            PartialDownload::forget(localPath);
        }
    }
    return true;
}

size_t HttpThreadHelper::writeData(char* bytes, size_t size, size_t count, void* data) {
    auto* transfer = static_cast<Transfer*>(data);
    // Taking fewer bytes than given makes libcurl end the transfer.
    if (!transfer->began && !transfer->begin()) return 0;
    const long long length = static_cast<long long>(size) * static_cast<long long>(count);
    // A 416's body is an error page, not the file's end.
    if (transfer->whole) return count;
    if (transfer->expectedSize >= 0) {
        if (transfer->written + length > transfer->expectedSize) {
            transfer->refusal = "more than the " + std::to_string(transfer->expectedSize) +
                                " bytes the manifest gives";
            PartialDownload::forget(transfer->localPath);
            return 0;
        }
        transfer->written += length;
    }
    std::vector<char>& pending = transfer->pending;
    if (transfer->pendingBytes + static_cast<size_t>(length) > pending.size() && !transfer->flush())
        return 0;
    if (static_cast<size_t>(length) >= pending.size()) {
        if (!writeAll(transfer->fd, bytes, static_cast<size_t>(length))) {
            transfer->refusal = "cannot write " + transfer->localPath + ": " + std::strerror(errno);
            return 0;
        }
        return count;
    }
    std::memcpy(pending.data() + transfer->pendingBytes, bytes, static_cast<size_t>(length));
    transfer->pendingBytes += static_cast<size_t>(length);
    return count;
}

bool HttpThreadHelper::Transfer::flush() {
    const bool wrote = writeAll(fd, pending.data(), pendingBytes);
    pendingBytes = 0;
    if (!wrote && refusal.empty())
        refusal = "cannot write " + localPath + ": " + std::strerror(errno);
    return wrote;
}

bool HttpThreadHelper::Transfer::close() {
    bool done = fd < 0 || flush();
    // Some file systems (NFS) report a failed write only at close.
    if (fd >= 0 && ::close(fd) != 0 && done) {
        refusal = "cannot write " + localPath + ": " + std::strerror(errno);
        done = false;
    }
    fd = -1;
    return done;
}

size_t HttpThreadHelper::headerData(char* bytes, size_t size, size_t count, void* data) {
    auto* transfer = static_cast<Transfer*>(data);
    const std::string line(bytes, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->etag.clear();
        transfer->lastModified.clear();
        transfer->contentEncoding.clear();
        transfer->contentRange.clear();
        transfer->retryAfter.clear();
        return size * count;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return size * count;
    const std::string name = line.substr(0, colon);
    const std::string value = trimmed(line.substr(colon + 1));
    auto is = [&](const char* header) { return ::strcasecmp(name.c_str(), header) == 0; };
    if (is("ETag")) transfer->etag = value;
    if (is("Last-Modified")) transfer->lastModified = value;
    if (is("Content-Encoding") && ::strcasecmp(value.c_str(), "identity") != 0)
        transfer->contentEncoding = value;
    if (is("Content-Range")) transfer->contentRange = value;
    if (is("Retry-After")) transfer->retryAfter = value;
    return size * count;
}

int HttpThreadHelper::progress(void* data, long long total, long long received, long long,
                               long long) {
    auto* transfer = static_cast<Transfer*>(data);
    if (transfer->channel->cancelled) return 1;
    // A resumed answer counts from where the partial ends.
    if (transfer->appending) {
        total += transfer->resumeFrom;
        received += transfer->resumeFrom;
    }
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
    PartialDownload::Resume resume;
    if (transfer->resumable) {
        resume = PartialDownload::inspect(transfer->localPath, transfer->expectedSize,
                                          std::time(nullptr));
        transfer->resumeFrom = resume.offset;
    }
    const int flags =
        transfer->resumeFrom > 0 ? O_WRONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int fd = ::open(transfer->localPath.c_str(), flags, 0666);
    if (fd >= 0 && transfer->resumeFrom > 0 && ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        curl_easy_cleanup(curl);
        log.writelineformat("error create file %s", transfer->localPath.c_str());
        transfer->post(HttpGetFile::WS_MSG_TO_UITHREAD_ERROR, 0, 0,
                       HttpGetFile::eCreateLocalFileFailed);
        return;
    }
    transfer->fd = fd;
    transfer->pending.resize(1 << 20);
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
        ::close(fd);
        log.writelineformat("can not init curl: %s", refused.c_str());
        transfer->post(HttpGetFile::WS_MSG_TO_UITHREAD_ERROR, 0, 0, HttpGetFile::eSocketInitFailed,
                       refused);
        return;
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerData);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, transfer.get());
    curl_slist* headers = nullptr;
    if (transfer->resumeFrom > 0) {
        const std::string range = std::to_string(transfer->resumeFrom) + "-";
        curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
        headers = curl_slist_append(headers, ("If-Range: " + resume.ifRange).c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        log.writelineformat("resuming %s from byte %lld", transfer->url.c_str(),
                            transfer->resumeFrom);
    } else if (transfer->acceptGzip) {
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    }
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer.get());
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // An answer with no body never reaches the write callback.
    if (result == CURLE_OK && !transfer->began && !transfer->begin()) result = CURLE_WRITE_ERROR;
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    transfer->curl = nullptr;

    // The file is whole on disk before the job hears the end: a retry that the
    // error starts measures the partial and appends to it.
    const bool closed = transfer->close();
    if (result != CURLE_OK || !closed) {
        // libcurl's buffer says more than its code ("Operation too slow. Less than ...").
        const std::string reason = !transfer->refusal.empty() ? transfer->refusal
                                   : transfer->errorBuffer[0] ? transfer->errorBuffer
                                                              : curl_easy_strerror(result);
        log.writelineformat("error download file url %s", transfer->url.c_str());
        log.writelineformat("reason: %s", reason.c_str());
        transfer->post(HttpGetFile::WS_MSG_TO_UITHREAD_ERROR, 0, 0, HttpGetFile::eReceiveFailed,
                       reason, static_cast<int>(status));
        return;
    }
    if (transfer->whole) log.writelineformat("%s was already whole", transfer->localPath.c_str());
    if (transfer->resumable) PartialDownload::forget(transfer->localPath);
    log.writelineformat("succeed downloading package %s", transfer->url.c_str());
    transfer->post(HttpGetFile::WS_MSG_TO_UITHREAD_RECEIVE_ENDED, 0, 0, 0);
    engine::trace("update", "--------------succeed downloading");
}
