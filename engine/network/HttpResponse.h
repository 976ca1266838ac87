// The outcome of an HttpRequest, made by HttpClient on the main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class HttpRequest;

class HttpResponse : public Ref {
public:
    // Retains the request.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return request_; }
    // True only when the transfer completed and the final status was 200;
    // any other status, 2xx included, is a failure.
    bool isSucceed() const { return succeed_; }
    // The final status after redirects; 0 when no response was received.
    int getResponseCode() const { return responseCode_; }
    // libcurl's description of a transfer failure (time-out, refused, cut short);
    // empty when the transfer completed, whatever its status.
    const char* getErrorBuffer() const { return errorBuffer_.c_str(); }
    // The bytes received, zero bytes included; never null. An error page's body
    // is kept too.
    const std::vector<char>* getResponseData() const { return &responseData_; }

    // The value of the final answer's header `name` (any case), trimmed; empty
    // when it had none.
    std::string getResponseHeader(const std::string& name) const;

    void setSucceed(bool succeed) { succeed_ = succeed; }
    void setResponseCode(int code) { responseCode_ = code; }
    void setErrorBuffer(const std::string& text) { errorBuffer_ = text; }
    void setResponseData(std::vector<char> data) { responseData_ = std::move(data); }
    // Header lines of the final answer, as received.
    void setResponseHeaders(std::vector<std::string> lines) { headers_ = std::move(lines); }

private:
    HttpRequest* request_;
    bool succeed_ = false;
    int responseCode_ = 0;
    std::string errorBuffer_;
    std::vector<char> responseData_;
    std::vector<std::string> headers_;
};

}  // namespace engine
