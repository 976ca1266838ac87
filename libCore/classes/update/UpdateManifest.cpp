/*
 * Turns the raw bytes of the two server manifests into plain structs: the text is parsed into a
 * jsoncpp tree, then the members are picked out by name and type. The functions share no state, so
 * notJsonReason parses the body again to word the message for a refusal. A body that cannot be
 * parsed gives false, while a list entry of the wrong type is skipped.
 */
#include "update/UpdateManifest.h"

#include <climits>

#include "engine/base/Log.h"
#include "update/JsonText.h"

namespace UpdateManifest {

std::string notJsonReason(const char* body, std::size_t length) {
    if (!body || length == 0) return "an empty body, not JSON";
    Json::Value root;
    std::string reason;
    if (parseJsonText(body, body + length, root, &reason)) return std::string();
    // jsoncpp's words, made one line: "Line N, Column M: what".
    const std::size_t at = reason.find("Line ");
    const std::size_t comma = reason.find(',', at);
    const std::size_t colon = reason.find(": ", comma);
    if (at != 0 || comma == std::string::npos || colon == std::string::npos) {
        return "not JSON (" + reason + ")";
    }
    return "not JSON at line " + reason.substr(5, comma - 5) + " (" + reason.substr(colon + 2) +
           ")";
}

bool parseVersions(const char* body, std::size_t length, Versions& out) {
    Json::Value root;
    if (!body || !parseJsonText(body, body + length, root)) return false;
    out.ver = jsonStringMember(root, "ver");
    out.min = jsonStringMember(root, "min");
    out.testVersions.clear();
    // jsoncpp allows a lookup by name on an object but not on an array or a number, hence the
    // test. A body such as [] is still JSON: the result is true, with no test versions.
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
        // A size that is absent, a string or a fraction is passed over and leaves release.size at
        // 0.
        if (s.isIntegral()) {
            // A size no package can have makes every sum and deadline after it meaningless.
            if (!s.isInt() || s.asInt() < 0 || s.asInt() > kMaxPackageBytes) {
                // The text is made from the 64-bit value because asInt throws beyond int:
                // 3000000000 fails isInt but prints whole. The unsigned form serves values above
                // the signed 64-bit range.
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
        // Only the JSON value true counts; 1 or "true" leaves app false, and then "u" is not read.
        release.app = a.isBool() && a.asBool();
        if (release.app) release.url = jsonStringMember(element, "u");
        out.push_back(std::move(release));
    }
    return true;
}

}  // namespace UpdateManifest
