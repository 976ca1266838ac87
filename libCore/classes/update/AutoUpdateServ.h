// Applies downloaded update packages to the document directory (the writable
// copy of the resources) on a worker thread, and answers the version questions
// of the update flow. Public operations are main thread only; results reach the
// delegate on the main thread, one a frame.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "update/AutoUpdateEnvironment.h"
#include "update/CZVersion.h"
#include "update/GameStartGuard.h"
#include "util/CZLogger.h"

class FilePacker;
class GameStartState;
class ReleaseRollback;

class AutoUpdateServ {
public:
    // A run reports only eUpgradeFailed; the others are results of one package.
    enum ErrorCode {
        eOK = 0,
        eLoadPackageFailed = 1,
        eUpgradeFailed = 4,  // also: an entry of unknown type or with an unsafe name
        eSaveArchiveFailed = 5,
        eApplyEntryFailed = 10,
    };

    struct VersionInfo {
        CZVersion version;
        std::string md5;
        uint32_t size = 0;
        std::string packagePath;
    };

    class AutoUpdateDelegate {
    public:
        virtual void OnUpdateLocalVersionError(AutoUpdateServ::ErrorCode code) = 0;
        virtual void OnUpdateLocalVersionStep(const char* version) = 0;
        virtual void OnUpdateLocalVersionComplete() = 0;
    };

    struct _Message {
        enum Kind { Complete = 0, Error = 3, Step = 4 };
        int kind = Complete;
        int code = 0;
        std::string text;
    };

    // Carries results from the upgrade thread to the main thread, one a frame.
    class Helper : public engine::Ref {
    public:
        explicit Helper(AutoUpdateServ* service);
        ~Helper() override;
        // Any thread.
        void sendMessage(_Message message);
        void step(float dt);

    private:
        AutoUpdateServ* m_service;
        std::mutex m_mutex;
        std::deque<_Message> m_queue;
    };

    static AutoUpdateServ* getInstance();

    // Takes ownership; deletes the previous one.
    void setEnvironment(AutoUpdateEnvironment* environment);
    AutoUpdateEnvironment* getEnvironment() const { return m_environment.get(); }
    void setDelegate(AutoUpdateDelegate* delegate) { m_delegate = delegate; }
    AutoUpdateDelegate* getDelegate() const { return m_delegate; }

    // Once successful, later calls answer true at once.
    bool init();
    bool isInitialized() const { return m_initialized; }
    void clearVersionInfos() { m_versionInfos.clear(); }
    void addVersionInfo(const char* version, const char* packagePath, uint32_t size,
                        const char* md5);
    const std::vector<VersionInfo>& getVersionInfos() const { return m_versionInfos; }
    // Sorts the infos and starts the upgrade thread; returns at once. One run at a
    // time: the version infos and environment stay untouched until it reports.
    void upgradeLocalVersion(bool resetDocument);

    // The version of the resources in use; reset tells that the document copy is
    // not newer than the app's own, or its archive did not load at init, and must
    // be rebuilt before applying.
    CZVersion getClientVersionInfo(bool& reset) const;
    // 0 up to date (or a test version), -1 newer than the server, 2 update
    // allowed to wait, 1 update required.
    int compareWithServerVersion() const;
    // As above, but a newest release that was rolled back here counts as any
    // other: what an update toward the releases before it must do.
    int compareIgnoringRollback() const;
    // The server's newest release is one this install rolled back, and the
    // resources in use are older than it.
    bool isServerReleaseRolledBack() const;
    bool isRolledBack(const CZVersion& version) const;
    // Logs, once a launch, what the update does about the rolled-back release:
    // stepTo is the newest release before it that was not rolled back, empty
    // when there is none and the install stays where it is.
    void noteRolledBackServer(const CZVersion& stepTo);

    // The document directory rebuilt from the app package (through the Java side):
    // false, with a log line naming the asset and the reason, when the old copy
    // could not be removed or an asset was not copied whole. Upgrade thread.
    bool deleteDocumentVerDirectory();
    bool copyAppResourceToDocument();

    // The document copy has been rebuilt from the app and has not started the
    // game since, so a failed start on it is the release's own.
    bool isDocumentCopyFresh() const { return m_copyFresh; }
    // The starts of version on the document copy that failed before this launch;
    // they count only where the game asks for rollback.
    int failedStarts(const CZVersion& version) const {
        return version == m_failedVersion ? m_failedStarts : 0;
    }
    // Failed starts of one release after which it is rolled back.
    static constexpr int kStartAttempts = 2;
    // What rollback did this launch, for the summary: a release taken back, or
    // one on the server that is not applied again; empty when nothing.
    const std::string& rollbackNote() const { return m_rollbackNote; }
    // For scripts: the game has started, sooner than its first frames tell.
    static void markGameStarted() { GameStartGuard::ready(); }

    // One package applied to the document directory and archive: 0 applied, 1 not
    // loadable, 4 an entry of unknown type or an unsafe name, 5 archive not
    // saved, 10 an entry failed to apply. Upgrade thread.
    ErrorCode MakeUpgradeWithPacker(const std::string& documentDirectory,
                                    FilePacker* documentArchive, const std::string& version,
                                    const std::string& packagePath);
    // The packages in the order given, as MakeUpgradeWithPacker applies each, but
    // with the archive saved once: after the last, or at the first failure with
    // the packages before it (that one's archive edits undone). version.txt then
    // takes the last applied version. applied counts the packages now recorded;
    // 0 when the save failed, which leaves every package to be applied again.
    // The result is the failing package's. Upgrade thread.
    ErrorCode UpgradeWithPackers(const std::string& documentDirectory, FilePacker* documentArchive,
                                 const std::vector<VersionInfo>& infos, size_t& applied);
    // What a code means, for log lines.
    static const char* toString(ErrorCode code);

    std::string getDocumentDirectory() const;

private:
    AutoUpdateServ() = default;
    // current: the document version the run starts from; rollback: keep what it replaces.
    void run(bool reset, std::vector<VersionInfo> infos, CZVersion current, bool rollback);
    // Applies one package in memory: archive edits unsaved, version not recorded.
    ErrorCode applyPackage(const std::string& documentDirectory, FilePacker& documentArchive,
                           FilePacker& package, const std::string& version,
                           const std::string& packagePath, bool& changed);
    // Saves the archive when changed, then records the version.
    ErrorCode record(const std::string& documentDirectory, FilePacker& documentArchive,
                     bool changed, const std::string& version);
    void checkDocumentArchive();
    void checkLastStart();
    void rollBack(const GameStartState& last);
    void deliver(const _Message& message);

    Helper* m_helper = nullptr;
    std::vector<VersionInfo> m_versionInfos;
    bool m_resetDocument = false;
    mutable CZLogger m_log;  // also written by the const version questions
    AutoUpdateDelegate* m_delegate = nullptr;
    std::string m_writablePath;
    std::unique_ptr<AutoUpdateEnvironment> m_environment;
    bool m_initialized = false;
    // The document copy is newer than the app but its archive does not load, the
    // game failed to start on it, or a rebuild of it did not finish.
    bool m_documentDamaged = false;
    bool m_copyFresh = false;
    int m_failedStarts = 0;
    CZVersion m_failedVersion;
    std::string m_rollbackNote;
    bool m_badSkipLogged = false;
    // Keeps what the run under way replaces; set only on the upgrade thread.
    ReleaseRollback* m_keeper = nullptr;
    // What the run under way does; read when its last message arrives.
    bool m_runResets = false;
    bool m_runApplies = false;

    friend class Helper;
};
