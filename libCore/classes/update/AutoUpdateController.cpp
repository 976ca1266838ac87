/*
 * Runs the update as a chain of callbacks: fetch the version file, compare, fetch the release
 * list, pick packages, download and check them one by one, then hand them to AutoUpdateServ to
 * install. With public keys configured, each manifest also waits for its signature before it is
 * used. The steps share members such as m_packages, the 1-based m_packageIndex, the byte counters
 * and m_failedTries, so one run must follow another, not overlap it. The view delegate hears of
 * progress and of the end, and its node supplies the timer for delayed steps and retries.
 */
#include "update/AutoUpdateController.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/nodes/Node.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "storage/CZFileUtils.h"
#include "storage/Sha256.h"
#include "storage/StoragePlatform.h"
#include "util/CGameUtility.h"
#include "update/AutoUpdateViewDelegate.h"
#include "update/GameStartReport.h"
#include "update/HttpGetFile.h"
#include "update/LanguageLib.h"
#include "update/ManifestGuard.h"
#include "update/PlatformConfig.h"
#include "update/PartialDownload.h"
#include "update/UpdateManifest.h"
#include "update/UpdatePaths.h"

namespace {

constexpr float kDelaySeconds = 0.1f;

// The answer to the new-app question, kept until its delayed handling.
int _result = 0;

// A null body counts as empty, so the parsers get a length of 0 with it.
size_t bodyLength(const char* body) {
    return body ? std::char_traits<char>::length(body) : 0;
}

// Server text as a log may show it: control bytes escaped, so it cannot fake lines.
std::string printable(const std::string& value) {
    // A line feed between "a" and "b" comes out as a\x0ab. Bytes from 0x80 up pass unchanged,
    // which keeps UTF-8 text readable.
    std::string shown;
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// Why a request failed, in the words a developer searches for.
std::string requestFailure(int status, const char* error) {
    // A failure with status 200 or no status falls through to the error text, since "HTTP 200"
    // would explain nothing.
    if (status > 0 && status != 200) return "HTTP " + std::to_string(status);
    const std::string text = error ? error : "";
    // Drops whatever follows the phrase, so the wording is the same for every address.
    if (text.rfind("connection refused", 0) == 0) return "connection refused";
    return text.empty() ? "no response" : text;
}

std::string text(const char* key) {
    return LanguageLib::getInstance()->getStringWithPlatform(key);
}

void showBox(const std::string& text, const std::string& title, int buttons, void* userData,
             CGameUtility::MessageBoxCallback callback) {
    CGameUtility::MessageBox(text.c_str(), title.c_str(), buttons, userData, callback);
}

AutoUpdateController* controllerOf(void* userData) {
    return static_cast<AutoUpdateController*>(userData);
}

// The download job retains its listener; relaying through this object keeps the
// job (owned by the controller) from keeping the controller alive.
class DownloadRelay : public engine::Ref {
public:
    // The pointer is not retained, which is what avoids the ownership cycle.
    explicit DownloadRelay(AutoUpdateController* controller) : controller_(controller) {}
    void onEvent(HttpGetFile::MessageKind event, int code, int total, int received) {
        controller_->onHttpGetFile(event, code, total, received);
    }

private:
    AutoUpdateController* controller_;
};

}  // namespace

namespace alertEntry {

// Message boxes take a plain function and a void pointer. Each function here turns that pointer
// back into the controller, so showBox must be given this as its user data.
void _onRequstUpgradeNew(CGameUtility::MessageResult answer, void* userData) {
    controllerOf(userData)->onRequstUpgradeNew(answer);
}
void _onRequstUpgradeClientNew(CGameUtility::MessageResult answer, void* userData) {
    controllerOf(userData)->onRequstUpgradeClientNew(answer);
}
void _onRequstUpdateInTestMode(CGameUtility::MessageResult answer, void* userData) {
    controllerOf(userData)->onMsgBoxUpdateInTestModeCallBack(answer);
}
void _onRequestGotoHomePage(CGameUtility::MessageResult answer, void* userData) {
    controllerOf(userData)->onRequestGotoHomePage(answer);
}
void _onReequestClientOld(CGameUtility::MessageResult answer, void* userData) {
    controllerOf(userData)->onReequestClientOld(answer);
}
void _onRequestWifi(CGameUtility::MessageResult answer, void* userData) {
    controllerOf(userData)->onRequestWifi(answer);
}

}  // namespace alertEntry

// The do-while makes the macro one statement, usable in an if without braces. Without a delegate
// the call's arguments are not evaluated either.
#define NOTIFY(call)                              \
    do {                                          \
        if (m_viewDelegate) m_viewDelegate->call; \
    } while (0)

AutoUpdateController::AutoUpdateController() : m_httpGetFile(new HttpGetFile()) {
    auto* relay = new DownloadRelay(this);
    m_httpGetFile->setSelector(relay, httpgetfile_selector(DownloadRelay::onEvent));
    // Drops the reference from new; the one the job took keeps the relay alive.
    relay->release();
}

AutoUpdateController::~AutoUpdateController() {
    delete m_httpGetFile;
    clearPackages();
}

bool AutoUpdateController::init() {
    return LanguageLib::getInstance()->init();
}

void AutoUpdateController::clearPackages() {
    for (VersionDetailInfo* info : m_packages) delete info;
    m_packages.clear();
}

// Runs a member from the view node's action queue after kDelaySeconds, so the present callback,
// often a message box answer, can return first. Without a node the step is not run.
void AutoUpdateController::delayedCall(void (AutoUpdateController::*member)()) {
    engine::Node* node = m_viewDelegate ? m_viewDelegate->getViewNode() : nullptr;
    if (!node) {
        QEV_ASSERT(false, "AutoUpdateController: a delayed call needs the view's node");
        return;
    }
    // Holds a reference for the pending action; the lambda gives it back after the member has run.
    retain();
    node->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kDelaySeconds),
                                                           engine::CallFunc::create([this, member] {
                                                               (this->*member)();
                                                               // This may be the last reference, so nothing may
                                                               // touch the controller after it.
                                                               release();
                                                           })));
}

