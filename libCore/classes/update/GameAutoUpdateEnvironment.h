// The environment of the game: "config/platform.json" of the main archive, the
// built-in "version.txt", the document "version.txt" and the test-mode marker
// "upgradetest.dat" of the writable path.
#pragma once

#include <ctime>
#include <vector>

#include "update/AutoUpdateEnvironment.h"

class GameAutoUpdateEnvironment : public AutoUpdateEnvironment {
public:
    // False, keeping what was read so far, when the platform file is missing or
    // not JSON, names no platform or no entry for it, or the built-in
    // "version.txt" is missing or holds no version.
    bool init() override;
    std::string getPlatformID() override { return m_platformID; }
    bool isInTestMode() override { return m_inTestMode; }
    void SetInTestMode(bool on) override { m_inTestMode = on; }
    // A missing file leaves the document version as it was.
    void refreshDocumentVersion() override;
    void checkNewVersion(engine::Ref* target, SEL_HttpResponse selector) override;
    void checkNewVersionTestMode(engine::Ref* target, SEL_HttpResponse selector) override;
    void donwloadVerDetail(engine::Ref* target, SEL_HttpResponse selector) override;
    void donwloadVerDetailInTestMode(engine::Ref* target, SEL_HttpResponse selector) override;
    const CZVersion& getClientVersion() const override { return m_clientVersion; }
    const CZVersion& getDocumentVersion() const override { return m_documentVersion; }
    std::string getUpgradeServer() override { return m_upgradeServer; }
    std::string getUpgradePath() override { return m_upgradePath; }
    std::string getUpgradeScheme() override { return m_upgradeScheme; }
    bool setServerVersion(const char* text) override;
    bool setServerMinVersion(const char* text) override;
    CZVersion& getServerVersion() override { return m_serverVersion; }
    CZVersion& getServerMinVersion() override { return m_serverMinVersion; }
    bool AllowAutoUpgrade() override { return true; }
    bool isWifiEnabled() override;
    bool addTestVersion(const char* text) override;
    bool isTestVersion(const CZVersion& version) override;
    std::vector<std::string> getPublicKeys() override { return m_publicKeys; }
    void downloadSignature(bool versionDetail, engine::Ref* target,
                           SEL_HttpResponse selector) override;

    // The manifest addresses at a given time, in seconds since 1970 (without the
    // time query when the platform file says "cachebust": false).
    std::string versionUrl(bool testMode, long now) const;
    std::string versionDetailUrl(bool testMode, long now) const;
    // The signature file's address: the manifest's, its file name followed by ".sig".
    static std::string signatureUrl(const std::string& manifestUrl);
    // The protocol's http:// form turned to the chosen scheme.
    std::string withScheme(const std::string& url) const;
    void forgetKeptManifests() override;
    int getRetries() override { return m_retries; }
    int getLastRetryAfterSeconds() override;
    bool isRollbackOn() override { return m_rollback; }

private:
    void fetchManifest(const std::string& url, const char* name, engine::Ref* target,
                       SEL_HttpResponse selector);

    bool m_inTestMode = false;
    bool m_cacheBust = true;
    int m_retries = 0;
    bool m_rollback = false;
    std::string m_platformID;
    std::string m_upgradeServer;
    std::string m_upgradePath;
    // "scheme" of the platform entry, else of the whole file; "http" without one.
    std::string m_upgradeScheme = "http";
    CZVersion m_clientVersion;
    CZVersion m_documentVersion;
    CZVersion m_serverVersion;
    CZVersion m_serverMinVersion;
    std::vector<CZVersion> m_testVersions;
    std::vector<std::string> m_publicKeys;
};
