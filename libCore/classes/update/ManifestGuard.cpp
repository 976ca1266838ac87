/*
 * Decides whether a manifest may be used by passing it through signature, expiry and version
 * checks, stopping at the first refusal with a reason. The signature comes first because the
 * expiry time is read from the body and means something only once those bytes are verified. After
 * all three pass, admit raises the stored floor for that manifest name. The floor lives in a text
 * file that is read again for each query, so the object caches no versions.
 */
#include "update/ManifestGuard.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/base/Log.h"
#include "update/Ed25519.h"
#include "update/JsonText.h"

namespace {

std::string keyCount(size_t count) {
    return std::to_string(count) + (count == 1 ? " key" : " keys");
}

// Pairs are split at white space, so neither a name nor a version may contain any. A missing file
// gives an empty map, and a name listed twice keeps its later version.
std::map<std::string, std::string> readAccepted(const std::string& path) {
    std::map<std::string, std::string> lines;
    std::ifstream in(path);
    std::string name;
    std::string version;
    while (in >> name >> version) lines[name] = version;
    return lines;
}

}  // namespace

std::string ManifestGuard::signatureLine(const std::string& publicKey,
                                         const std::string& signature) {
    return Ed25519::keyId(publicKey) + " " + Ed25519::toBase64(signature);
}

std::string ManifestGuard::utcText(std::time_t time) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

bool ManifestGuard::fromUtcText(const std::string& text, std::time_t& time) {
    std::tm parts{};
    int used = 0;
    // %n stores how many characters were used and is not counted in the result, hence 6. Comparing
    // it with the size refuses trailing text; if the final "Z" is missing, used stays 0 and the
    // text is refused too.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &used) != 6 ||
        static_cast<size_t>(used) != text.size()) {
        return false;
    }
    // std::tm counts years from 1900 and months from 0, so 2026-01 becomes 126 and 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::time_t read = timegm(&parts);
    // A day or hour out of range normalises to another time: not the same text.
    if (utcText(read) != text) return false;
    // Reached only when the round trip gives the same text: "2026-02-30T00:00:00Z" would come back
    // as 2 March, and "2026-1-31T12:00:00Z", which sscanf accepts, would come back with a padded
    // month.
    time = read;
    return true;
}

ManifestGuard::ManifestGuard(std::vector<std::string> keys, std::string writablePath)
    : m_keys(std::move(keys)), m_writablePath(std::move(writablePath)) {}

bool ManifestGuard::verifySignature(const std::string& name, const std::string& body,
                                    const std::string& signatures, std::string& reason) const {
    std::istringstream lines(signatures);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string id;
        std::string text;
        std::string signature;
        // A malformed line is skipped rather than fatal, so a line for another key can still
        // verify the manifest.
        if (!(words >> id >> text) || !Ed25519::fromBase64(text, signature)) continue;
        for (const std::string& key : m_keys) {
            // The id only picks which key to try; acceptance rests on verify over the exact bytes
            // of body. With no keys nothing is accepted.
            if (Ed25519::keyId(key) == id && Ed25519::verify(key, body, signature)) return true;
        }
    }
    reason = "signature of " + name + " does not verify with any of " + keyCount(m_keys.size());
    return false;
}

bool ManifestGuard::checkExpiry(const std::string& name, const std::string& body, std::time_t now,
                                std::string& reason) const {
    Json::Value root;
    if (!parseJsonText(body.data(), body.data() + body.size(), root) || !root.isObject()) {
        reason = name + " is not a JSON object";
        return false;
    }
    const std::string expires = jsonStringMember(root, kExpiresMember);
    std::time_t until = 0;
    // A missing time is refused rather than read as "never expires", since such a manifest could
    // be replayed without limit.
    if (expires.empty()) {
        reason = name + " has no \"" + kExpiresMember +
                 "\" time; a signed release carries one (qevpack release --sign KEY --expires "
                 "30d)";
        return false;
    }
    if (!fromUtcText(expires, until)) {
        reason = name + ": \"" + kExpiresMember + "\" is \"" + expires +
                 "\", not a UTC time such as 2026-01-31T12:00:00Z";
        return false;
    }
    // The manifest is valid strictly before its time; at the very second of expiry it is already
    // refused.
    if (now >= until) {
        reason = name + " expired at " + expires + " (now " + utcText(now) +
                 "); publish a fresh signed release";
        return false;
    }
    return true;
}

bool ManifestGuard::checkVersion(const std::string& name, const CZVersion& offered,
                                 std::string& reason) const {
    const CZVersion before = accepted(name);
    // An equal version passes, so the same release can be offered again at each check.
    if (offered < before) {
        reason = name + " offers " + offered.toString() + ", older than " + before.toString() +
                 " accepted before";
        return false;
    }
    return true;
}

bool ManifestGuard::admit(const std::string& name, const std::string& body,
                          const std::string& signatures, const CZVersion& offered, std::time_t now,
                          std::string& reason) {
    if (!verifySignature(name, body, signatures, reason) || !checkExpiry(name, body, now, reason) ||
        !checkVersion(name, offered, reason)) {
        return false;
    }
    // The file is written only when the floor rises, so repeated checks of one release leave it
    // alone.
    if (accepted(name) < offered && !record(name, offered)) {
        engine::logWarning(
            "%s: could not keep %s as the newest accepted %s; an older one would "
            "pass until it is kept: check the writable folder",
            acceptedPath().c_str(), offered.toString().c_str(), name.c_str());
    }
    return true;
}

CZVersion ManifestGuard::accepted(const std::string& name) const {
    const auto lines = readAccepted(acceptedPath());
    CZVersion version;
    const auto found = lines.find(name);
    if (found != lines.end()) version.fromString(found->second.c_str());
    return version;
}

bool ManifestGuard::record(const std::string& name, const CZVersion& version) const {
    // The file holds the floors of all manifest names, so the others are read first and written
    // back with the changed one.
    auto lines = readAccepted(acceptedPath());
    lines[name] = version.toString();
    // Written beside and renamed over, so a crash leaves the old floor, never none.
    const std::string saving = acceptedPath() + ".saving";
    {
        std::ofstream out(saving, std::ios::trunc);
        for (const auto& [manifest, accepted] : lines) out << manifest << " " << accepted << "\n";
        out.flush();
        if (!out) return false;
    }
    // The stream was closed at the end of its block, so the complete text is in place before it
    // takes the real name.
    return std::rename(saving.c_str(), acceptedPath().c_str()) == 0;
}
