#include "engine/network/CurlOptions.h"

#include <curl/curl.h>

#include <cstdlib>
#include <strings.h>

namespace engine {
namespace {

// libcurl's own is 16 KiB; packages are megabytes. Each receive takes as much
// as the socket holds, up to this, so the largest libcurl allows means the
// fewest receive, poll, write and progress calls per byte.
const long kReceiveBufferBytes = CURL_MAX_READ_SIZE;

bool isHttps(const std::string& url) {
    return url.size() >= 8 && ::strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace

bool applyCurlOptions(CURL* easy, const std::string& url, const CurlOptions& options,
                      std::string* error) {
    bool ok = true;
    auto set = [&](const char* name, CURLcode code) {
        if (code == CURLE_OK || !ok) return;
        ok = false;
        if (error)
            *error = std::string("libcurl refused ") + name + ": " + curl_easy_strerror(code);
    };
    set("CURLOPT_URL", curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
    // A URL may name no other scheme: file:// or the like would read the device.
    set("CURLOPT_PROTOCOLS_STR", curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    set("CURLOPT_FOLLOWLOCATION",
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L));
    // Enough for any sane redirect chain; a loop ends as a failure.
    set("CURLOPT_MAXREDIRS", curl_easy_setopt(easy, CURLOPT_MAXREDIRS, CurlOptions::kMaxRedirects));
    // Once on HTTPS, a redirect must not put the rest of the exchange in plain text.
    set("CURLOPT_REDIR_PROTOCOLS_STR",
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, isHttps(url) ? "https" : "http,https"));
    set("CURLOPT_NOPROXY", curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1"));
    if (const char* bundle = std::getenv("QEV_CA_BUNDLE"); bundle && *bundle) {
        set("CURLOPT_CAINFO", curl_easy_setopt(easy, CURLOPT_CAINFO, bundle));
    }
    set("CURLOPT_CONNECTTIMEOUT",
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectSeconds));
    set("CURLOPT_TIMEOUT_MS",
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalMilliseconds));
    const bool floor = options.floorBytesPerSecond > 0 && options.floorWindowSeconds > 0;
    set("CURLOPT_LOW_SPEED_LIMIT",
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, floor ? options.floorBytesPerSecond : 0L));
    set("CURLOPT_LOW_SPEED_TIME",
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, floor ? options.floorWindowSeconds : 0L));
    set("CURLOPT_BUFFERSIZE", curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes));
    // Timer signals would hit whichever thread runs; name resolution blocks instead.
    set("CURLOPT_NOSIGNAL", curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    return ok;
}

}  // namespace engine
