#include "util/CZHost.h"

#include <atomic>

#include "engine/base/Log.h"

namespace {

class NoHost : public CZHost {
public:
    bool createDirectory(const char*) override { return absent("createDirectory"); }
    bool isDirectoryExists(const char*) override { return absent("isDirectoryExists"); }
    bool removeDirectory(const char*) override { return absent("removeDirectory"); }
    bool copyFile(const char*, const char*, bool) override { return absent("copyFile"); }
    bool deleteFile(const char*) override { return absent("deleteFile"); }
    bool copyAssetsDir(const char*, const char*, std::string* reason) override {
        if (reason) *reason = "no host is installed to copy the app's assets";
        return absent("copyAssetsDir");
    }
    bool isWIFIEnabled() override { return absent("isWIFIEnabled"); }
    unsigned int getNetState() override { return absent("getNetState"); }
    int64_t GetCurTimeFrom1970() override { return absent("GetCurTimeFrom1970"); }
    int64_t GetUnixTimeFromStringTime(const char*) override {
        return absent("GetUnixTimeFromStringTime");
    }
    void MessageBox(const char*, const char*, int, const CGameUtility::MessageBoxParams&) override {
        absent("MessageBox");
    }
    void openExplorer(const char*) override { absent("openExplorer"); }
    void enabledScreenLocked(bool) override { absent("enabledScreenLocked"); }

private:
    // One false serves all the return types: it becomes 0 for the integer calls. A message box
    // asked for here never calls its callback.
    static bool absent(const char* operation) {
        engine::log("no host installed: %s answers nothing", operation);
        return false;
    }
};

// Read by the workers too.
std::atomic<CZHost*> installed{nullptr};

}  // namespace

CZHost* CZHost::get() {
    // Loaded once into a local, so an install(nullptr) on another thread between the test and the
    // return cannot yield null.
    CZHost* host = installed.load();
    static NoHost none;
    return host ? host : &none;
}

void CZHost::install(CZHost* host) {
    installed = host;
}
