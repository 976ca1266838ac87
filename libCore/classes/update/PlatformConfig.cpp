#include "update/PlatformConfig.h"

#include "update/JsonText.h"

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
    hasEntry = !id.empty() && entry.object();
    if (hasEntry) {
        server = entry["upgradeserver"].text();
        path = entry["upgradepath"].text();
    }
    const JsonField own = entry["scheme"];
    const std::string chosen = own.present() ? own.text() : root["scheme"].text("http");
    auto member = [&](const char* key) { return entry[key].present() ? entry[key] : root[key]; };
    cacheBust = member("cachebust").boolean(true);
    const int tries = member("retries").integer(0);
    if (!file.ok()) {
        error = file.error();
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
    scheme = chosen;
    retries = tries;
    return true;
}
