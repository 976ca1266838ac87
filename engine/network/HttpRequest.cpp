/*
 * Copies the request body out of the caller's buffer and keeps the callback's target retained
 * until it is replaced or the destructor gives it back.
 */
#include "engine/network/HttpRequest.h"

namespace engine {

HttpRequest* HttpRequest::create() {
    auto* request = new HttpRequest();
    request->autorelease();
    return request;
}

HttpRequest::HttpRequest() = default;

HttpRequest::~HttpRequest() {
    if (target_) target_->release();
}

void HttpRequest::setRequestData(const char* data, std::size_t length) {
    if (data && length > 0) {
        data_.assign(data, data + length);
    } else {
        // Null or zero length drops an earlier body.
        data_.clear();
    }
}

void HttpRequest::setResponseCallback(Ref* target, Callback callback) {
    assignRetained(target_, target);
    callback_ = std::move(callback);
}

}  // namespace engine
