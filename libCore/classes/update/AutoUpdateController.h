// The self-update from start to end, as a state machine driven by HTTP
// responses, download events, message-box answers and the upgrade service's
// reports. Never blocks; main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "update/AutoUpdateServ.h"
#include "update/CZVersion.h"
#include "update/HttpGetFile.h"
#include "update/UpdateManifest.h"
#include "update/RetryPolicy.h"

class AutoUpdateViewDelegate;

struct VersionDetailInfo {
    CZVersion version;
    int size = 0;
    std::string md5;
    // Checked beside the MD5 when set (signed manifests); empty: not checked.
    std::string sha256;
    std::string fileName;
    std::string localPath;
    bool needDownload = true;
};

class AutoUpdateController : public engine::Ref, public AutoUpdateServ::AutoUpdateDelegate {
public:
    AutoUpdateController();
    ~AutoUpdateController() override;

    // False when the text tables cannot be loaded.
    bool init();
    void setAutoUpdateServ(AutoUpdateServ* service) { m_autoUpdateServ = service; }
    // Not owned; needed before startUpgrade (delayed calls run on its node).
    void setAutoUpdateViewDelegate(AutoUpdateViewDelegate* view) { m_viewDelegate = view; }
    // Starts, or after a stop restarts, the whole flow.
    void startUpgrade();
    CZVersion getClientVersion() const;
    // The document directory first, then the app's own resources.
    void setSearchPathWithDocument();
    static std::string getFormatedDownloadSize(int bytes);

    // What a console beside the screen hears of each package download (the
    // desktop prints it): the bytes received of the transfer's total (0:
    // unknown), and `done` once the file arrived whole and passed its checks.
    struct DownloadProgress {
        std::string file;
        int index = 0;  // from 1, of `count` packages
        int count = 0;
        long long received = 0;
        long long total = 0;
        bool done = false;
    };
    using DownloadListener = void (*)(const DownloadProgress& progress);
    // One for the process, called after the view; null: none. Main thread.
    static void setDownloadListener(DownloadListener listener);

    void onCheckNewVersion(bool success, int status, const char* error, const char* body, int tag);
    void onDownloadVersionDetail(bool success, int status, const char* error, const char* body,
                                 int tag);
    void onHttpGetFile(HttpGetFile::MessageKind event, int code, int total, int received);
    // The signature files of the two manifests, where the platform file lists keys.
    void onVersionSignature(bool success, int status, const char* error, const char* body, int tag);
    void onVersionDetailSignature(bool success, int status, const char* error, const char* body,
                                  int tag);

    void onRequstUpgradeNew(int answer);
    void onRequstUpgradeClientNew(int answer);
    void onMsgBoxUpdateInTestModeCallBack(int answer);
    void onRequestGotoHomePage(int answer);
    void onReequestClientOld(int answer);
    void onRequestWifi(int answer);

    void OnUpdateLocalVersionError(AutoUpdateServ::ErrorCode code) override;
    void OnUpdateLocalVersionStep(const char* version) override;
    void OnUpdateLocalVersionComplete() override;

    const std::vector<VersionDetailInfo*>& getPackages() const { return m_packages; }
    int getTotalBytes() const { return m_totalBytes; }
    int getDoneBytes() const { return m_doneBytes; }
    const std::string& getHomePageUrl() const { return m_homePageUrl; }

    // Runs `then` after `seconds`; the default runs it from an action on the view's node.
    using Wait = std::function<void(double seconds, std::function<void()> then)>;
    // The retries' clock and dice (a number in [0, 1)); tests replace them to
    // see the waits without waiting.
    void setRetryClock(Wait wait, std::function<double()> unitRandom);
    void setRetryPolicy(const RetryPolicy& policy) { m_retryPolicy = policy; }
    HttpGetFile* getHttpGetFile() const { return m_httpGetFile; }
    // Why the last run took no manifest from the server; empty when it took them.
    const std::string& getManifestRefusal() const { return m_manifestRefusal; }

private:
    // Where the package is downloaded from, for log lines.
    std::string packageUrl(const VersionDetailInfo* info) const;
    void reportDownload(const VersionDetailInfo* info, long long received, long long total,
                        bool done) const;

    void checkNewVersion();
    void takeVersions(const UpdateManifest::Versions& versions);
    void checkVersionDetail();
    void takeReleases(const std::vector<UpdateManifest::Release>& releases);
    // Manifests must be signed: the platform file lists public keys.
    bool signedManifests();
    // "ver.txt", "verdetail_test.txt", ... as the present mode asks for it.
    std::string manifestName(bool versionDetail);
    // False, having refused the manifest, unless the signature file arrived,
    // its signature verifies, the manifest has not expired and offered is not
    // older than the version of that manifest accepted before.
    bool admitManifest(bool versionDetail, bool success, int status, const char* error,
                       const char* signatures, const CZVersion& offered);
    // A signed manifest that is not taken: logged, and the game starts on what it has.
    void refuseManifest(const std::string& reason);
    void TestUpdateMessageBox();
    void UpgradeMessageBox();
    void UpgradeClientMessageBox();
    void RequestGotoHomePageMessageBox();
    void doDownloadClient();
    void beginUpgrade();
    void beginDownloadPackages();
    void startPackageDownload();
    void nextDownloadPackage();
    void upgradeLocalVersion();
    void upgradeLocalVersionAndroid();
    void upgradeLocalVersionIOS();
    void onUpgradeComplete();
    void stopWithError(const char* key);
    // Stops with error key, logging why at error level for the console and
    // keeping it for the desktop's last line.
    void stopWithReason(const char* key, const std::string& reason);
    // Where the manifest is fetched from, without the time query, for log lines.
    std::string manifestUrl(bool versionDetail);
    void stopWithCancel(const char* key);
    void clearPackages();
    // Runs member 0.1 seconds later on the view's node.
    void delayedCall(void (AutoUpdateController::*member)());
    // Schedules `step` again when the platform file allows another try; false
    // when the tries are used up.
    bool retryLater(void (AutoUpdateController::*step)(), int retryAfterSeconds, const char* what);

    AutoUpdateServ* m_autoUpdateServ = nullptr;
    AutoUpdateViewDelegate* m_viewDelegate = nullptr;
    int m_totalBytes = 0;
    int m_currentFileBytes = 0;
    int m_packageIndex = 0;
    int m_doneBytes = 0;
    std::string m_homePageUrl;
    std::vector<VersionDetailInfo*> m_packages;
    HttpGetFile* m_httpGetFile = nullptr;
    // A signed manifest's body while its signature file is on the way.
    std::string m_manifestBody;
    // That body came from the kept copy (a 304), and whether one such copy
    // was already fetched again in this run.
    bool m_manifestWasKept = false;
    bool m_refetchedKeptManifest = false;
    // The server's newest release was rolled back here: the package manifest is
    // read for the newest release before it that was not.
    bool m_pastRolledBack = false;
    std::string m_manifestRefusal;
    // Tries of the current step that failed.
    int m_failedTries = 0;
    RetryPolicy m_retryPolicy;
    Wait m_wait;
    std::function<double()> m_unitRandom;
};
