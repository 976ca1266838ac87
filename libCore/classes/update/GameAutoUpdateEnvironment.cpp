#include "update/GameAutoUpdateEnvironment.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "storage/CZFileUtils.h"
#include "update/GameStartReport.h"
#include "update/JsonText.h"
#include "update/UpdateManifest.h"
#include "util/CZHost.h"

namespace {

std::string format(const char* pattern, const std::string& server, const std::string& path,
                   long now) {
    char url[2048];
    std::snprintf(url, sizeof url, pattern, server.c_str(), path.c_str(), now);
    return url;
}

bool refuse(const std::string& reason) {
    GameStartReport::fail(reason);
    return false;
}

// jsoncpp's "* Line 3, Column 5\n  Missing ',' ...\n" on one line.
std::string oneLine(const std::string& errors) {
    std::string line;
    std::istringstream in(errors);
    std::string part;
    while (std::getline(in, part)) {
        const size_t begin = part.find_first_not_of(" *");
        if (begin == std::string::npos) continue;
        if (!line.empty()) line += ": ";
        line += part.substr(begin);
    }
    return line;
}

}  // namespace

bool GameAutoUpdateEnvironment::init() {
    auto* files = engine::FileUtils::getInstance();
    const std::string writable = files->getWritablePath();
    m_inTestMode = files->isFileExist(writable + "upgradetest.dat");

    const char* const config = "config/platform.json";
    std::string bytes;
    if (!CZFileUtils::shareFileUtils()->readArchiveEntry(config, bytes)) {
        return refuse(std::string(config) + ": not in the main archive rvqapzd.bat");
    }
    Json::Value root;
    std::string errors;
    if (!parseJsonText(bytes.data(), bytes.data() + bytes.size(), root, &errors)) {
        return refuse(std::string(config) + ": " + oneLine(errors));
    }
    if (!root.isObject()) return refuse(std::string(config) + ": not a JSON object");
    m_platformID = jsonStringMember(root, "id");
    if (m_platformID.empty()) return refuse(std::string(config) + ": no \"id\" text");
    const Json::Value& params = root["params"];
    const std::string section = "platform_" + m_platformID;
    if (!params.isObject() || !params[section].isObject()) {
        return refuse(std::string(config) + ": no object \"params\"." + section);
    }
    const Json::Value& entry = params[section];
    m_upgradeServer = jsonStringMember(entry, "upgradeserver");
    m_upgradePath = jsonStringMember(entry, "upgradepath");
    std::string scheme = jsonStringMember(entry, "scheme");
    if (scheme.empty()) scheme = jsonStringMember(root, "scheme");
    if (scheme.empty()) scheme = "http";
    if (scheme != "http" && scheme != "https") {
        return refuse(std::string(config) + ": \"scheme\" is \"" + scheme +
                      "\"; use \"http\" or \"https\"");
    }
    m_upgradeScheme = scheme;

    if (!files->isFileExist("version.txt")) {
        return refuse("version.txt: missing beside rvqapzd.bat (the app's own version)");
    }
    engine::Data version = files->getFileData(files->fullPathForFilename("version.txt"), "rb");
    const std::string text(reinterpret_cast<const char*>(version.bytes()), version.size());
    m_clientVersion.fromString(text.c_str());
    if (m_clientVersion.empty()) return refuse("version.txt: holds no version (a.b.c.d)");
    return true;
}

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

std::string GameAutoUpdateEnvironment::versionUrl(bool testMode, long now) const {
    return withScheme(
        format(testMode ? "http://%s%s/ver_test.txt?d=t=%ld" : "http://%s%s/ver.txt?d=t=%ld",
               m_upgradeServer, m_upgradePath, now));
}

std::string GameAutoUpdateEnvironment::versionDetailUrl(bool testMode, long now) const {
    return withScheme(format(
        testMode ? "http://%s%s/verdetail_test.txt?t=%ld" : "http://%s%s/verdetail.txt?t=%ld",
        m_upgradeServer, m_upgradePath, now));
}

std::string GameAutoUpdateEnvironment::withScheme(const std::string& url) const {
    return m_upgradeScheme == "http" ? url : m_upgradeScheme + url.substr(4);
}

void GameAutoUpdateEnvironment::checkNewVersion(engine::Ref* target, SEL_HttpResponse selector) {
    const std::string url = versionUrl(false, static_cast<long>(std::time(nullptr)));
    CHttpNetWork::shareHttpNetWork()->Get(url.c_str(), 0, target, selector,
                                          UpdateManifest::kMaxBodyBytes);
}

void GameAutoUpdateEnvironment::checkNewVersionTestMode(engine::Ref* target,
                                                        SEL_HttpResponse selector) {
    const std::string url = versionUrl(true, static_cast<long>(std::time(nullptr)));
    CHttpNetWork::shareHttpNetWork()->Get(url.c_str(), 0, target, selector,
                                          UpdateManifest::kMaxBodyBytes);
}

void GameAutoUpdateEnvironment::donwloadVerDetail(engine::Ref* target, SEL_HttpResponse selector) {
    const std::string url = versionDetailUrl(false, static_cast<long>(std::time(nullptr)));
    CHttpNetWork::shareHttpNetWork()->Get(url.c_str(), 0, target, selector,
                                          UpdateManifest::kMaxBodyBytes);
}

void GameAutoUpdateEnvironment::donwloadVerDetailInTestMode(engine::Ref* target,
                                                            SEL_HttpResponse selector) {
    const std::string url = versionDetailUrl(true, static_cast<long>(std::time(nullptr)));
    engine::trace("update", "versiondetailurl.getCString() %s", url.c_str());
    CHttpNetWork::shareHttpNetWork()->Get(url.c_str(), 0, target, selector,
                                          UpdateManifest::kMaxBodyBytes);
}

bool GameAutoUpdateEnvironment::setServerVersion(const char* text) {
    return m_serverVersion.fromString(text ? text : "");
}

bool GameAutoUpdateEnvironment::setServerMinVersion(const char* text) {
    return m_serverMinVersion.fromString(text ? text : "");
}

bool GameAutoUpdateEnvironment::isWifiEnabled() {
    CZHost* host = CZHost::get();
    return host->isWIFIEnabled() && host->getNetState() == CZHost::ConnWiFi;
}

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
