// Downloads one file over HTTP into a local file on a worker thread and reports
// the events on the main thread: to a script function first, then to a native
// member function. One transfer a job at a time: the next download may start
// once the previous one's "receiveended" or "error" has been delivered.
#pragma once

#include <memory>
#include <string>

#include "engine/base/Ref.h"

class HttpThreadHelper;
struct HttpMessage;

class HttpGetFile {
public:
    enum MessageKind {
        WS_MSG_TO_UITHREAD_CONNECTING = 0,
        WS_MSG_TO_UITHREAD_REQUEST_FILE = 1,
        WS_MSG_TO_UITHREAD_RECEIVE_BEGAN = 2,
        WS_MSG_TO_UITHREAD_RECEIVING = 3,
        WS_MSG_TO_UITHREAD_RECEIVE_ENDED = 4,
        WS_MSG_TO_UITHREAD_ERROR = 5,
        WS_MSG_TO_UITHREAD_CLOSE = 6,
    };
    // (event, error code, bytes expected, bytes received); scripts get the
    // event's name (eventName).
    typedef void (engine::Ref::*Listener)(MessageKind, int, int, int);
    enum ErrorCode {
        eOK = 0,
        eSocketInitFailed = 1,
        eConnectFailed = 2,
        eCreateLocalFileFailed = 3,
        eWriteLocalFileFailed = 4,
        eRequstFileFailed = 5,
        eGetHeadFailed = 6,
        eParseHttpHeadFailed = 7,
        eReceiveFailed = 8,
    };
    // Slower than the floor rate on average over this window (a stall is the
    // slowest case), a transfer fails with eReceiveFailed.
    static constexpr int kDefaultStallSeconds = 60;
    static constexpr int kDefaultFloorBytesPerSecond = 1024;
    static constexpr int kConnectTimeoutSeconds = 15;
    // A package of known size must arrive within this plus its time at kSlowestRate.
    static constexpr int kDefaultDeadlineBaseSeconds = 60;
    static constexpr int kSlowestRate = 8 * 1024;

    // Main thread: schedules the helper's per-frame delivery.
    HttpGetFile();
    // Cancels a running transfer; its remaining events are dropped.
    virtual ~HttpGetFile();
    HttpGetFile(const HttpGetFile&) = delete;
    HttpGetFile& operator=(const HttpGetFile&) = delete;

    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();
    virtual void onUIThreadReceiveMessage(HttpMessage* message);

    // The URL is host, "/", remotePath, without a scheme. port and flag are kept
    // but not used. True when the worker started.
    bool download(const char* host, int port, const char* remotePath, const char* localPath,
                  bool flag);
    // Retains target (null allowed) and releases the previous one.
    void setSelector(engine::Ref* target, Listener selector);
    // For the next downloads: the floor rate's window and the rate itself, in
    // bytes a second; tests lower them to see the rule without waiting a minute.
    void setStallSeconds(int seconds) { m_stallSeconds = seconds; }
    void setFloorBytesPerSecond(int bytes) { m_floorBytesPerSecond = bytes; }
    // For the next downloads, a file of this many bytes: the transfer fails with
    // eReceiveFailed when the answer's status is not 200, as soon as more bytes
    // arrive, or when the deadline passes. Below 0 (the default): none of these.
    void setExpectedSize(long long bytes) { m_expectedSize = bytes; }
    void setDeadlineBaseSeconds(int seconds) { m_deadlineBaseSeconds = seconds; }
    // For the next downloads: a transfer that stops keeps its partial file and
    // the answer's validator (see PartialDownload.h), and the next one asks only
    // for the rest (Range with If-Range). 206 appends, 200 starts over, 416
    // takes the partial as whole; the caller's hash check still decides.
    void setResumable(bool resumable) { m_resumable = resumable; }
    // For the next downloads of known size: ask for a gzip-encoded answer and
    // decode it; the size limit applies to the decoded bytes. A decoded
    // partial is not resumed (its offsets are not the server's), so a resumed
    // try asks for the plain bytes instead.
    void setAcceptGzip(bool accept) { m_acceptGzip = accept; }

    const std::string& getHost() const { return m_host; }
    const std::string& getRemotePath() const { return m_remotePath; }
    const std::string& getLocalPath() const { return m_localPath; }
    int getStallSeconds() const { return m_stallSeconds; }
    int getFloorBytesPerSecond() const { return m_floorBytesPerSecond; }
    long long getExpectedSize() const { return m_expectedSize; }
    int getDeadlineBaseSeconds() const { return m_deadlineBaseSeconds; }
    bool isResumable() const { return m_resumable; }
    bool acceptsGzip() const { return m_acceptGzip; }
    HttpThreadHelper* getHelper() const { return m_helper; }
    // The reason of the last "error" delivered, in words ("status 404", libcurl's
    // text); empty when it gave none.
    const std::string& getLastFailure() const { return m_lastFailure; }
    // Of the last "error" delivered: the answer's status (0: none came) and its
    // Retry-After in seconds (-1: none).
    int getLastStatus() const { return m_lastStatus; }
    int getLastRetryAfterSeconds() const { return m_lastRetryAfterSeconds; }

    static const char* eventName(int kind);

private:
    HttpThreadHelper* m_helper = nullptr;
    std::string m_host;
    int m_port = 0;
    std::string m_remotePath;
    std::string m_localPath;
    bool m_flag = false;
    engine::Ref* m_target = nullptr;
    Listener m_selector = nullptr;
    int scriptHandler = 0;
    int m_stallSeconds = kDefaultStallSeconds;
    int m_floorBytesPerSecond = kDefaultFloorBytesPerSecond;
    long long m_expectedSize = -1;
    std::string m_lastFailure;
    int m_deadlineBaseSeconds = kDefaultDeadlineBaseSeconds;
    bool m_resumable = false;
    bool m_acceptGzip = false;
    int m_lastStatus = 0;
    int m_lastRetryAfterSeconds = -1;
    // A listener may delete the job it hears from; this tells the caller.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

typedef HttpGetFile::Listener SEL_HttpGetFile;
#define httpgetfile_selector(_SELECTOR) static_cast<SEL_HttpGetFile>(&_SELECTOR)
