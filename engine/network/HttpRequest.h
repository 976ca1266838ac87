// One HTTP request for HttpClient. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
public:
    enum class Type { GET = 0, POST = 1 };
    using Callback = std::function<void(HttpClient*, HttpResponse*)>;

    // Autoreleased.
    static HttpRequest* create();
    // One reference, owned by the caller.
    HttpRequest();
    ~HttpRequest() override;

    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getUrl() const { return url_; }
    // The body of a POST; the bytes are copied, zero bytes included.
    void setRequestData(const char* data, std::size_t length);
    const std::vector<char>& getRequestData() const { return data_; }
    // Extra request headers, each "Name: value".
    void setHeaders(const std::vector<std::string>& headers) { headers_ = headers; }
    const std::vector<std::string>& getHeaders() const { return headers_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }
    // Not owned; handed back unchanged with the response.
    void setUserData(void* userData) { userData_ = userData; }
    void* getUserData() const { return userData_; }
    // A body larger than this many bytes ends the transfer as a failure; 0, the
    // default, takes any size.
    void setMaxResponseSize(std::size_t bytes) { maxResponseSize_ = bytes; }
    std::size_t getMaxResponseSize() const { return maxResponseSize_; }

    // Called on the main thread with the response. The target (may be null) is
    // retained until the callback is replaced or the request dies, so it outlives
    // a pending request.
    void setResponseCallback(Ref* target, Callback callback);
    Ref* getTarget() const { return target_; }
    const Callback& getCallback() const { return callback_; }

private:
    Type type_ = Type::GET;
    std::string url_;
    std::vector<char> data_;
    std::vector<std::string> headers_;
    std::string tag_;
    void* userData_ = nullptr;
    std::size_t maxResponseSize_ = 0;
    Ref* target_ = nullptr;
    Callback callback_;
};

}  // namespace engine
