/*
 * Holds a reference to its request for its whole life and finds header values by scanning the
 * stored lines.
 */
#include "engine/network/HttpResponse.h"

#include "engine/network/HttpRequest.h"

#include <strings.h>

namespace engine {

HttpResponse::HttpResponse(HttpRequest* request) : request_(request) {
    if (request_) request_->retain();
}

HttpResponse::~HttpResponse() {
    if (request_) request_->release();
}

std::string HttpResponse::getResponseHeader(const std::string& name) const {
    for (const std::string& line : headers_) {
        const size_t colon = line.find(':');
        // The first match wins; "Content" (7) fails on "Content-Type: x", whose colon is at 12.
        if (colon != name.size() || ::strncasecmp(line.c_str(), name.c_str(), colon) != 0) continue;
        const size_t first = line.find_first_not_of(" \t", colon + 1);
        if (first == std::string::npos) return std::string();
        const size_t last = line.find_last_not_of(" \t\r\n");
        // "A: \r\n" gives first 3, last 1: empty.
        return last < first ? std::string() : line.substr(first, last - first + 1);
    }
    return std::string();
}

}  // namespace engine