// Replaces the timer and the random source of retryLater. With an empty wait, retries go through
// the view's node; with an empty random source, a generator is created on first use.
void AutoUpdateController::setRetryClock(Wait wait, std::function<double()> unitRandom) {
    m_wait = std::move(wait);
    m_unitRandom = std::move(unitRandom);
}

// Schedules step again and returns true, or returns false when the caller must report the failure
// itself. The count in m_failedTries is shared by the requests, and each success resets it, so
// every request starts with the full number of retries.
bool AutoUpdateController::retryLater(void (AutoUpdateController::*step)(), int retryAfterSeconds,
                                      const char* what) {
    const int retries = m_autoUpdateServ->getEnvironment()->getRetries();
    // With 3 retries, failures at counts 0, 1 and 2 are scheduled again and the next one, at count
    // 3, gives up: four attempts in all.
    if (m_failedTries >= retries) return false;
    if (!m_unitRandom) {
        // The generator sits behind a shared pointer so that copies of the function advance one
        // sequence instead of each repeating it.
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        m_unitRandom = [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
    }
    // Computed before the count goes up, so the policy sees 0 for the first retry.
    const double seconds =
        m_retryPolicy.delaySeconds(m_failedTries, retryAfterSeconds, m_unitRandom());
    ++m_failedTries;
    engine::logWarning("update: %s failed; trying again in %.1f s (retry %d of %d)", what, seconds,
                       m_failedTries, retries);
    // Keeps the controller alive until the retry has run. The branch that finds no timer must undo
    // this before it returns.
    retain();
    auto again = [this, step] {
        (this->*step)();
        release();
    };
    if (m_wait) {
        m_wait(seconds, again);
    } else if (engine::Node* node = m_viewDelegate ? m_viewDelegate->getViewNode() : nullptr) {
        node->runAction(engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(static_cast<float>(seconds)),
            engine::CallFunc::create(again)));
    } else {
        release();
        return false;
    }
    return true;
}

// Entry point of a run. It clears what an earlier run left: the retry count, the one permitted
// refetch and the rollback mark. A disallowed upgrade reports completion at once, so the view can
// go on.
void AutoUpdateController::startUpgrade() {
    m_failedTries = 0;
    m_refetchedKeptManifest = false;
    m_pastRolledBack = false;
    GameStartReport::updateStopped(std::string());
    AutoUpdateEnvironment* environment = m_autoUpdateServ->getEnvironment();
    if (!environment->AllowAutoUpgrade()) {
        onUpgradeComplete();
    } else if (environment->isInTestMode()) {
        delayedCall(&AutoUpdateController::TestUpdateMessageBox);
    } else {
        checkNewVersion();
    }
}

void AutoUpdateController::TestUpdateMessageBox() {
    showBox(text("Upgrade_TestUpdateModeRequest"), text("Upgrade_TestUpdateModeRequestTitle"),
            CGameUtility::mbbtnYesNo, this, alertEntry::_onRequstUpdateInTestMode);
}

// Any answer but Yes or OK turns test mode off, and the check then goes on against the normal
// files instead of stopping.
void AutoUpdateController::onMsgBoxUpdateInTestModeCallBack(int answer) {
    m_autoUpdateServ->getEnvironment()->SetInTestMode(answer == CGameUtility::MsgResultYes ||
                                                      answer == CGameUtility::MsgResultOK);
    delayedCall(&AutoUpdateController::checkNewVersion);
}

// Also entered again by retryLater and by the refetch in admitManifest, so the view may get this
// notice more than once in a run.
void AutoUpdateController::checkNewVersion() {
    NOTIFY(notifyCheckNewVersion());
    AutoUpdateEnvironment* environment = m_autoUpdateServ->getEnvironment();
    if (environment->isInTestMode()) {
        environment->checkNewVersionTestMode(
            this, httpresponse_selector(AutoUpdateController::onCheckNewVersion));
    } else {
        environment->checkNewVersion(
            this, httpresponse_selector(AutoUpdateController::onCheckNewVersion));
    }
}

// The answer leads to one of four ends: another try later, a stop with a network error, a wait for
// the signature, or, for unsigned manifests, parsing and takeVersions at once.
void AutoUpdateController::onCheckNewVersion(bool success, int status, const char* error,
                                             const char* body, int tag) {
    NOTIFY(notifyCheckNewVersionResponse(success, status, error, body, tag));
    AutoUpdateEnvironment* environment = m_autoUpdateServ->getEnvironment();
    if (!success) {
        if (retryLater(&AutoUpdateController::checkNewVersion,
                       environment->getLastRetryAfterSeconds(), "the version check"))
            return;
        return stopWithReason("Upgrade_ErrorNetwork",
                              manifestUrl(false) + ": " + requestFailure(status, error));
    }
    m_failedTries = 0;
    if (signedManifests()) {
        // The signature arrives in a later callback and must be checked against exactly these
        // bytes, so they are kept as a member.
        m_manifestBody.assign(body ? body : "");
        // Status 304 means that the server sent no new body and this one is a copy kept from
        // before; admitManifest may then ask once for a fresh one.
        m_manifestWasKept = status == 304;
        environment->downloadSignature(
            false, this, httpresponse_selector(AutoUpdateController::onVersionSignature));
        return;
    }
    UpdateManifest::Versions versions;
    if (!UpdateManifest::parseVersions(body, bodyLength(body), versions)) {
        // A body that does not parse must not be kept, or a later 304 would bring it back.
        environment->forgetKeptManifests();
        return stopWithReason(
            "Upgrade_ErrorData",
            manifestUrl(false) + ": " + UpdateManifest::notJsonReason(body, bodyLength(body)));
    }
    takeVersions(versions);
}

