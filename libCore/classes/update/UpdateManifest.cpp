#include "update/UpdateManifest.h"

#include <climits>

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
        const Json::Value& s = element["s"];
        if (s.isIntegral()) {
            // A size that cannot be a file's makes every sum after it meaningless.
            if (!s.isInt() || s.asInt() < 0) {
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
