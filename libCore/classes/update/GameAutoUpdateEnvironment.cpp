/*
 * Loads the game's update settings and version, builds the manifest addresses from them and starts
 * the requests for manifests and signatures. init() comes first, since the addresses, the document
 * version's path and the choice of keeping manifests rest on fields it fills. A manifest request
 * makes its URL, gives it the chosen scheme and goes through fetchManifest(); a signature request
 * derives its URL from the manifest's and goes straight to the network. Answers go to the caller's
 * target and selector, and the caller passes the versions it finds back through the setters.
 */
#include "update/GameAutoUpdateEnvironment.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "storage/CZFileUtils.h"
#include "update/GameStartReport.h"
#include "update/ManifestGuard.h"
#include "update/ManifestFetch.h"
#include "update/PlatformConfig.h"
#include "update/UpdateManifest.h"
#include "util/CZHost.h"

namespace {

// The pattern must take two strings and then a long, in this order: server, path, time. The
// pattern is a variable here, so a mismatch may pass the compiler unnoticed.
std::string format(const char* pattern, const std::string& server, const std::string& path,
                   long now) {
    char url[2048];
    std::snprintf(url, sizeof url, pattern, server.c_str(), path.c_str(), now);
    return url;
}

// Returns false so that init() can report and leave in one statement. The report also fails a game
// start that is under way.
bool refuse(const std::string& reason) {
    GameStartReport::fail(reason);
    return false;
}

}  // namespace

bool GameAutoUpdateEnvironment::init() {
    auto* files = engine::FileUtils::getInstance();
    const std::string writable = files->getWritablePath();
    // Only the marker's presence counts; its content is not read. SetInTestMode() can change the
    // mode later, until init() runs again.
    m_inTestMode = files->isFileExist(writable + "upgradetest.dat");

    const char* const config = PlatformConfig::kFileName;
    std::string bytes;
    if (!CZFileUtils::shareFileUtils()->readArchiveEntry(config, bytes)) {
        return refuse(std::string(config) + ": not in the main archive rvqapzd.bat");
    }
    PlatformConfig platform;
    std::string error;
    const bool read = platform.read(bytes, error);
    // These three are copied before the result is checked, so they survive a refusal. The fields
    // further down are set only once the platform checks have passed; on a first run that stops
    // earlier they keep their defaults: "http", cache busting on, no retries, no rollback.
    m_platformID = platform.id;
    m_upgradeServer = platform.server;
    m_upgradePath = platform.path;
    // The read error goes first: after a failed read, an empty id or a missing entry would be a
    // consequence, not the cause.
    if (!read) return refuse(error);
    if (m_platformID.empty()) return refuse(std::string(config) + ": no \"id\" text");
    if (!platform.hasEntry) {
        return refuse(std::string(config) + ": no object \"params\".platform_" + m_platformID);
    }
    m_upgradeScheme = platform.scheme;
    m_publicKeys = platform.publicKeys;
    m_cacheBust = platform.cacheBust;
    m_retries = platform.retries;
    m_rollback = platform.rollback;

    if (!files->isFileExist("version.txt")) {
        return refuse("version.txt: missing beside rvqapzd.bat (the app's own version)");
    }
    engine::Data version = files->getFileData(files->fullPathForFilename("version.txt"), "rb");
    // The file's data comes with a length, so the string is built from both; c_str() then gives
    // fromString() a terminated text.
    const std::string text(reinterpret_cast<const char*>(version.bytes()), version.size());
    m_clientVersion.fromString(text.c_str());
    if (m_clientVersion.empty()) return refuse("version.txt: holds no version (a.b.c.d)");
    return true;
}

// The path contains the platform id, so this needs a successful init() before it.
void GameAutoUpdateEnvironment::refreshDocumentVersion() {
    auto* files = engine::FileUtils::getInstance();
    const std::string path = files->getWritablePath() + "/" + m_platformID + "/version.txt";
    if (!files->isFileExist(path)) return;
    engine::Data data = files->getFileData(path, "rb");
    std::istringstream in(std::string(reinterpret_cast<const char*>(data.bytes()), data.size()));
    std::string word;
    in >> word;
    m_documentVersion.fromString(word.c_str());
}

// The time is a parameter, so the same arguments and settings give the same address.
std::string GameAutoUpdateEnvironment::versionUrl(bool testMode, long now) const {
    const std::string url =
        format(testMode ? "http://%s%s/ver_test.txt?d=t=%ld" : "http://%s%s/ver.txt?d=t=%ld",
               m_upgradeServer, m_upgradePath, now);
    return withScheme(m_cacheBust ? url : url.substr(0, url.find('?')));
}

std::string GameAutoUpdateEnvironment::versionDetailUrl(bool testMode, long now) const {
    const std::string url = format(
        testMode ? "http://%s%s/verdetail_test.txt?t=%ld" : "http://%s%s/verdetail.txt?t=%ld",
        m_upgradeServer, m_upgradePath, now);
    return withScheme(m_cacheBust ? url : url.substr(0, url.find('?')));
}