void AutoUpdateController::onVersionSignature(bool success, int status, const char* error,
                                              const char* body, int) {
    UpdateManifest::Versions versions;
    // Parsed before the signature is checked because the guard needs the offered version. Nothing
    // from it is acted on until admitManifest has returned true.
    const bool parsed =
        UpdateManifest::parseVersions(m_manifestBody.data(), m_manifestBody.size(), versions);
    CZVersion offered;
    offered.fromString(versions.ver.c_str());
    if (!admitManifest(false, success, status, error, body, offered)) return;
    if (!parsed) {
        m_autoUpdateServ->getEnvironment()->forgetKeptManifests();
        return stopWithError("Upgrade_ErrorData");
    }
    takeVersions(versions);
}

// Stores the server's versions in the environment, then decides. A comparison of 0 ends the run as
// complete and -1 as an error, while 1 and 2 both fetch the release list; takeReleases later tells
// them apart.
void AutoUpdateController::takeVersions(const UpdateManifest::Versions& versions) {
    AutoUpdateEnvironment* environment = m_autoUpdateServ->getEnvironment();
    environment->setServerVersion(versions.ver.c_str());
    environment->setServerMinVersion(versions.min.c_str());
    for (const std::string& test : versions.testVersions) {
        environment->addTestVersion(test.c_str());
    }
    // Tested before the comparison, because a rolled-back server release still needs the release
    // list: an intermediate release may be usable. The mark also makes takeReleases compare
    // without regard to the rollback.
    m_pastRolledBack = m_autoUpdateServ->isServerReleaseRolledBack();
    if (m_pastRolledBack) return checkVersionDetail();
    switch (m_autoUpdateServ->compareWithServerVersion()) {
        case 0:
            onUpgradeComplete();
            break;
        case -1:
            stopWithError("Upgrade_InvalidVersion");
            break;
        case 1:
        case 2:
            checkVersionDetail();
            break;
        default:
            QEV_ASSERT(false, "unexpected version comparison");
            break;
    }
}

// Like checkNewVersion, this can run again for a retry or a refetch.
void AutoUpdateController::checkVersionDetail() {
    NOTIFY(notifyCheckVersionDetail());
    AutoUpdateEnvironment* environment = m_autoUpdateServ->getEnvironment();
    const SEL_HttpResponse selector =
        httpresponse_selector(AutoUpdateController::onDownloadVersionDetail);
    if (environment->isInTestMode()) {
        environment->donwloadVerDetailInTestMode(this, selector);
    } else {
        environment->donwloadVerDetail(this, selector);
    }
}

// Same pattern as onCheckNewVersion, for the release list: retry or stop on failure, wait for the
// signature when keys are set, otherwise parse and go on to takeReleases.
void AutoUpdateController::onDownloadVersionDetail(bool success, int status, const char* error,
                                                   const char* body, int tag) {
    NOTIFY(notifyCheckVersionDetailResponse(success, status, error, body, tag));
    if (!success) {
        if (retryLater(&AutoUpdateController::checkVersionDetail,
                       m_autoUpdateServ->getEnvironment()->getLastRetryAfterSeconds(),
                       "the package manifest request"))
            return;
        return stopWithReason("Upgrade_ErrorNetwork",
                              manifestUrl(true) + ": " + requestFailure(status, error));
    }
    m_failedTries = 0;
    if (signedManifests()) {
        m_manifestBody.assign(body ? body : "");
        m_manifestWasKept = status == 304;
        m_autoUpdateServ->getEnvironment()->downloadSignature(
            true, this, httpresponse_selector(AutoUpdateController::onVersionDetailSignature));
        return;
    }
    std::vector<UpdateManifest::Release> releases;
    if (!UpdateManifest::parseReleases(body, bodyLength(body), releases)) {
        m_autoUpdateServ->getEnvironment()->forgetKeptManifests();
        std::string why = UpdateManifest::notJsonReason(body, bodyLength(body));
        // An empty reason means the body was JSON but not of the expected shape, so the message
        // names the array instead.
        if (why.empty()) why = "no valid array \"h\" (the list of releases)";
        return stopWithReason("Upgrade_ErrorData", manifestUrl(true) + ": " + why);
    }
    takeReleases(releases);
}

// Beyond the signature, this requires a usable SHA-256 for each package that could be installed,
// before takeReleases sees the list.
void AutoUpdateController::onVersionDetailSignature(bool success, int status, const char* error,
                                                    const char* body, int) {
    std::vector<UpdateManifest::Release> releases;
    const bool parsed =
        UpdateManifest::parseReleases(m_manifestBody.data(), m_manifestBody.size(), releases);
    // What the manifest offers is the newest release it lists.
    CZVersion offered;
    for (const UpdateManifest::Release& release : releases) {
        if (offered < release.version) offered = release.version;
    }
    if (!admitManifest(true, success, status, error, body, offered)) return;
    if (!parsed) {
        m_autoUpdateServ->getEnvironment()->forgetKeptManifests();
        return stopWithError("Upgrade_ErrorData");
    }
    bool reset = false;
    const CZVersion current = m_autoUpdateServ->getClientVersionInfo(reset);
    const std::string name = manifestName(true);
    for (const UpdateManifest::Release& release : releases) {
        // App releases and releases not newer than the client are not downloaded as packages, so a
        // missing digest there does no harm.
        if (release.app || !(release.version > current)) continue;
        // Digests are later compared as text with fileSha256Hex, which writes lowercase, so an
        // uppercase digest could not match any file.
        if (release.sha256.size() != 64 ||
            release.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
            return refuseManifest(name + ": release " + release.version.toString() +
                                  " gives no SHA-256 (\"h256\", 64 lowercase hexadecimal "
                                  "digits); sign the release with qevpack release --sign KEY");
        }
    }
    takeReleases(releases);
}

