/*
 * Sends a GET for a manifest with headers drawn from the copy kept on disk, then turns the answer
 * into one call of the target's selector. The fetch object carries the name, address, store and
 * target from the send to the answer, where the request's callback leads into onResponse. There a
 * 304 is answered with the kept body, a failure passes on its code and error text, and a success
 * is stored before it is handed over. The store is two files per name, the body and a ".validator"
 * text, and conditional headers come out only when both can be read.
 */
#include "update/ManifestFetch.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "storage/StoragePlatform.h"

namespace {

// Shared by all fetches and rewritten by each answer that arrives, so one without a usable
// Retry-After sets it back to -1.
int retryAfter = -1;

bool readWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    bytes = out.str();
    return !in.bad();
}

// Through a temporary file, so a reader never sees half a file.
bool writeWhole(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The flush pushes buffered bytes out while a failure, such as a full disk, can still be
        // seen; the file at path is untouched until the rename.
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Validators are stored one per line and go out again as request headers, so a line break inside
// one would start a second line or header.
bool oneLine(const std::string& value) {
    return value.find_first_of("\r\n") == std::string::npos;
}

// A query that changes from call to call must not make the same manifest look like another:
// "host/ver.txt?t=5" gives "host/ver.txt". Without a '?' find gives npos and the whole text is
// kept.
std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find('?'));
}

}  // namespace

std::vector<std::string> ManifestStore::conditionalHeaders(const std::string& name,
                                                           const std::string& url) const {
    if (m_folder.empty()) return {};
    std::string text;
    std::string body;
    // The body is read only to prove that it exists: a conditional request without it could bring
    // a 304 with nothing to hand over.
    if (!readWhole(m_folder + name + ".validator", text) || !kept(name, body)) return {};
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> headers;
    bool sameAddress = false;
    while (std::getline(lines, line)) {
        if (line == "url " + withoutQuery(url)) sameAddress = true;
        // The values start after "etag " (5 characters) and "last-modified " (14), so the line
        // etag "abc" becomes If-None-Match: "abc".
        if (line.rfind("etag ", 0) == 0) headers.push_back("If-None-Match: " + line.substr(5));
        if (line.rfind("last-modified ", 0) == 0)
            headers.push_back("If-Modified-Since: " + line.substr(14));
    }
    // Headers are gathered before the address is known to match, then dropped if it does not: a
    // validator from another address says nothing about this one.
    return sameAddress ? headers : std::vector<std::string>();
}

bool ManifestStore::keep(const std::string& name, const std::string& url, const std::string& etag,
                         const std::string& lastModified, const std::string& body) const {
    if (m_folder.empty()) return false;
    if ((etag.empty() && lastModified.empty()) || !oneLine(etag) || !oneLine(lastModified) ||
        !oneLine(url)) {
        forget(name);
        return false;
    }
    if (!storage_platform::isDirectory(m_folder) && !storage_platform::createDirectory(m_folder)) {
        return false;
    }
    std::string validator = "url " + withoutQuery(url) + "\n";
    if (!etag.empty()) validator += "etag " + etag + "\n";
    if (!lastModified.empty()) validator += "last-modified " + lastModified + "\n";
    // The validator goes last: without its body it is never used.
    forget(name);
    // Both old files are gone by now, so if either write fails no validator is left and the next
    // request asks for the whole body.
    return writeWhole(m_folder + name, body) &&
           writeWhole(m_folder + name + ".validator", validator);
}

bool ManifestStore::kept(const std::string& name, std::string& body) const {
    return !m_folder.empty() && readWhole(m_folder + name, body);
}

void ManifestStore::forget(const std::string& name) const {
    if (m_folder.empty()) return;
    std::remove((m_folder + name + ".validator").c_str());
    std::remove((m_folder + name).c_str());
}

ManifestFetch::ManifestFetch(std::string name, std::string address, ManifestStore store,
                             engine::Ref* target, SEL_HttpResponse selector)
    : m_name(std::move(name)),
      m_address(std::move(address)),
      m_store(std::move(store)),
      m_target(target),
      m_selector(selector) {
    // Keeps the target alive while the request is under way; the destructor gives the reference
    // back. A null target is allowed, and the answer is then only stored.
    if (m_target) m_target->retain();
}

ManifestFetch::~ManifestFetch() {
    if (m_target) m_target->release();
}

int ManifestFetch::lastRetryAfterSeconds() {
    return retryAfter;
}

bool ManifestFetch::fetch(const std::string& url, const std::string& name,
                          const ManifestStore& store, engine::Ref* target,
                          SEL_HttpResponse selector, size_t maxBytes) {
    auto* fetch = new ManifestFetch(name, url, store, target, selector);
    auto* request = new engine::HttpRequest();
    request->setRequestType(engine::HttpRequest::Type::GET);
    request->setUrl(url);
    request->setMaxResponseSize(maxBytes);
    request->setHeaders(store.conditionalHeaders(name, url));
    request->setResponseCallback(
        fetch, [fetch](engine::HttpClient* client, engine::HttpResponse* response) {
            fetch->onResponse(client, response);
        });
    engine::HttpClient::getInstance()->send(request);
    request->release();
    // The request holds it until the answer is routed.
    fetch->release();
    return true;
}

void ManifestFetch::onResponse(engine::HttpClient*, engine::HttpResponse* response) {
    if (!response) return;
    const int code = response->getResponseCode();
    engine::trace("update", "response code: %d", code);
    const std::string retry = response->getResponseHeader("Retry-After");
    // Takes only a plain count of seconds of at most six digits, so stoi cannot overflow: "120"
    // gives 120, while a date, an empty value or "1000000" gives -1.
    retryAfter = !retry.empty() && retry.find_first_not_of("0123456789") == std::string::npos &&
                         retry.size() < 7
                     ? std::stoi(retry)
                     : -1;
    if (code == 304) {
        std::string body;
        if (m_store.kept(m_name, body)) return handOver(true, 304, std::string(), body);
        // With nothing left on disk the next request carries no conditional headers, so it does
        // not run into the same 304 again.
        m_store.forget(m_name);
        engine::logWarning(
            "%s: the server said 304 (not modified) but no copy of %s is kept; "
            "the next check asks for it whole",
            m_address.c_str(), m_name.c_str());
        return handOver(false, 304, "304 without a kept copy", std::string());
    }
    if (!response->isSucceed()) {
        return handOver(false, code, response->getErrorBuffer(), std::string());
    }
    const std::vector<char>* bytes = response->getResponseData();
    const std::string body(bytes->data(), bytes->size());
    // The result is ignored on purpose: a body that could not be kept is still handed over, at the
    // cost of a full request next time.
    m_store.keep(m_name, m_address, response->getResponseHeader("ETag"),
                 response->getResponseHeader("Last-Modified"), body);
    handOver(true, code, std::string(), body);
}

void ManifestFetch::handOver(bool success, int status, const std::string& error,
                             const std::string& body) {
    if (m_target && m_selector) {
        // Zero-terminated on purpose, as every manifest receiver takes a C text.
        (m_target->*m_selector)(success, status, error.c_str(), body.c_str(), 0);
    }
}
