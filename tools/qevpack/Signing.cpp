/*
 * Makes, loads and uses the Ed25519 keys that sign a release, leaving the cryptography to Ed25519
 * and the text formats to ManifestGuard. Key creation stands apart: it writes a private file and
 * its public twin. For signing, a manifest has to be stamped before its text is signed, since
 * times added later would change the bytes the signature covers. Private key text is wiped from
 * memory by whoever holds it, writeKeyPair or the SigningKey destructor.
 */
#include "Signing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Archives.h"
#include "ToolError.h"
#include "update/Ed25519.h"
#include "update/ManifestGuard.h"

namespace fs = std::filesystem;

namespace {

// Created with mode 0600 from the start, so the key is never readable by others.
void writePrivateFile(const std::string& path, const std::string& bytes) {
    // O_EXCL makes the test for an existing file and the creation one step, so a key that appears
    // in between is not overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw inputError(path + ": cannot create the private key file: " + std::strerror(errno) +
                         (errno == EEXIST ? " (a key is never replaced; remove it first)" : ""));
    }
    size_t written = 0;
    // write may take fewer bytes than asked, so each turn goes on from the count written so far.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Copied first, because close and unlink may change errno.
            const std::string reason = std::strerror(errno);
            ::close(fd);
            ::unlink(path.c_str());
            throw inputError(path + ": cannot write the private key: " + reason);
        }
        written += static_cast<size_t>(n);
    }
    // umask can take bits away from the mode given to open; fchmod sets exactly 0600.
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(path.c_str());
        throw inputError(path + ": cannot finish the private key file: " + std::strerror(errno));
    }
}

}  // namespace

SigningKey::~SigningKey() {
    Ed25519::wipe(privatePem);
}

std::string writeKeyPair(const std::string& keyFile) {
    const std::string publicFile = keyFile + ".pub";
    std::error_code error;
    // Tested before a key is generated, so a leftover KEY.pub stops the run before a private key
    // is written beside a public one that does not match it.
    if (fs::exists(publicFile, error)) {
        throw inputError(publicFile + ": exists; a key is never replaced (remove it first)");
    }
    std::string privatePem;
    std::string publicKey;
    std::string reason;
    if (!Ed25519::generate(privatePem, publicKey, reason)) throw inputError(reason);
    try {
        writePrivateFile(keyFile, privatePem);
    } catch (...) {
        Ed25519::wipe(privatePem);
        throw;
    }
    Ed25519::wipe(privatePem);
    const std::string text = Ed25519::toBase64(publicKey);
    writeFile(publicFile, text + "\n");
    return text;
}

long long parseLifetime(const std::string& option, const std::string& text) {
    const std::string units = "smhd";
    const long long seconds[] = {1, 60, 3600, 24 * 3600};
    // The position in units picks the factor from seconds: for "90m", 'm' is at 1, so the result
    // is 90 * 60 = 5400. The two lists must keep the same order.
    const size_t unit = text.empty() ? std::string::npos : units.find(text.back());
    const std::string digits = text.substr(0, text.empty() ? 0 : text.size() - 1);
    // Six digits at most keep the product small: 999999d is 86,399,913,600 seconds. stoll runs
    // last, on text already known to be digits, so it does not throw.
    if (unit == std::string::npos || digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos || std::stoll(digits) == 0) {
        throw usageError(option + ": '" + text +
                         "' is not a lifetime; write a whole number and d, h, m or s (30d)");
    }
    return std::stoll(digits) * seconds[unit];
}

std::time_t parseMadeTime(const std::string& option, const std::string& text) {
    std::time_t time = 0;
    if (!ManifestGuard::fromUtcText(text, time)) {
        throw usageError(option + ": '" + text +
                         "' is not a UTC time; write it as 2026-01-31T12:00:00Z");
    }
    return time;
}

std::vector<SigningKey> loadSigningKeys(const std::vector<std::string>& files) {
    std::vector<SigningKey> keys;
    for (const std::string& file : files) {
        SigningKey key;
        key.file = file;
        key.privatePem = readFile(file);
        std::string reason;
        if (!Ed25519::publicKeyOf(key.privatePem, key.publicKey, reason)) {
            throw inputError(file + ": " + reason +
                             "; --sign takes the private key file keygen wrote, not KEY.pub");
        }
        // Compares keys rather than paths, so a copy of one key under another name is caught too.
        for (const SigningKey& other : keys) {
            if (other.publicKey == key.publicKey) {
                throw usageError("--sign: " + file + " is the same key as " + other.file);
            }
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

void stampManifest(Json::Value& manifest, const ReleaseSigning& signing) {
    manifest[ManifestGuard::kMadeMember] = ManifestGuard::utcText(signing.made);
    manifest[ManifestGuard::kExpiresMember] =
        ManifestGuard::utcText(signing.made + static_cast<std::time_t>(signing.lifetime));
}

void writeSignatureFile(const std::string& manifestPath, const std::string& bytes,
                        const std::vector<SigningKey>& keys) {
    // Lines are gathered first and written once, so a key that fails to sign leaves no new file
    // with only some of the signatures.
    std::string lines;
    for (const SigningKey& key : keys) {
        std::string signature;
        std::string reason;
        if (!Ed25519::sign(key.privatePem, bytes, signature, reason)) {
            throw inputError(key.file + ": " + reason);
        }
        lines += ManifestGuard::signatureLine(key.publicKey, signature) + "\n";
    }
    writeFile(manifestPath + ManifestGuard::kSignatureSuffix, lines);
}