// Having at least one public key is the whole switch: it makes the flow fetch signatures, check
// them and copy the SHA-256 values into the packages.
bool AutoUpdateController::signedManifests() {
    return !m_autoUpdateServ->getEnvironment()->getPublicKeys().empty();
}

// Yields "ver.txt", "verdetail.txt" or, in test mode, "ver_test.txt" and "verdetail_test.txt".
// Both the URL in messages and the name given to the guard come from here.
std::string AutoUpdateController::manifestName(bool versionDetail) {
    const bool test = m_autoUpdateServ->getEnvironment()->isInTestMode();
    return std::string(versionDetail ? "verdetail" : "ver") + (test ? "_test.txt" : ".txt");
}

// Returns true when the manifest may be used. On false the flow has already been sent elsewhere,
// to a refusal or a new request, so the caller must simply return and not report again.
bool AutoUpdateController::admitManifest(bool versionDetail, bool success, int status,
                                         const char* error, const char* signatures,
                                         const CZVersion& offered) {
    const std::string name = manifestName(versionDetail);
    // A signature that cannot be fetched is not retried; the manifest is refused and the game goes
    // on with its current release.
    if (!success) {
        const std::string why = status > 0 ? "HTTP status " + std::to_string(status)
                                           : printable(error ? error : "no answer");
        refuseManifest(name + ManifestGuard::kSignatureSuffix + " could not be fetched (" + why +
                       "); with public keys in " + PlatformConfig::kFileName +
                       " only signed manifests are taken: sign the release with qevpack release "
                       "--sign KEY");
        return false;
    }
    ManifestGuard guard(m_autoUpdateServ->getEnvironment()->getPublicKeys(),
                        engine::FileUtils::getInstance()->getWritablePath());
    std::string reason;
    // The guard gets the body as received rather than the parsed fields, since a signature covers
    // bytes.
    if (!guard.admit(name, m_manifestBody, signatures ? signatures : "", offered,
                     std::time(nullptr), reason)) {
        // A server whose validator changes only once a second (nginx's ETag) can
        // answer 304 for a manifest replaced within that second, while its new
        // signature comes fresh: ask once more for the whole body.
        if (m_manifestWasKept && !m_refetchedKeptManifest) {
            // Set before the new request, because its answer comes back through this same
            // function. Only startUpgrade clears it, so a run has one refetch for both manifests
            // together.
            m_refetchedKeptManifest = true;
            m_autoUpdateServ->getEnvironment()->forgetKeptManifests();
            engine::trace("update", "%s: the kept copy fails its signature; fetching it whole",
                          name.c_str());
            // Starts again at the manifest itself, not its signature, so that a matching pair is
            // fetched.
            versionDetail ? checkVersionDetail() : checkNewVersion();
            return false;
        }
        refuseManifest(reason);
        return false;
    }
    return true;
}

void AutoUpdateController::refuseManifest(const std::string& reason) {
    m_manifestRefusal = reason;
    // A kept body that fails its checks is not offered again on a 304.
    m_autoUpdateServ->getEnvironment()->forgetKeptManifests();
    engine::logWarning("update: manifest refused: %s; the game starts on its current release",
                       reason.c_str());
    // A refusal ends as completion, not as an error, so the player is not kept out of the game.
    onUpgradeComplete();
}

