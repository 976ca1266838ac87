// What the self-update knows about this installation, and the two manifest
// requests. The upgrade service owns the one instance. Main thread only, except
// getPlatformID, which the upgrade worker reads (nothing changes it after init).
#pragma once

#include <string>
#include <vector>

#include "update/CHttpNetWork.h"
#include "update/CZVersion.h"

class AutoUpdateEnvironment {
public:
    virtual bool init() = 0;
    virtual std::string getPlatformID() = 0;
    virtual bool isInTestMode() = 0;
    virtual void SetInTestMode(bool on) = 0;
    virtual void refreshDocumentVersion() = 0;
    virtual void checkNewVersion(engine::Ref* target, SEL_HttpResponse selector) = 0;
    virtual void checkNewVersionTestMode(engine::Ref* target, SEL_HttpResponse selector) = 0;
    virtual void donwloadVerDetail(engine::Ref* target, SEL_HttpResponse selector) = 0;
    virtual void donwloadVerDetailInTestMode(engine::Ref* target, SEL_HttpResponse selector) = 0;
    virtual const CZVersion& getClientVersion() const = 0;
    virtual const CZVersion& getDocumentVersion() const = 0;
    virtual std::string getUpgradeServer() = 0;
    virtual std::string getUpgradePath() = 0;
    virtual bool setServerVersion(const char* text) = 0;
    virtual bool setServerMinVersion(const char* text) = 0;
    virtual CZVersion& getServerVersion() = 0;
    virtual CZVersion& getServerMinVersion() = 0;
    virtual bool AllowAutoUpgrade() = 0;
    virtual bool isWifiEnabled() = 0;
    virtual bool addTestVersion(const char* text) = 0;
    virtual bool isTestVersion(const CZVersion& version) = 0;

    // "http", or "https" where the platform file asks for it: the scheme of every
    // manifest and package request.
    virtual std::string getUpgradeScheme() { return "http"; }
    // Kept manifest copies (see ManifestFetch.h) whose content was refused.
    virtual void forgetKeptManifests() {}
    // How often a failed request is tried again; 0: never.
    virtual int getRetries() { return 0; }
    // Whether a release that fails to start is rolled back (see ReleaseRollback.h).
    virtual bool isRollbackOn() { return false; }
    // The Retry-After of the last manifest answer that gave one; -1: none.
    virtual int getLastRetryAfterSeconds() { return -1; }

    // Raw Ed25519 public keys the manifests must be signed with; none: manifests
    // are taken unsigned, and downloadSignature is never called.
    virtual std::vector<std::string> getPublicKeys() { return {}; }
    // Requests the signature file of the version manifest (versionDetail false)
    // or of the package manifest, in the present mode, beside the manifest.
    virtual void downloadSignature(bool versionDetail, engine::Ref* target,
                                   SEL_HttpResponse selector) {
        (void)versionDetail;
        (void)target;
        (void)selector;
    }

    // The service deletes the environment it owns through this base.
    virtual ~AutoUpdateEnvironment() = default;
};

// The script forms of setServerVersion and setServerMinVersion, which give the
// script its text back.
inline const char* AutoUpdateEnvironment_setServerVersion(AutoUpdateEnvironment* self,
                                                          const char* text) {
    self->setServerVersion(text);
    return text;
}
inline const char* AutoUpdateEnvironment_setServerMinVersion(AutoUpdateEnvironment* self,
                                                             const char* text) {
    self->setServerMinVersion(text);
    return text;
}
