// What a game that lists public keys takes from its update server: a manifest
// whose exact bytes one of those keys signed, that has not expired, and whose
// version is not older than the newest one this install took before. The last
// is kept in a small file of the writable path, so neither a replayed old
// manifest nor one held back by whoever is on the path sets an install back for
// longer than the manifest's expiry. qevpack writes signature files and times
// through the same helpers. Any thread, but one guard per file at a time.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "update/CZVersion.h"

class ManifestGuard {
public:
    // A manifest's signature file is its name and this, beside it on the server.
    static constexpr const char* kSignatureSuffix = ".sig";
    // In the writable path: one line per manifest name, "NAME VERSION".
    static constexpr const char* kAcceptedFile = "acceptedmanifests.txt";
    // Members of both manifests, as UTC times (utcText).
    static constexpr const char* kMadeMember = "made";
    static constexpr const char* kExpiresMember = "expires";

    // One line of a signature file: the key's id (Ed25519::keyId), a space and
    // the base64 signature. A file holds one line per signing key.
    static std::string signatureLine(const std::string& publicKey, const std::string& signature);
    // "2026-01-31T12:00:00Z"; fromUtcText takes exactly that form and no other.
    static std::string utcText(std::time_t time);
    static bool fromUtcText(const std::string& text, std::time_t& time);

    // keys: raw Ed25519 public keys; writablePath ends with "/".
    ManifestGuard(std::vector<std::string> keys, std::string writablePath);

    // Each false gives reason, one English sentence naming the manifest.
    bool verifySignature(const std::string& name, const std::string& body,
                         const std::string& signatures, std::string& reason) const;
    bool checkExpiry(const std::string& name, const std::string& body, std::time_t now,
                     std::string& reason) const;
    bool checkVersion(const std::string& name, const CZVersion& offered, std::string& reason) const;
    // All three checks; on success offered becomes the newest accepted version
    // of that name (a failure to keep it is logged and does not refuse).
    bool admit(const std::string& name, const std::string& body, const std::string& signatures,
               const CZVersion& offered, std::time_t now, std::string& reason);

    // The empty version when none was accepted yet.
    CZVersion accepted(const std::string& name) const;

private:
    std::string acceptedPath() const { return m_writablePath + kAcceptedFile; }
    bool record(const std::string& name, const CZVersion& version) const;

    std::vector<std::string> m_keys;
    std::string m_writablePath;
};
