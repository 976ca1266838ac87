/*
 * Sends GET and POST requests and hands each response to the receiver named with the request. The
 * Get and Send overloads pack tag and receiver into a heap-allocated requestOwnerData, which
 * travels as the request's user data. submit fills in the request and sends it; the response
 * callback reads the owner back, calls the script function or member function, and frees the
 * owner. The retain on a native target in submit is paired with the release after that call.
 */
#include "update/CHttpNetWork.h"

#include <cstring>
#include <string>

#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "util/CZScriptEngineManager.h"
#include "util/CZScriptEngineProtocol.h"

namespace {

bool submit(engine::HttpRequest::Type type, const char* url, const char* data,
            requestOwnerData* owner, size_t maxBytes = 0) {
    // The owner is freed on this path too, so a caller must not touch it after the call, whatever
    // the result. Its target has not been retained yet and needs no release. Null data is refused
    // only for POST, since _Get passes none.
    if (!url || (type == engine::HttpRequest::Type::POST && !data)) {
        delete owner;
        return false;
    }
    // A native listener is kept while its request is on the way: its owner may
    // let go of it first.
    if (owner->target) owner->target->retain();
    CHttpNetWork* network = CHttpNetWork::shareHttpNetWork();
    auto* request = new engine::HttpRequest();
    request->setRequestType(type);
    request->setUrl(url);
    request->setMaxResponseSize(maxBytes);
    // The length comes from strlen, so data is sent only up to its first zero byte.
    if (data) request->setRequestData(data, std::strlen(data));
    // The captured raw pointer stays valid because the shared instance is never deleted.
    request->setResponseCallback(
        network, [network](engine::HttpClient* client, engine::HttpResponse* response) {
            network->testGetCallbackMethod(client, response);
        });
    request->setUserData(owner);
    engine::HttpClient::getInstance()->send(request);
    // Gives up the reference held since new. The request has to outlive this call through the
    // client, as the callback still reads its user data.
    request->release();
    return true;
}

}  // namespace

CHttpNetWork* CHttpNetWork::shareHttpNetWork() {
    static CHttpNetWork* instance = new CHttpNetWork();
    return instance;
}

bool CHttpNetWork::Get(const char* url, int tag, engine::Ref* target, SEL_HttpResponse selector,
                       size_t maxBytes) {
    auto* owner = new requestOwnerData();
    owner->tag = tag;
    owner->target = target;
    owner->selector = selector;
    return _Get(url, owner, maxBytes);
}

bool CHttpNetWork::Get(const char* url, int tag, int handler) {
    auto* owner = new requestOwnerData();
    owner->tag = tag;
    owner->scriptHandler = handler;
    return _Get(url, owner);
}

bool CHttpNetWork::Send(const char* url, const char* data, int tag, engine::Ref* target,
                        SEL_HttpResponse selector) {
    auto* owner = new requestOwnerData();
    owner->tag = tag;
    owner->target = target;
    owner->selector = selector;
    return _Send(url, data, owner);
}

bool CHttpNetWork::Send(const char* url, const char* data, int tag, int handler) {
    auto* owner = new requestOwnerData();
    owner->tag = tag;
    owner->scriptHandler = handler;
    return _Send(url, data, owner);
}

bool CHttpNetWork::_Get(const char* url, requestOwnerData* owner, size_t maxBytes) {
    return submit(engine::HttpRequest::Type::GET, url, nullptr, owner, maxBytes);
}

bool CHttpNetWork::_Send(const char* url, const char* data, requestOwnerData* owner) {
    return submit(engine::HttpRequest::Type::POST, url, data, owner);
}

void CHttpNetWork::testGetCallbackMethod(engine::HttpClient*, engine::HttpResponse* response) {
    if (!response) return;
    // The user data is an untyped pointer and the cast is unchecked: it must be the
    // requestOwnerData that submit stored.
    auto* owner = static_cast<requestOwnerData*>(response->getHttpRequest()->getUserData());
    const int code = response->getResponseCode();
    engine::trace("update", "response code: %d", code);
    const bool succeed = response->isSucceed();
    const std::vector<char>* bytes = response->getResponseData();
    // Zero-terminated on purpose: receivers take a C text, cut at a zero byte.
    const std::string body =
        succeed && !bytes->empty() ? std::string(bytes->data(), bytes->size()) : std::string();
    const char* error = response->getErrorBuffer();
    if (!owner) return;
    // Handler 0 is the default and means no script receiver. An owner given to _Get or _Send with
    // both receivers set gets both calls, the script's first.
    if (owner->scriptHandler > 0) {
        if (CZScriptEngineProtocol* scripts =
                CZScriptEngineManager::sharedManager()->getScriptEngine()) {
            scripts->executeHttpNetWorkEvent(owner->scriptHandler, succeed, code, error,
                                             body.c_str(), owner->tag);
        }
    }
    if (owner->selector && owner->target) {
        (owner->target->*owner->selector)(succeed, code, error, body.c_str(), owner->tag);
    }
    // Comes after the call, because this may be the last reference and destroy the target.
    if (owner->target) owner->target->release();
    delete owner;
}
