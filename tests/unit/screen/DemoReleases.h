// The demo game's releases and update-server folder, built once per test
// process by the repository's own release script with the real qevpack, for an
// update server at 127.0.0.1:port.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace screen_test {

struct DemoReleases {
    std::string root;  // releases/VERSION and server/ below it

    std::string release(const std::string& version) const { return root + "/releases/" + version; }
    std::string server() const { return root + "/server"; }

    // Empty root when the script failed.
    static DemoReleases build(int port) {
        char pattern[] = "/tmp/qev-demo-XXXXXX";
        DemoReleases releases;
        if (!::mkdtemp(pattern)) return releases;
        const std::string command =
            std::string("/usr/bin/python3 ") + QEV_SOURCE_DIR + "/demo/tools/make_releases.py " +
            pattern + " 127.0.0.1:" + std::to_string(port) + " " + QEV_QEVPACK + " > /dev/null";
        if (std::system(command.c_str()) == 0) releases.root = pattern;
        return releases;
    }
};

}  // namespace screen_test