// Turns the release list into the download plan. It settles the highest version to go to, checks
// the total size, builds one VersionDetailInfo per package, notes which are already on disk, and
// then chooses between asking, downloading, installing and sending the player to a new app.
void AutoUpdateController::takeReleases(const std::vector<UpdateManifest::Release>& releases) {
    bool reset = false;
    const CZVersion current = m_autoUpdateServ->getClientVersionInfo(reset);
    // The list can be taken again in a later run, so the counters and the old plan go first.
    m_totalBytes = m_doneBytes = m_currentFileBytes = 0;
    clearPackages();

    // Past a release rolled back here the update stops at the newest one before
    // it that was not: each package brings the copy to its own version, so the
    // chain may end at any of them.
    CZVersion ceiling;
    if (m_pastRolledBack) {
        const CZVersion& server = m_autoUpdateServ->getEnvironment()->getServerVersion();
        for (const UpdateManifest::Release& release : releases) {
            if (!release.app && release.version > current && !(release.version > server) &&
                ceiling < release.version && !m_autoUpdateServ->isRolledBack(release.version)) {
                ceiling = release.version;
            }
        }
        m_autoUpdateServ->noteRolledBackServer(ceiling);
        // No usable release lies between the client and the rolled-back one, so the game starts as
        // it is.
        if (ceiling.empty()) return onUpgradeComplete();
    }
    // An empty ceiling means no upper limit. The size total and the plan below both use this test,
    // so they cover the same releases.
    auto considered = [&](const CZVersion& version) {
        return version > current && (ceiling.empty() || !(version > ceiling));
    };

    // The counters are ints: a total they cannot hold is no real update.
    int64_t total = 0;
    // Summed in 64 bits before any int counter is touched: two packages of 1500000000 bytes make
    // 3000000000, above INT_MAX, and the run stops.
    for (const UpdateManifest::Release& release : releases) {
        if (considered(release.version) && !release.app) total += release.size;
    }
    if (total > INT_MAX) return stopWithError("Upgrade_ErrorData");

    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    bool newApp = false;
    for (const UpdateManifest::Release& release : releases) {
        const CZVersion& version = release.version;
        if (!considered(version)) continue;
        if (release.app) {
            // The page goes to the device's browser: nothing but a web address may.
            m_homePageUrl = release.url.empty() || isWebUrl(release.url) ? release.url : "";
            // The two differ only when the address was dropped above. An app release without an
            // address stays silent and leads to the box that has just an OK button.
            if (m_homePageUrl != release.url) {
                engine::logWarning(
                    "package manifest: release %s gives the new app's page \"%s\", which is not "
                    "an http:// or https:// address; it is not opened: fix \"u\" on the server",
                    version.toString().c_str(), printable(release.url).c_str());
            }
            // The loop goes on, so among several app releases the last one listed sets the page.
            newApp = true;
            continue;
        }
        auto* info = new VersionDetailInfo();
        info->version = version;
        info->size = release.size;
        info->md5 = release.md5;
        // Left empty without public keys, and an empty value turns off the SHA-256 checks here and
        // after the download.
        if (signedManifests()) info->sha256 = release.sha256;
        char name[96];
        std::snprintf(name, sizeof name, "%d_%d_%d_%d.dat", version.m_major, version.m_minor,
                      version.m_revision, version.m_build);
        info->fileName = name;
        info->localPath = writable + "upgrade" + "/" + info->fileName;
        info->needDownload = true;
        // A package left by an earlier run is reused only if it passes the checks a fresh download
        // must pass. The file is tested for existence first, so digests are computed only where
        // there is something to read.
        if (engine::FileUtils::getInstance()->isFileExist(info->localPath) &&
            CZFileUtils::shareFileUtils()->getFileMD5(info->localPath.c_str()) == info->md5 &&
            (info->sha256.empty() || fileSha256Hex(info->localPath) == info->sha256)) {
            info->needDownload = false;
        }
        m_totalBytes += info->size;
        // Packages on disk count as done from the start, so the progress shown begins at their
        // share.
        if (!info->needDownload) m_doneBytes += info->size;
        // The list owns the object; clearPackages deletes it.
        m_packages.push_back(info);
    }

    // After a rollback the ordinary comparison would take the rollback into account, so the
    // variant without it is asked whether the player must agree.
    const int comparison = m_pastRolledBack ? m_autoUpdateServ->compareIgnoringRollback()
                                            : m_autoUpdateServ->compareWithServerVersion();
    QEV_ASSERT(comparison == 1 || comparison == 2, "unexpected version comparison");
    if (newApp) {
        // A new app takes precedence over packages: none of them is downloaded in this branch.
        // Comparison 2 asks the player first, while 1 goes straight to the app message.
        if (comparison == 2) {
            delayedCall(&AutoUpdateController::UpgradeClientMessageBox);
        } else {
            doDownloadClient();
        }
    } else if (m_packages.empty() || m_totalBytes - m_doneBytes <= 0) {
        // Everything needed is on disk already, so nothing is asked or downloaded.
        upgradeLocalVersion();
    } else {
        NOTIFY(notifyUpgradeTotalDownload(m_totalBytes, m_doneBytes));
        if (comparison == 2) {
            delayedCall(&AutoUpdateController::UpgradeMessageBox);
        } else {
            beginUpgrade();
        }
    }
}

void AutoUpdateController::UpgradeMessageBox() {
    showBox(text("Upgrade_QuestNewVersionMsg"), text("Upgrade_QuestNewVersionTitle"),
            CGameUtility::mbbtnYesNo, this, alertEntry::_onRequstUpgradeNew);
}

// No is not an error: the run completes and the game starts on the release it has. The next step
// is delayed so that the box can close first.
void AutoUpdateController::onRequstUpgradeNew(int answer) {
    delayedCall(answer == CGameUtility::MsgResultYes ? &AutoUpdateController::beginUpgrade
                                                     : &AutoUpdateController::onUpgradeComplete);
}

void AutoUpdateController::UpgradeClientMessageBox() {
    showBox(text("Upgrade_QuestNewVerClientMsg"), text("Upgrade_QuestNewVersionTitle"),
            CGameUtility::mbbtnYesNo, this, alertEntry::_onRequstUpgradeClientNew);
}

// Declining the new app also completes the run, so the current one stays usable.
void AutoUpdateController::onRequstUpgradeClientNew(int answer) {
    delayedCall(answer == CGameUtility::MsgResultYes ? &AutoUpdateController::doDownloadClient
                                                     : &AutoUpdateController::onUpgradeComplete);
}

// With a page address the player is asked whether to open it. Without one there is only a notice,
// and either way the run ends as cancelled.
void AutoUpdateController::doDownloadClient() {
    if (!m_homePageUrl.empty()) {
        showBox(text("Upgrade_QuestClientMsg"), text("Upgrade_QuestClientTitle"),
                CGameUtility::mbbtnYesNo, this, alertEntry::_onRequestGotoHomePage);
    } else {
        showBox(text("Upgrade_ClientOldMsg"), text("Upgrade_QuestClientTitle"),
                CGameUtility::mbbtnOK, this, alertEntry::_onReequestClientOld);
    }
}

