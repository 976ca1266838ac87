/*
 * Builds download addresses and file paths from parts that may or may not carry slashes, and tells
 * whether a text is a web address. joinUrl has libcurl split the base, so that only its path
 * changes and a query stays behind it, and joins that path with joinUrlPath. Strings libcurl hands
 * out are released with curl_free, the handle by UrlFree.
 */
#include "update/UpdatePaths.h"

#include <curl/curl.h>

#include <filesystem>
#include <memory>

namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

}  // namespace

std::string joinUrlPath(const std::string& first, const std::string& second) {
    std::string joined;
    for (const std::string* part : {&first, &second}) {
        size_t start = 0;
        while (start < part->size()) {
            // Empty pieces between slashes are dropped, so "a//b/" adds "/a/b". The last piece has
            // no slash after it; taking the size instead sets start past the end and stops the
            // loop.
            size_t slash = part->find('/', start);
            if (slash == std::string::npos) slash = part->size();
            if (slash > start) joined += "/" + part->substr(start, slash - start);
            start = slash + 1;
        }
    }
    return joined.empty() ? "/" : joined;
}

std::string joinUrl(const std::string& base, const std::string& path) {
    const bool hasScheme = base.find("://") != std::string::npos;
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(),
                             CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return base + joinUrlPath("", path);
    }
    char* current = nullptr;
    std::string basePath;
    if (curl_url_get(url.get(), CURLUPART_PATH, &current, 0) == CURLUE_OK && current) {
        basePath = current;
        curl_free(current);
    }
    char* text = nullptr;
    // CURLU_URLENCODE turns a space in the path into %20 and leaves the slashes as separators.
    if (curl_url_set(url.get(), CURLUPART_PATH, joinUrlPath(basePath, path).c_str(),
                     CURLU_URLENCODE) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) {
        return base + joinUrlPath("", path);
    }
    std::string joined = text;
    curl_free(text);
    if (!hasScheme) joined.erase(0, joined.find("://") + 3);
    return joined;
}

bool isWebUrl(const std::string& url) {
    // Without a scheme libcurl would guess one.
    if (url.find("://") == std::string::npos) return false;
    std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    // Both start as null because a failed first read skips the second; curl_free accepts null, so
    // one clean-up serves every outcome.
    char* scheme = nullptr;
    char* host = nullptr;
    const bool read = curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    // libcurl gives the scheme in lower case.
    const bool web = read && scheme && host && *host &&
                     (std::string(scheme) == "http" || std::string(scheme) == "https");
    curl_free(scheme);
    curl_free(host);
    return web;
}

std::string joinPath(const std::string& directory, const std::string& relative) {
    // Without relative_path, operator/ would drop the directory for an absolute right side. "."
    // and ".." are then folded as text, without looking at the disk: "/data/" and "/a/./b" give
    // "/data/a/b".
    const std::filesystem::path below = std::filesystem::path(relative).relative_path();
    return (std::filesystem::path(directory) / below).lexically_normal().string();
}
