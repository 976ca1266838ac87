// The demo game's releases and update-server folder, built by the repository's
// own release script with the real qevpack, for an update server at
// 127.0.0.1:port; removed again with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace screen_test {

class DemoReleases {
public:
    // root() is empty when the script failed.
    explicit DemoReleases(int port) {
        char pattern[] = "/tmp/qev-demo-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        const std::string command =
            std::string("/usr/bin/python3 ") + QEV_SOURCE_DIR + "/demo/tools/make_releases.py " +
            pattern + " 127.0.0.1:" + std::to_string(port) + " " + QEV_QEVPACK + " > /dev/null";
        made_ = pattern;
        if (std::system(command.c_str()) == 0) root_ = made_;
    }
    ~DemoReleases() {
        std::error_code error;
        if (!made_.empty()) std::filesystem::remove_all(made_, error);
    }
    DemoReleases(const DemoReleases&) = delete;
    DemoReleases& operator=(const DemoReleases&) = delete;

    // releases/VERSION and server/ below it.
    const std::string& root() const { return root_; }
    std::string release(const std::string& version) const { return root_ + "/releases/" + version; }
    std::string server() const { return root_ + "/server"; }

private:
    std::string made_;
    std::string root_;
};

}  // namespace screen_test