void AutoUpdateController::onRequestGotoHomePage(int answer) {
    // delayedCall takes members without parameters, so the answer waits in _result for
    // RequestGotoHomePageMessageBox.
    _result = answer;
    delayedCall(&AutoUpdateController::RequestGotoHomePageMessageBox);
}

void AutoUpdateController::RequestGotoHomePageMessageBox() {
    // The view is told before the browser opens, and for both answers, because opening the page
    // does not update this copy.
    stopWithCancel("Upgrade_UpgradeClientInfo");
    if (_result == CGameUtility::MsgResultYes && !m_homePageUrl.empty()) {
        CGameUtility::openExplorer(m_homePageUrl.c_str());
    }
}

void AutoUpdateController::onReequestClientOld(int) {
    stopWithCancel("Upgrade_UpgradeClientInfo");
}

void AutoUpdateController::beginUpgrade() {
    // Oldest first, since m_packageIndex walks the list in this order and each package brings the
    // copy to its own version. The list order of the manifest does not matter here.
    std::sort(m_packages.begin(), m_packages.end(),
              [](const VersionDetailInfo* a, const VersionDetailInfo* b) {
                  return a->version < b->version;
              });
    // Off Wi-Fi the download could cost the player money, so it starts only after a Yes.
    if (m_autoUpdateServ->getEnvironment()->isWifiEnabled()) {
        beginDownloadPackages();
    } else {
        showBox(text("Upgrade_QuestWifiMsg"), text("Upgrade_QuestWifiTitle"),
                CGameUtility::mbbtnYesNo, this, alertEntry::_onRequestWifi);
    }
}

void AutoUpdateController::onRequestWifi(int answer) {
    if (answer == CGameUtility::MsgResultYes) {
        beginDownloadPackages();
    } else {
        stopWithCancel("Upgrade_WifiToRetry");
    }
}

void AutoUpdateController::beginDownloadPackages() {
    NOTIFY(notifyBeginDownloadPackages(m_totalBytes));
    // The index is 1-based because it is also shown to the view; the list is accessed at index
    // minus 1.
    m_packageIndex = 1;
    const std::string directory = engine::FileUtils::getInstance()->getWritablePath() + "upgrade";
    // The folder must exist before the first transfer, as the packages are saved straight into it.
    if (!storage_platform::isDirectory(directory) &&
        !storage_platform::createDirectory(directory)) {
        return stopWithError("Upgrade_ErrorCreateDirectory");
    }
    startPackageDownload();
}

// Starts the transfer for the package at m_packageIndex, which must lie between 1 and the number
// of packages. A retry comes back here with the index unchanged.
void AutoUpdateController::startPackageDownload() {
    VersionDetailInfo* info = m_packages[m_packageIndex - 1];
    // Steps over packages found on disk; nextDownloadPackage returns here until one needs a
    // transfer or the list is finished.
    if (!info->needDownload) return nextDownloadPackage();
    NOTIFY(notifyStartPackageDownload(m_packageIndex));
    AutoUpdateEnvironment* environment = m_autoUpdateServ->getEnvironment();
    const std::string remote = joinUrlPath(environment->getUpgradePath(), info->fileName);
    m_httpGetFile->setExpectedSize(info->size);
    // A broken transfer may be continued from its partial file. That is why onHttpGetFile forgets
    // the partial state of a file whose MD5 is wrong.
    m_httpGetFile->setResumable(true);
    m_httpGetFile->setAcceptGzip(true);
    // Without a scheme the transfer is plain HTTP.
    const std::string scheme = environment->getUpgradeScheme();
    const std::string host =
        (scheme == "http" ? std::string() : scheme + "://") + environment->getUpgradeServer();
    m_httpGetFile->download(host.c_str(), 80, remote.c_str(), info->localPath.c_str(), false);
}

void AutoUpdateController::nextDownloadPackage() {
    ++m_packageIndex;
    if (m_packageIndex > static_cast<int>(m_packages.size())) {
        upgradeLocalVersion();
    } else {
        startPackageDownload();
    }
}

namespace {

// Words for the log and the start report; the player sees the translated text from stopWithError
// instead.
const char* downloadErrorText(int code) {
    switch (code) {
        case HttpGetFile::eSocketInitFailed:
            return "the transfer could not be set up";
        case HttpGetFile::eConnectFailed:
            return "no connection to the server";
        case HttpGetFile::eCreateLocalFileFailed:
            return "the local file could not be created";
        case HttpGetFile::eWriteLocalFileFailed:
            return "the local file could not be written";
        case HttpGetFile::eRequstFileFailed:
            return "the server refused the request";
        case HttpGetFile::eGetHeadFailed:
        case HttpGetFile::eParseHttpHeadFailed:
            return "the server's answer could not be read";
        case HttpGetFile::eReceiveFailed:
            return "receiving failed or stalled";
        default:
            return "an unknown error";
    }
}

}  // namespace

namespace {

// One listener for the whole process, not one per controller; null switches the reports off.
AutoUpdateController::DownloadListener downloadListener = nullptr;

}  // namespace

void AutoUpdateController::setDownloadListener(DownloadListener listener) {
    downloadListener = listener;
}

void AutoUpdateController::reportDownload(const VersionDetailInfo* info, long long received,
                                          long long total, bool done) const {
    if (!downloadListener) return;
    DownloadProgress progress;
    progress.file = info->fileName;
    progress.index = m_packageIndex;
    progress.count = static_cast<int>(m_packages.size());
    progress.received = received;
    progress.total = total;
    progress.done = done;
    downloadListener(progress);
}

