/*
 * Starts a file download through an HttpThreadHelper and passes the messages that come back to a
 * script handler and a native listener. The scheduler calls the helper once a frame from
 * construction to destruction. Settings and handlers are to be in place before download(), which
 * stores the request and asks the helper for a thread.
 */
#include "update/HttpGetFile.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/ScriptEngineManager.h"
#include "update/HttpThreadHelper.h"
#include "util/CZScriptEngineManager.h"
#include "util/CZScriptEngineProtocol.h"

HttpGetFile::HttpGetFile() : m_helper(new HttpThreadHelper(this)) {
    HttpThreadHelper* helper = m_helper;
    // The helper is both the scheduler's key and what the callback captures; the destructor
    // unschedules by the same key.
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(
        helper, 0, false, [helper](float dt) { helper->update(dt); });
}

HttpGetFile::~HttpGetFile() {
    *m_alive = false;
    // Unscheduling comes before the release, or a later frame could call a helper that is already
    // gone.
    engine::Director::getInstance()->getScheduler()->unscheduleUpdate(m_helper);
    m_helper->release();
    unregisterScriptHandler();
    if (m_target) m_target->release();
}

const char* HttpGetFile::eventName(int kind) {
    static const char* const kNames[] = {"connecting",   "requestfile", "receivebegan", "receiving",
                                         "receiveended", "error",       "close"};
    // The names follow the order of MessageKind, so kind 4 gives "receiveended". A kind outside 0
    // to 6 gives null, which onUIThreadReceiveMessage() drops.
    return kind >= 0 && kind <= WS_MSG_TO_UITHREAD_CLOSE ? kNames[kind] : nullptr;
}

bool HttpGetFile::download(const char* host, int port, const char* remotePath,
                           const char* localPath, bool flag) {
    // The request is stored before the thread is asked for, as the helper is handed this object
    // and not the arguments. Null texts become empty ones.
    m_host = host ? host : "";
    m_port = port;
    m_remotePath = remotePath ? remotePath : "";
    m_localPath = localPath ? localPath : "";
    m_flag = flag;
    return m_helper->createThread(this);
}

void HttpGetFile::setSelector(engine::Ref* target, Listener selector) {
    // Retained before the old one is released: when both are the same object, the other order
    // could destroy it in between.
    if (target) target->retain();
    if (m_target) m_target->release();
    m_target = target;
    m_selector = selector;
}

// One handler at a time: the previous one is removed from the script engine first.
void HttpGetFile::registerScriptHandler(int handler) {
    unregisterScriptHandler();
    scriptHandler = handler;
}

void HttpGetFile::unregisterScriptHandler() {
    if (scriptHandler) {
        // The script engine may be absent; the handler number is cleared all the same, so a second
        // call does nothing.
        if (engine::ScriptEngine* scripts =
                engine::ScriptEngineManager::getInstance()->getScriptEngine()) {
            scripts->removeScriptHandler(scriptHandler);
        }
        scriptHandler = 0;
    }
}

void HttpGetFile::onUIThreadReceiveMessage(HttpMessage* message) {
    const char* event = message ? eventName(message->kind) : nullptr;
    if (!event) return;
    if (message->kind == WS_MSG_TO_UITHREAD_RECEIVE_ENDED)
        engine::trace("update", "WS_MSG_TO_UITHREAD_RECEIVE_ENDED");
    // Stored before the listeners are called, so they can ask for the reason, status and wait
    // inside the "error" event. Other events leave these values alone, so they outlast a later
    // success.
    if (message->kind == WS_MSG_TO_UITHREAD_ERROR) {
        m_lastFailure = message->reason;
        m_lastStatus = message->status;
        m_lastRetryAfterSeconds = message->retryAfterSeconds;
    }
    if (scriptHandler > 0) {
        if (CZScriptEngineProtocol* scripts =
                CZScriptEngineManager::sharedManager()->getScriptEngine()) {
            scripts->executeHttpGetFileEvent(scriptHandler, event, message->code, message->total,
                                             message->received);
        }
    }
    if (m_target && m_selector) {
        (m_target->*m_selector)(static_cast<MessageKind>(message->kind), message->code,
                                message->total, message->received);
    }
}
