// Signed releases: Ed25519 key files, and what `release --sign` adds to an
// update-server folder (each package's SHA-256, the manifests' times, a
// signature file beside each manifest). Failures throw ToolError.
#pragma once

#include <json/value.h>

#include <ctime>
#include <string>
#include <vector>

// Writes a new key pair: keyFile the PEM private key (mode 0600, never
// replaced), keyFile + ".pub" the public key as base64. Returns the base64
// public key, the form config/platform.json lists.
std::string writeKeyPair(const std::string& keyFile);

struct SigningKey {
    std::string file;
    std::string privatePem;  // wiped when the key goes
    std::string publicKey;   // raw
    SigningKey() = default;
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    SigningKey(SigningKey&&) = default;
    ~SigningKey();
};

struct ReleaseSigning {
    static constexpr long long kDefaultLifetime = 30LL * 24 * 3600;

    std::vector<std::string> keyFiles;  // none: the release is not signed
    std::time_t made = 0;
    long long lifetime = kDefaultLifetime;  // seconds from made to expiry

    bool enabled() const { return !keyFiles.empty(); }
};

// "30d", "12h", "90m" or "45s" in seconds; a usage error names option and text.
long long parseLifetime(const std::string& option, const std::string& text);
// A UTC time such as 2026-01-31T12:00:00Z; a usage error otherwise.
std::time_t parseMadeTime(const std::string& option, const std::string& text);

// Each file read and checked as an Ed25519 private key before anything is written.
std::vector<SigningKey> loadSigningKeys(const std::vector<std::string>& files);
// Adds the "made" and "expires" members.
void stampManifest(Json::Value& manifest, const ReleaseSigning& signing);
// Writes manifestPath + ".sig": one line per key over the exact bytes.
void writeSignatureFile(const std::string& manifestPath, const std::string& bytes,
                        const std::vector<SigningKey>& keys);