namespace {

// Fetching and forgetting both get their store here, so that they work on the same folder.
ManifestStore keptManifests() {
    return ManifestStore(engine::FileUtils::getInstance()->getWritablePath() + "manifests/");
}

// The four request methods below pick their name by position, so the order must stay: 0 and 1 for
// the version manifest, 2 and 3 for the detail, the test form second.
const char* const kManifestNames[] = {"ver.txt", "ver_test.txt", "verdetail.txt",
                                      "verdetail_test.txt"};

}  // namespace

// The name identifies the kept copy, apart from the URL. It must be one of kManifestNames, or
// forgetKeptManifests() would pass it over.
void GameAutoUpdateEnvironment::fetchManifest(const std::string& url, const char* name,
                                              engine::Ref* target, SEL_HttpResponse selector) {
    // Manifests are kept and asked for conditionally only at stable addresses: a
    // game that busts caches wants every answer fresh, and a validator of one
    // second (Last-Modified, or a copy that kept its files' times) can call a
    // replaced manifest unchanged.
    ManifestFetch::fetch(url, name, m_cacheBust ? ManifestStore() : keptManifests(), target,
                         selector, UpdateManifest::kMaxBodyBytes);
}

// Goes through the normal and the test names whatever the current mode is, so no copy from the
// other mode stays behind.
void GameAutoUpdateEnvironment::forgetKeptManifests() {
    const ManifestStore store = keptManifests();
    for (const char* name : kManifestNames) store.forget(name);
}

int GameAutoUpdateEnvironment::getLastRetryAfterSeconds() {
    return ManifestFetch::lastRetryAfterSeconds();
}

std::string GameAutoUpdateEnvironment::withScheme(const std::string& url) const {
    return m_upgradeScheme == "http" ? url : m_upgradeScheme + url.substr(4);
}

void GameAutoUpdateEnvironment::checkNewVersion(engine::Ref* target, SEL_HttpResponse selector) {
    const std::string url = versionUrl(false, static_cast<long>(std::time(nullptr)));
    fetchManifest(url, kManifestNames[0], target, selector);
}

void GameAutoUpdateEnvironment::checkNewVersionTestMode(engine::Ref* target,
                                                        SEL_HttpResponse selector) {
    const std::string url = versionUrl(true, static_cast<long>(std::time(nullptr)));
    fetchManifest(url, kManifestNames[1], target, selector);
}

void GameAutoUpdateEnvironment::donwloadVerDetail(engine::Ref* target, SEL_HttpResponse selector) {
    const std::string url = versionDetailUrl(false, static_cast<long>(std::time(nullptr)));
    fetchManifest(url, kManifestNames[2], target, selector);
}

void GameAutoUpdateEnvironment::donwloadVerDetailInTestMode(engine::Ref* target,
                                                            SEL_HttpResponse selector) {
    const std::string url = versionDetailUrl(true, static_cast<long>(std::time(nullptr)));
    engine::trace("update", "versiondetailurl.getCString() %s", url.c_str());
    fetchManifest(url, kManifestNames[3], target, selector);
}

std::string GameAutoUpdateEnvironment::signatureUrl(const std::string& manifestUrl) {
    std::string url = manifestUrl;
    // The suffix belongs to the file name, so it goes before the query: "ver.txt?d=t=5" becomes
    // "ver.txt.sig?d=t=5". Without a query find() gives npos, the largest value, and min() picks
    // the end of the text.
    url.insert(std::min(url.find('?'), url.size()), ManifestGuard::kSignatureSuffix);
    return url;
}

// The mode comes from m_inTestMode, while the manifest requests have one method for each mode. The
// caller must have used the method that fits the flag, or the signature belongs to the other
// manifest.
void GameAutoUpdateEnvironment::downloadSignature(bool versionDetail, engine::Ref* target,
                                                  SEL_HttpResponse selector) {
    const long now = static_cast<long>(std::time(nullptr));
    const std::string manifest =
        versionDetail ? versionDetailUrl(m_inTestMode, now) : versionUrl(m_inTestMode, now);
    CHttpNetWork::shareHttpNetWork()->Get(signatureUrl(manifest).c_str(), 0, target, selector,
                                          UpdateManifest::kMaxBodyBytes);
}

// A null text is read as an empty one; the result is fromString()'s own.
bool GameAutoUpdateEnvironment::setServerVersion(const char* text) {
    return m_serverVersion.fromString(text ? text : "");
}

bool GameAutoUpdateEnvironment::setServerMinVersion(const char* text) {
    return m_serverMinVersion.fromString(text ? text : "");
}

// Both must hold: WiFi is switched on and the current connection runs over it.
bool GameAutoUpdateEnvironment::isWifiEnabled() {
    CZHost* host = CZHost::get();
    return host->isWIFIEnabled() && host->getNetState() == CZHost::ConnWiFi;
}

// A null or unreadable text adds nothing. Duplicates are kept, which makes no difference to
// isTestVersion(), as it stops at the first match.
bool GameAutoUpdateEnvironment::addTestVersion(const char* text) {
    CZVersion version;
    if (!text || !version.fromString(text)) return false;
    m_testVersions.push_back(version);
    return true;
}

bool GameAutoUpdateEnvironment::isTestVersion(const CZVersion& version) {
    for (const CZVersion& test : m_testVersions) {
        if (test == version) return true;
    }
    return false;
}