// Names a package in the failure messages; the transfer gets its host and path separately in
// startPackageDownload.
std::string AutoUpdateController::packageUrl(const VersionDetailInfo* info) const {
    AutoUpdateEnvironment* environment = m_autoUpdateServ->getEnvironment();
    return joinUrl(environment->getUpgradeServer(),
                   joinUrlPath(environment->getUpgradePath(), info->fileName));
}

// Receives what the transfer reports through DownloadRelay. Progress is passed on, an ended
// transfer is verified before the next begins, and an error is either retried or ends the run.
void AutoUpdateController::onHttpGetFile(HttpGetFile::MessageKind event, int code, int total,
                                         int received) {
    if (event == HttpGetFile::WS_MSG_TO_UITHREAD_RECEIVING) {
        m_currentFileBytes = received;
        // The view gets finished bytes and current bytes apart. With packages of 100 and 50 bytes,
        // 20 bytes into the second it hears done 100, total 150, received 20.
        NOTIFY(notifyHttpFileReceiving(m_doneBytes, m_totalBytes, received, total));
        if (m_packageIndex >= 1 && m_packageIndex <= static_cast<int>(m_packages.size())) {
            const VersionDetailInfo* info = m_packages[m_packageIndex - 1];
            // The size from the manifest stands in when the server has not told the length.
            reportDownload(info, received, total > 0 ? total : info->size, false);
        }
    } else if (event == HttpGetFile::WS_MSG_TO_UITHREAD_RECEIVE_ENDED) {
        // Only a transfer this flow started can end; anything else is stale.
        if (m_packageIndex < 1 || m_packageIndex > static_cast<int>(m_packages.size())) return;
        engine::trace("update", "检验下载的文件");
        VersionDetailInfo* info = m_packages[m_packageIndex - 1];
        // The digest is taken from the saved file, not from the stream, so it also catches faults
        // in writing or continuing it.
        const std::string actual =
            CZFileUtils::shareFileUtils()->getFileMD5(info->localPath.c_str());
        if (actual != info->md5) {
            engine::trace("update", "检验下载的文件md5");
            // The size is wanted for the message only, so a failure here shows as -1 and does not
            // throw.
            std::error_code error;
            const auto size = std::filesystem::file_size(info->localPath, error);
            engine::platformLog(engine::LogPriority::Error, "update",
                                "package %s is damaged: expected %u bytes with MD5 %s, got %lld "
                                "bytes with MD5 %s (saved as %s)",
                                packageUrl(info).c_str(), static_cast<unsigned>(info->size),
                                info->md5.c_str(), error ? -1LL : static_cast<long long>(size),
                                actual.empty() ? "(none)" : actual.c_str(),
                                info->localPath.c_str());
            // Its bytes are not to be continued: the next try fetches it whole.
            PartialDownload::forget(info->localPath);
            // Not passed to retryLater: a damaged package ends the run, and a later run fetches it
            // again.
            return stopWithError("Upgrade_DownaldFileInvalid");
        }
        // Only packages from a signed manifest carry this digest. It ties the file to the
        // signature, which the MD5 alone does not do strongly enough.
        if (!info->sha256.empty()) {
            const std::string sha256 = fileSha256Hex(info->localPath);
            if (sha256 != info->sha256) {
                engine::platformLog(engine::LogPriority::Error, "update",
                                    "package %s is damaged: its MD5 %s matches, but its SHA-256 "
                                    "is %s, not %s as the signed manifest says (saved as %s)",
                                    packageUrl(info).c_str(), actual.c_str(),
                                    sha256.empty() ? "(none)" : sha256.c_str(),
                                    info->sha256.c_str(), info->localPath.c_str());
                return stopWithError("Upgrade_DownaldFileInvalid");
            }
        }
        engine::trace("update", "检验下载的文件next");
        NOTIFY(notifyHttpFileReceiveCompleted(m_packageIndex));
        reportDownload(info, info->size, info->size, true);
        // The next package starts with its full number of retries.
        m_failedTries = 0;
        m_currentFileBytes = 0;
        // Added only after the checks, so a damaged package is not counted. Adding it here also
        // moves the base for the next package's progress.
        m_doneBytes += info->size;
        ++m_packageIndex;
        // The index was raised just above, so a value past the size means that the last package is
        // done and installing can begin.
        if (m_packageIndex > static_cast<int>(m_packages.size())) {
            engine::trace("update", "检验下载的文件upgradeLocalVersion");
            upgradeLocalVersion();
        } else {
            engine::trace("update", "检验下载的文件startPackageDownload");
            startPackageDownload();
        }
    } else if (event == HttpGetFile::WS_MSG_TO_UITHREAD_ERROR) {
        // An error that arrives with no current package has nothing to name or retry, so it goes
        // straight to the stop below.
        if (m_packageIndex >= 1 && m_packageIndex <= static_cast<int>(m_packages.size())) {
            VersionDetailInfo* info = m_packages[m_packageIndex - 1];
            const std::string& reason = m_httpGetFile->getLastFailure();
            // The event's counts are the last progress message's; the file tells what arrived.
            std::error_code sizeError;
            const auto onDisk = std::filesystem::file_size(info->localPath, sizeError);
            // If the file cannot be measured, the count from the event is used instead.
            const long long arrived =
                sizeError ? static_cast<long long>(received) : static_cast<long long>(onDisk);
            char counts[96];
            std::snprintf(counts, sizeof counts, "%lld of %lld bytes", arrived,
                          static_cast<long long>(total > 0 ? total : info->size));
            const std::string line =
                "download of package " + packageUrl(info) + " failed: " + downloadErrorText(code) +
                (reason.empty() ? "" : ": ") + reason + " (" + counts + " on disk as " +
                info->localPath + "; see logs/httpgetfile.log)";
            engine::platformLog(engine::LogPriority::Error, "update", "%s", line.c_str());
            // Retries resume at this package only; the ones before it stay verified and counted.
            if (retryLater(&AutoUpdateController::startPackageDownload,
                           m_httpGetFile->getLastRetryAfterSeconds(), "the package download"))
                return;
            // The report gets the reason only once the retries are used up, since an attempt that
            // will be repeated has not stopped the update.
            GameStartReport::updateStopped(line);
        }
        stopWithError("Upgrade_FailedDownload");
    }
}

