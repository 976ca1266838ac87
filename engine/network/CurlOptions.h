// The one set-up of a libcurl transfer, shared by the engine's HttpClient and
// the core's package download so that both keep the same rules:
// - HTTP and HTTPS only, for the URL and for every redirect;
// - at most kMaxRedirects redirects, and none from HTTPS down to plain HTTP;
// - loopback never goes through a proxy from the environment;
// - libcurl's certificate checks, with a private CA bundle from QEV_CA_BUNDLE;
// - a connect time-out, an optional deadline for the whole transfer, and a
//   floor rate: slower than floorBytesPerSecond on average over
//   floorWindowSeconds, the transfer fails (CURLE_OPERATION_TIMEDOUT). A server
//   that stalls is the weakest case of that.
// Any thread; no state of its own.
#pragma once

#include <string>

// As libcurl declares it, so this header does not need curl.h.
typedef void CURL;

namespace engine {

struct CurlOptions {
    static constexpr long kMaxRedirects = 10;
    static constexpr long kDefaultFloorBytesPerSecond = 1024;
    static constexpr long kDefaultFloorWindowSeconds = 60;

    // 0 leaves libcurl's own limit (300 s).
    long connectSeconds = 15;
    // The whole transfer, redirects included; 0: no deadline.
    long totalMilliseconds = 0;
    // 0 bytes or 0 seconds: no floor.
    long floorBytesPerSecond = kDefaultFloorBytesPerSecond;
    long floorWindowSeconds = kDefaultFloorWindowSeconds;
    // False: a 3xx answer is the response.
    bool followRedirects = true;
};

// Sets the URL and the rules above on `easy`; the caller adds its own callbacks.
// False, with `error` saying which option libcurl refused, when a rule cannot be
// set: the transfer must not run without it.
bool applyCurlOptions(CURL* easy, const std::string& url, const CurlOptions& options,
                      std::string* error);

}  // namespace engine
