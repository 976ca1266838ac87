// GET and POST through the engine's HTTP client, the response routed with the
// caller's tag to a script function or to a native member function. Main thread
// only; responses arrive in a later frame.
#pragma once

#include <cstddef>

#include "engine/base/Ref.h"

namespace engine {
class HttpClient;
class HttpResponse;
}  // namespace engine

// (success, status code, error text, body, tag); the body is cut at its first
// zero byte and is empty unless the request succeeded.
typedef void (engine::Ref::*SEL_HttpResponse)(bool, int, const char*, const char*, int);
#define httpresponse_selector(_SELECTOR) static_cast<SEL_HttpResponse>(&_SELECTOR)

struct requestOwnerData {
    int tag = 0;
    int scriptHandler = 0;
    engine::Ref* target = nullptr;
    SEL_HttpResponse selector = nullptr;
};

class CHttpNetWork : public engine::Ref {
public:
    static CHttpNetWork* shareHttpNetWork();

    // False, sending nothing, when url (or data) is null.
    // maxBytes above 0: a longer body fails the request.
    bool Get(const char* url, int tag, engine::Ref* target, SEL_HttpResponse selector,
             size_t maxBytes = 0);
    bool Get(const char* url, int tag, int handler);
    bool Send(const char* url, const char* data, int tag, engine::Ref* target,
              SEL_HttpResponse selector);
    bool Send(const char* url, const char* data, int tag, int handler);

    // Take ownership of owner, freed once the response is routed; its target is
    // retained until then.
    bool _Get(const char* url, requestOwnerData* owner, size_t maxBytes = 0);
    bool _Send(const char* url, const char* data, requestOwnerData* owner);

    void testGetCallbackMethod(engine::HttpClient* client, engine::HttpResponse* response);
};