// Android, iPhone and iPad install the packages in the same way. On Windows nothing is installed
// and the run simply completes.
void AutoUpdateController::upgradeLocalVersion() {
    engine::Application* application = engine::Application::getInstance();
    // Without an application object this is still the Android core.
    const engine::TargetPlatform platform =
        application ? application->getTargetPlatform() : engine::TargetPlatform::Android;
    switch (platform) {
        case engine::TargetPlatform::Android:
            upgradeLocalVersionAndroid();
            break;
        case engine::TargetPlatform::IPhone:
        case engine::TargetPlatform::IPad:
            upgradeLocalVersionIOS();
            break;
        case engine::TargetPlatform::Windows:
            onUpgradeComplete();
            break;
        default:
            break;
    }
}

void AutoUpdateController::upgradeLocalVersionAndroid() {
    upgradeLocalVersionIOS();
}

// Hands the checked packages to AutoUpdateServ. Its results return through the
// OnUpdateLocalVersion functions, and completion there ends the run.
void AutoUpdateController::upgradeLocalVersionIOS() {
    NOTIFY(notifyUpgrade());
    // Filled in by getClientVersionInfo and passed on to the install below, so the two calls
    // belong together.
    bool reset = false;
    m_autoUpdateServ->getClientVersionInfo(reset);
    // Entries of an earlier run would otherwise be installed along with these.
    m_autoUpdateServ->clearVersionInfos();
    for (const VersionDetailInfo* info : m_packages) {
        m_autoUpdateServ->addVersionInfo(info->version.toString().c_str(), info->localPath.c_str(),
                                         static_cast<uint32_t>(info->size), info->md5.c_str());
    }
    // Set before the install starts, or its first steps would have nobody to report to.
    m_autoUpdateServ->setDelegate(this);
    m_autoUpdateServ->upgradeLocalVersion(reset);
}

void AutoUpdateController::OnUpdateLocalVersionStep(const char* version) {
    NOTIFY(notifyUpdateLocalVersionStep(version));
}

// Only passes the code on; it neither completes nor cancels the run here.
void AutoUpdateController::OnUpdateLocalVersionError(AutoUpdateServ::ErrorCode code) {
    NOTIFY(notifyUpdateLocalVersionError(code));
}

void AutoUpdateController::OnUpdateLocalVersionComplete() {
    NOTIFY(notifyUpdateLocalVersionComplete());
    onUpgradeComplete();
}

// The common end for an up-to-date client, a declined or refused update and a finished install.
// The view cannot tell these apart from this call alone.
void AutoUpdateController::onUpgradeComplete() {
    NOTIFY(notifyUpgradeComplete());
}

void AutoUpdateController::stopWithError(const char* key) {
    NOTIFY(notifyOnError(text(key).c_str()));
}

// The technical reason goes to the log and the start report, while the view gets the translated
// text for key.
void AutoUpdateController::stopWithReason(const char* key, const std::string& reason) {
    engine::platformLog(engine::LogPriority::Error, "update", "%s", reason.c_str());
    GameStartReport::updateStopped(reason);
    stopWithError(key);
}

std::string AutoUpdateController::manifestUrl(bool versionDetail) {
    AutoUpdateEnvironment* environment = m_autoUpdateServ->getEnvironment();
    return environment->getUpgradeScheme() + "://" + environment->getUpgradeServer() +
           environment->getUpgradePath() + "/" + manifestName(versionDetail);
}

// Ends the run by the player's choice or for want of a new app, which the view hears apart from
// errors.
void AutoUpdateController::stopWithCancel(const char* key) {
    NOTIFY(notifyOnCancel(text(key).c_str()));
}

// The reset flag is of no interest here and is dropped; only the install needs it.
CZVersion AutoUpdateController::getClientVersion() const {
    bool reset = false;
    return m_autoUpdateServ->getClientVersionInfo(reset);
}

void AutoUpdateController::setSearchPathWithDocument() {
    auto* files = engine::FileUtils::getInstance();
    // Replaces the whole list of search paths, so only the platform's folder under the writable
    // path remains.
    files->setSearchPaths(
        {files->getWritablePath() + "/" + m_autoUpdateServ->getEnvironment()->getPlatformID()});
    // Comes after the change, since names resolved before it belong to the old paths.
    files->purgeCachedEntries();
}

// 1023 gives "1023 Byte", 1536 gives "1.50 KB" and 1048576 gives "1.00 MB". Just below the last
// limit, rounding shows 1048575 as "1024.00 KB".
std::string AutoUpdateController::getFormatedDownloadSize(int bytes) {
    char textBuffer[64];
    if (bytes <= 1023) {
        std::snprintf(textBuffer, sizeof textBuffer, "%d Byte", bytes);
    } else if (bytes <= 1048575) {
        std::snprintf(textBuffer, sizeof textBuffer, "%.2f KB",
                      static_cast<float>(bytes) * (1.0f / 1024));
    } else {
        std::snprintf(textBuffer, sizeof textBuffer, "%.2f MB",
                      static_cast<float>(bytes) * (1.0f / 1024) * (1.0f / 1024));
    }
    return textBuffer;
}
