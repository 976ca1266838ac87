// A manifest request that asks only for what changed. The body of each manifest
// is kept with its validator (ETag, Last-Modified) in the writable folder's
// "manifests/"; the next request for it says If-None-Match / If-Modified-Since,
// and a 304 hands over the kept body. Either way the body then goes through the
// one hand-over step, so whatever checks a fresh body also checks a kept one.
// A server that sends no validator is asked in full every time. Main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "update/CHttpNetWork.h"

namespace engine {
class HttpClient;
class HttpResponse;
}  // namespace engine

class ManifestStore {
public:
    // folder ends with "/"; created when a body is first kept. No folder: nothing
    // is kept, and every request asks for the whole body.
    ManifestStore() = default;
    explicit ManifestStore(std::string folder) : m_folder(std::move(folder)) {}

    // The conditional headers for `name` fetched from `url` (its address without
    // the query), when a body is kept for that same address; else none.
    std::vector<std::string> conditionalHeaders(const std::string& name,
                                                const std::string& url) const;
    // Keeps body under its validators, replacing the old copy whole; a body
    // without either validator is not kept and the old copy is forgotten.
    bool keep(const std::string& name, const std::string& url, const std::string& etag,
              const std::string& lastModified, const std::string& body) const;
    bool kept(const std::string& name, std::string& body) const;
    void forget(const std::string& name) const;

private:
    std::string m_folder;
};

class ManifestFetch : public engine::Ref {
public:
    // `name` is the manifest's file name ("ver.txt"); the answer goes to
    // target's selector like a CHttpNetWork response (status 304 with the kept
    // body when nothing changed). False when nothing could be sent.
    static bool fetch(const std::string& url, const std::string& name, const ManifestStore& store,
                      engine::Ref* target, SEL_HttpResponse selector, size_t maxBytes);
    // Retry-After of the last answer that gave one, in seconds; -1: none.
    static int lastRetryAfterSeconds();

    ~ManifestFetch() override;

private:
    ManifestFetch(std::string name, std::string address, ManifestStore store, engine::Ref* target,
                  SEL_HttpResponse selector);
    void onResponse(engine::HttpClient* client, engine::HttpResponse* response);
    // The body in hand, fresh or kept: the one place it is handed on.
    void handOver(bool success, int status, const std::string& error, const std::string& body);

    std::string m_name;
    std::string m_address;
    ManifestStore m_store;
    engine::Ref* m_target;
    SEL_HttpResponse m_selector;
};
