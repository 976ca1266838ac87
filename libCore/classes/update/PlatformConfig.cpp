/*
 * Fills the settings from the JSON text, preferring the platform's own entry over the top level
 * for those that may stand in both. Type errors are not tested at each lookup: the JsonFile
 * gathers them, and read asks for them once after fetching the values. Range and form checks
 * follow, so they work on values of the right type.
 */
#include "update/PlatformConfig.h"

#include "update/Ed25519.h"
#include "update/JsonText.h"

namespace {

// False, with error naming the element, for an entry that is no public key.
bool readPublicKeys(const JsonField& list, std::vector<std::string>& keys, std::string& error) {
    for (const JsonField& element : list.elements()) {
        const std::string text = element.text();
        std::string key;
        if (!element.value().isString()) continue;  // the file's error already
        // Valid base64 is not enough, as the length must fit as well: 32 raw bytes make the 44
        // characters named in the message.
        if (!Ed25519::fromBase64(text, key) || key.size() != Ed25519::kPublicKeyBytes) {
            error = std::string(PlatformConfig::kFileName) + ": " + element.path() + " is \"" +
                    text +
                    "\", not an Ed25519 public key; use the base64 text qevpack keygen printed "
                    "(44 characters)";
            return false;
        }
        keys.push_back(key);
    }
    return true;
}

}  // namespace

// The reset to defaults keeps keys or flags from an earlier read out of this one.
bool PlatformConfig::read(const std::string& text, std::string& error) {
    *this = PlatformConfig();
    JsonFile file(kFileName);
    if (!file.parse(text)) {
        error = file.error();
        return false;
    }
    const JsonField root = file.root();
    id = root["id"].text();
    const JsonField entry = root["params"]["platform_" + id];
    // Without an id the lookup is for the bare name "platform_"; the id test keeps such an entry
    // from counting.
    hasEntry = !id.empty() && entry.object();
    if (hasEntry) {
        server = entry["upgradeserver"].text();
        path = entry["upgradepath"].text();
    }
    const JsonField own = entry["scheme"];
    const std::string chosen = own.present() ? own.text() : root["scheme"].text("http");
    // Presence decides, not the value: "rollback": false in the entry wins over true at the top
    // level.
    auto member = [&](const char* key) { return entry[key].present() ? entry[key] : root[key]; };
    std::string keyError;
    const bool keysRead = readPublicKeys(member("publickeys"), publicKeys, keyError);
    cacheBust = member("cachebust").boolean(true);
    rollback = member("rollback").boolean(false);
    const int tries = member("retries").integer(0);
    // Asked before keysRead, because a key element that is no string was skipped above and is
    // known only to the file's error.
    if (!file.ok()) {
        error = file.error();
        return false;
    }
    if (!keysRead) {
        error = keyError;
        return false;
    }
    if (server.find("://") != std::string::npos) {
        error = std::string(kFileName) + ": params.platform_" + id + ".upgradeserver is \"" +
                server + "\": scheme in upgradeserver (write host[:port] only)";
        return false;
    }
    if (chosen != "http" && chosen != "https") {
        error = std::string(kFileName) + ": \"scheme\" is \"" + chosen +
                "\"; use \"http\" or \"https\"";
        return false;
    }
    if (tries < 0 || tries > kMaxRetries) {
        error = std::string(kFileName) + ": \"retries\" is " + std::to_string(tries) +
                "; use 0 to " + std::to_string(kMaxRetries);
        return false;
    }
    // Set only after the checks, so a refused value never reaches the fields and they stay "http"
    // and 0.
    scheme = chosen;
    retries = tries;
    return true;
}
