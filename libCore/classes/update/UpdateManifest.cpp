#include "update/UpdateManifest.h"

#include <climits>

#include "engine/base/Log.h"
#include "update/JsonText.h"

namespace UpdateManifest {

bool parseVersions(const char* body, std::size_t length, Versions& out) {
    Json::Value root;
    if (!body || !parseJsonText(body, body + length, root)) return false;
    out.ver = jsonStringMember(root, "ver");
    out.min = jsonStringMember(root, "min");
    out.testVersions.clear();
    const Json::Value tests = root.isObject() ? root["testversions"] : Json::Value();
    if (tests.isArray()) {
        for (const Json::Value& entry : tests) {
            if (entry.isString()) out.testVersions.push_back(entry.asString());
        }
    }
    return true;
}

bool parseReleases(const char* body, std::size_t length, std::vector<Release>& out) {
    out.clear();
    Json::Value root;
    if (!body || !parseJsonText(body, body + length, root) || !root.isObject()) return false;
    const Json::Value& history = root["h"];
    if (!history.isArray()) return false;
    for (const Json::Value& element : history) {
        if (!element.isObject()) continue;
        Release release;
        release.version.fromString(jsonStringMember(element, "v").c_str());
        release.md5 = jsonStringMember(element, "m");
        release.sha256 = jsonStringMember(element, "h256");
        const Json::Value& s = element["s"];
        if (s.isIntegral()) {
            // A size no package can have makes every sum and deadline after it meaningless.
            if (!s.isInt() || s.asInt() < 0 || s.asInt() > kMaxPackageBytes) {
                const std::string given =
                    s.isInt64() ? std::to_string(s.asInt64()) : std::to_string(s.asUInt64());
                engine::logWarning(
                    "package manifest: release \"%s\" gives the size %s; a package is 0 to %lld "
                    "bytes, so the manifest is refused: fix \"s\" on the server",
                    jsonStringMember(element, "v").c_str(), given.c_str(), kMaxPackageBytes);
                out.clear();
                return false;
            }
            release.size = s.asInt();
        }
        const Json::Value& a = element["a"];
        release.app = a.isBool() && a.asBool();
        if (release.app) release.url = jsonStringMember(element, "u");
        out.push_back(std::move(release));
    }
    return true;
}

}  // namespace UpdateManifest
