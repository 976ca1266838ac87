/*
 * Keeps the writable document copy of the game's resources up to date from downloaded packages,
 * and judges at launch whether that copy can still be used. init comes first: it reads the
 * versions, test-loads the document archive and weighs the last start, which may lead to a rebuild
 * or a rollback. Packages are then collected with addVersionInfo, and upgradeLocalVersion hands a
 * sorted copy of the list to a detached worker. The worker rebuilds the copy if asked, applies the
 * packages, saves the archive and writes version.txt. Its reports wait in the Helper's queue until
 * the scheduler's step passes them to deliver, which updates the flags about the copy and then
 * tells the delegate.
 */
#include "update/AutoUpdateServ.h"

#include <algorithm>
#include <string>
#include <thread>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scheduler/Scheduler.h"
#include "qev/BuildSettings.h"
#include "storage/ArchiveFormat.h"
#include "storage/CZFileUtils.h"
#include "storage/EntryName.h"
#include "storage/FilePacker.h"
#include "storage/PacketDifference.h"
#include "storage/StoragePlatform.h"
#include "update/GameStartGuard.h"
#include "update/GameStartState.h"
#include "update/ReleaseRollback.h"
#include "util/CZHost.h"

namespace {

using Entry = PacketDifference::FileDifference;

// What the entries of one package share while it is applied.
struct PackageRun {
    FilePacker& package;
    FilePacker& archive;  // the document archive
    CZLogger& log;
    ReleaseRollback* keeper;  // null: nothing kept
    // Makes record save the archive before version.txt. Archive edits set it, and so do modified
    // plain files; plain additions and plain deletions leave it alone.
    bool changed = false;

    void keepPlain(const std::string& name) {
        if (keeper) keeper->keepPlain(name);
    }

    // Entries named in the list but missing from the package are empty.
    const unsigned char* bytes(const std::string& name, unsigned int& size) {
        // A missing entry yields the address of this one static byte with size 0, so callers get a
        // non-null pointer and write an empty file without a special case.
        static const unsigned char kNone = 0;
        size = 0;
        const unsigned char* found = package.getfiledata(name, &size);
        return found ? found : &kNone;
    }

    // The old file goes to the keeper before it is overwritten, as afterwards there would be
    // nothing left to restore. The parent directory is created without looking at the result: if
    // that fails, the write fails too and returns false.
    bool writePlain(const std::string& name, const std::string& full) {
        unsigned int size = 0;
        const unsigned char* data = bytes(name, size);
        keepPlain(name);
        storage_platform::createDirectory(CZFileUtils::extractFilePath(full));
        return storage_platform::writeFileData(full, data, size);
    }
};

// The log texts of an archive entry put by one entry type.
struct ArchiveTexts {
    // Each text is used as a format string with the entry's name as its one argument, so a new
    // text needs exactly one %s.
    const char* rewritten;
    const char* added;
    const char* rewriteFailed;
    const char* addFailed;
};

constexpr ArchiveTexts kModifiedTexts = {
    "modified - rewrite encrypt file %s succ", "modified - add encrypt file %s succ",
    "error modified - rewrite encrypt file %s", "error modified - add encrypt file %s"};
constexpr ArchiveTexts kAddedTexts = {
    "add - rewrite encrypt file %s succ", "add encrypt file %s succ",
    "error add - rewrite encrypt file %s", "error add encrypt file %s"};

// Whether to rewrite or add depends on what the archive holds, not on the entry's type: a modified
// entry that is absent is added, and an added entry that is present is rewritten. This is what
// lets a package be applied a second time onto an archive that already has it.
AutoUpdateServ::ErrorCode putArchiveEntry(PackageRun& run, const std::string& name,
                                          const ArchiveTexts& texts) {
    unsigned int size = 0;
    const unsigned char* data = run.bytes(name, size);
    const bool present = run.archive.IsFileExists(name);
    const bool done =
        present ? run.archive.RewriteFile(name, data, size) : run.archive.AddFile(name, data, size);
    const char* text = done ? (present ? texts.rewritten : texts.added)
                            : (present ? texts.rewriteFailed : texts.addFailed);
    run.log.writelineformat(text, name.c_str());
    if (!done) return AutoUpdateServ::eApplyEntryFailed;
    run.changed = true;
    return AutoUpdateServ::eOK;
}

// A failed deletion is logged and the package goes on.
void applyDeleted(PackageRun& run, const std::string& name, const std::string& full,
                  const Entry& entry) {
    if (entry.encrypt && entry.isDir) {
        std::vector<std::string> removed;
        // A directory from which no child was removed is logged as an error and does not mark the
        // run changed, so a deletion that found nothing does not cause a save by itself.
        if (!run.archive.RemoveDir(name, &removed) || removed.empty()) {
            run.log.writelineformat("error delete encrypt dir %s", name.c_str());
            return;
        }
        run.log.writelineformat("delete encrypt dir %s succ", name.c_str());
        for (const std::string& child : removed) {
            run.log.writelineformat("delete encrypt dir child %s", child.c_str());
        }
        run.changed = true;
    } else if (entry.encrypt) {
        if (!run.archive.RemoveFile(name)) {
            run.log.writelineformat("error delete encrypt file %s", name.c_str());
            return;
        }
        run.log.writelineformat("delete encrypt file %s succ", name.c_str());
        run.changed = true;
    } else if (entry.isDir) {
        // Kept before the removal, because the keeper can only preserve what is still on disk.
        run.keepPlain(name);
        run.log.writelineformat(
            storage_platform::removeAll(full) ? "delete dir %s succ" : "error delete dir %s",
            full.c_str());
    } else {
        run.keepPlain(name);
        run.log.writelineformat(
            storage_platform::removeAll(full) ? "delete file %s succ" : "error delete file %s",
            full.c_str());
    }
}

AutoUpdateServ::ErrorCode applyModified(PackageRun& run, const std::string& name,
                                        const std::string& full, const Entry& entry) {
    // A modified directory has no content of its own to write, so it succeeds without touching the
    // disk or the archive.
    if (entry.isDir) return AutoUpdateServ::eOK;
    if (entry.encrypt) return putArchiveEntry(run, name, kModifiedTexts);
    if (!run.writePlain(name, full)) {
        run.log.writelineformat("error write file %s", full.c_str());
        return AutoUpdateServ::eApplyEntryFailed;
    }
    run.log.writelineformat("write file %s succ", full.c_str());
    run.changed = true;
    return AutoUpdateServ::eOK;
}

// Plain additions leave the archive unchanged, so they do not mark the run changed.
AutoUpdateServ::ErrorCode applyAdded(PackageRun& run, const std::string& name,
                                     const std::string& full, const Entry& entry) {
    // An added directory inside the archive needs no step and counts as applied; only plain
    // directories are created, further down.
    if (entry.encrypt && entry.isDir) return AutoUpdateServ::eOK;
    if (entry.encrypt) return putArchiveEntry(run, name, kAddedTexts);
    if (entry.isDir) {
        run.keepPlain(name);
        if (!storage_platform::createDirectory(full)) {
            run.log.writelineformat("error add dir %s", full.c_str());
            return AutoUpdateServ::eApplyEntryFailed;
        }
        run.log.writelineformat("add dir %s succ", full.c_str());
        return AutoUpdateServ::eOK;
    }
    if (!run.writePlain(name, full)) {
        run.log.writelineformat("error add file %s", full.c_str());
        return AutoUpdateServ::eApplyEntryFailed;
    }
    run.log.writelineformat("add file %s succ", full.c_str());
    return AutoUpdateServ::eOK;
}

}  // namespace

// Registers step with the engine's scheduler, so the Helper has to be created on the main thread;
// upgradeLocalVersion does that before it starts the worker.
AutoUpdateServ::Helper::Helper(AutoUpdateServ* service) : m_service(service) {
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false,
                                                                    [this](float dt) { step(dt); });
}

AutoUpdateServ::Helper::~Helper() {
    engine::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

// Called from the worker. The mutex guards the queue alone, and messages come out in the order
// they were sent.
void AutoUpdateServ::Helper::sendMessage(_Message message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(message));
}

// Delivers at most one message per call, so a run that applied two packages needs three calls: two
// steps and the completion. The lock is released before deliver, so a worker that sends meanwhile
// does not wait for the delegate's work.
void AutoUpdateServ::Helper::step(float) {
    _Message message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty()) return;
        message = std::move(m_queue.front());
        m_queue.pop_front();
    }
    m_service->deliver(message);
}

AutoUpdateServ* AutoUpdateServ::getInstance() {
    static AutoUpdateServ* instance = new AutoUpdateServ();
    return instance;
}

// Takes ownership and deletes the environment held before. Clearing m_initialized makes the next
// init read the versions and check the copy again for the new environment.
void AutoUpdateServ::setEnvironment(AutoUpdateEnvironment* environment) {
    m_environment.reset(environment);
    m_initialized = false;
}

// The order matters: the log is opened first because the checks write to it, the document version
// is read before the archive check compares it, and the last start is judged after that because it
// looks at m_documentDamaged. A false return leaves m_initialized unset, so a later call tries
// again.
bool AutoUpdateServ::init() {
    if (m_initialized) return true;
    m_writablePath = engine::FileUtils::getInstance()->getWritablePath();
    storage_platform::createDirectory(m_writablePath + "logs/");
    m_log.create((m_writablePath + "logs/" + "autoupgrade.log").c_str());
    if (!m_environment) {
        QEV_ASSERT(false, "AutoUpdateServ::init without an environment");
        return false;
    }
    if (!m_environment->init()) return false;
    m_environment->refreshDocumentVersion();
    checkDocumentArchive();
    checkLastStart();
    m_initialized = true;
    return true;
}

void AutoUpdateServ::checkDocumentArchive() {
    m_documentDamaged = false;
    const CZVersion& document = m_environment->getDocumentVersion();
    // A document copy that is absent, or not newer than the app, is not tested:
    // getClientVersionInfo asks for a reset in those cases anyway, so the state of its archive
    // makes no difference.
    if (document.empty() || !(document > m_environment->getClientVersion())) return;
    const std::string path = getDocumentDirectory() + "/" + archive_format::kMainArchiveName;
    FilePacker archive(qev::settings::kMainArchiveKey, m_writablePath);
    if (archive.Load(path)) return;
    // Counting it as no copy at all sends the next update down the reset path,
    // which rebuilds the copy from the app and applies every package again.
    m_documentDamaged = true;
    m_log.writelineformat("the document archive %s does not load: the document copy is rebuilt",
                          path.c_str());
    engine::log("the document archive %s does not load: the document copy is rebuilt",
                path.c_str());
}

// Turns the record of the last launch into one of three outcomes: nothing, a rebuild of the
// document copy (by setting m_documentDamaged), or a rollback to an earlier release. It needs the
// document version and the result of checkDocumentArchive.
void AutoUpdateServ::checkLastStart() {
    m_copyFresh = false;
    m_failedStarts = 0;
    m_failedVersion = CZVersion();
    const GameStartState last = GameStartState::read(m_writablePath);
    const CZVersion& document = m_environment->getDocumentVersion();
    // Only a start on the copy as it still is tells anything about it.
    if (last.state == GameStartState::None || m_documentDamaged || !(last.version == document) ||
        !(document > m_environment->getClientVersion())) {
        return;
    }
    const std::string version = document.toString();
    m_copyFresh = last.fresh;
    // With rollback a launch that ended before the game had started is taken for
    // a failed start: a crash cannot say so itself.
    const bool rollback = m_environment->isRollbackOn();
    // last.failures holds the failed starts before the last one, so 1 is added for the last
    // itself: with 0 recorded, this is failed start 1. Reaching kStartAttempts goes straight to
    // the rollback and skips the rebuild logic below.
    if (rollback && last.failures + 1 >= kStartAttempts) return rollBack(last);
    if (rollback) {
        m_failedStarts = last.failures + 1;
        m_failedVersion = document;
    }
    // Four cases remain. A pending start under rollback, and a reported failure, rebuild the copy
    // unless it was already fresh; a pending start without rollback changes nothing; a reported
    // failure on a fresh copy is only logged.
    std::string line;
    if (last.state == GameStartState::Pending && rollback) {
        line = "the last start of " + version + " ended before the game had run " +
               std::to_string(GameStartGuard::kStartFrames) + " frames: failed start " +
               std::to_string(m_failedStarts) + " of " + std::to_string(kStartAttempts);
        if (last.fresh) {
            line += "; the copy is not rebuilt again";
        } else {
            line += "; resetting the document copy";
            m_documentDamaged = true;
        }
    } else if (last.state == GameStartState::Pending) {
        // A kill, a crash and the player's own quit look alike here; only a
        // failure the game reported counts.
        line = "the last start of " + version + " ended before the game had run " +
               std::to_string(GameStartGuard::kStartFrames) + " frames; not counted as a failure";
    } else if (last.fresh) {
        // Rebuilding it again would give the same copy: no reset loop.
        line = "the last start of " + version +
               " failed on a freshly rebuilt document copy: " + last.reason +
               "; the release itself fails, so the copy is not rebuilt again";
    } else {
        line = "the last start of " + version + " failed: " + last.reason +
               "; resetting the document copy";
        m_documentDamaged = true;
    }
    m_log.writeline(line.c_str());
    engine::platformLog(engine::LogPriority::Warn, "update", "%s", line.c_str());
}

// Puts the previous release back after too many failed starts, or drops the document copy
// altogether when that cannot be restored, which leaves the app's own resources. It finishes by
// judging the copy now on disk just as init does.
void AutoUpdateServ::rollBack(const GameStartState& last) {
    const CZVersion failed = last.version;
    const std::string document = getDocumentDirectory();
    // Marked first: a kill during the restore must not bring the release back.
    if (!ReleaseRollback::markBad(m_writablePath, failed)) {
        m_log.writelineformat("rollback: error writing %s%s", m_writablePath.c_str(),
                              ReleaseRollback::kBadFileName);
    }
    CZVersion previous;
    std::string error;
    std::string back;
    if (ReleaseRollback::restore(m_writablePath, document, previous, error)) {
        back = previous.empty() ? "the app's own release" : previous.toString();
    } else {
        // The app's own resources are always there to go back to.
        storage_platform::removeAll(document);
        ReleaseRollback::forget(m_writablePath);
        back = "the app's own release (" + error + ")";
    }
    // The record belongs to the release that was just taken away; left in place, it would still be
    // there at the next launch although the copy has changed.
    GameStartState::remove(m_writablePath);
    m_copyFresh = false;
    // The restore changed the files on disk, so the cached document version is read again first.
    // checkDocumentArchive compares that version and sets m_documentDamaged anew for the restored
    // copy.
    m_environment->refreshDocumentVersion();
    checkDocumentArchive();
    const std::string why = last.state == GameStartState::Failed
                                ? last.reason
                                : "the last launch ended before the game had started";
    m_rollbackNote = failed.toString() + " failed to start " + std::to_string(kStartAttempts) +
                     " times (" + why + "); rolled back to " + back;
    const std::string line = "rollback: " + m_rollbackNote + "; " + failed.toString() +
                             " is not applied again until a newer release";
    m_log.writeline(line.c_str());
    engine::platformLog(engine::LogPriority::Warn, "update", "%s", line.c_str());
}

// Null texts become empty strings. Packages may be added in any order, since upgradeLocalVersion
// sorts them by version.
void AutoUpdateServ::addVersionInfo(const char* version, const char* packagePath, uint32_t size,
                                    const char* md5) {
    VersionInfo info;
    info.version.fromString(version ? version : "");
    info.packagePath = packagePath ? packagePath : "";
    info.size = size;
    info.md5 = md5 ? md5 : "";
    m_versionInfos.push_back(std::move(info));
}

// Gives the version an update starts from, and whether the document copy must be rebuilt from the
// app first. With client 1.0 and document 1.2 it returns 1.2 and reset false; with document 1.0 or
// 0.9, or none, it returns 1.0 and reset true. A damaged copy counts as none, so setting
// m_documentDamaged is enough to force a rebuild.
CZVersion AutoUpdateServ::getClientVersionInfo(bool& reset) const {
    const CZVersion& client = m_environment->getClientVersion();
    const CZVersion document =
        m_documentDamaged ? CZVersion() : m_environment->getDocumentVersion();
    if (document.empty() || document == client || client > document) {
        reset = true;
        return client;
    }
    if (document > client) {
        reset = false;
        return document;
    }
    // Reached only if the two versions compare neither equal nor greater either way; the empty
    // version then stands for no known starting point.
    reset = false;
    return CZVersion();
}

// A server release that was rolled back here gives 0, the same answer as being up to date, so it
// is not offered again.
int AutoUpdateServ::compareWithServerVersion() const {
    if (isServerReleaseRolledBack()) return 0;
    return compareIgnoringRollback();
}

int AutoUpdateServ::compareIgnoringRollback() const {
    bool reset = false;
    const CZVersion local = getClientVersionInfo(reset);
    if (m_environment->isTestVersion(local)) return 0;
    if (local == m_environment->getServerVersion()) return 0;
    if (local > m_environment->getServerVersion()) return -1;
    if (local > m_environment->getServerMinVersion() ||
        local == m_environment->getServerMinVersion()) {
        return 2;
    }
    return 1;
}

bool AutoUpdateServ::isRolledBack(const CZVersion& version) const {
    return ReleaseRollback::isBad(m_writablePath, version);
}

// The bad mark matters only while the server's release would be an update: if the local version is
// the same or newer, or is a test version, this is false even for a marked release.
bool AutoUpdateServ::isServerReleaseRolledBack() const {
    bool reset = false;
    const CZVersion local = getClientVersionInfo(reset);
    const CZVersion& server = m_environment->getServerVersion();
    return !m_environment->isTestVersion(local) && local < server && isRolledBack(server);
}

void AutoUpdateServ::noteRolledBackServer(const CZVersion& stepTo) {
    // The message is written once per service object, however often the server's version is
    // checked; later calls return even if stepTo differs.
    if (m_badSkipLogged) return;
    m_badSkipLogged = true;
    bool reset = false;
    const std::string local = getClientVersionInfo(reset).toString();
    const std::string server = m_environment->getServerVersion().toString();
    const std::string step = stepTo.empty() ? "staying on " + local + " until a newer release"
                                            : "updating " + local + " to " + stepTo.toString() +
                                                  ", the newest release before it not rolled back";
    const std::string note = "the server's " + server + " was rolled back here; " + step;
    // The launch that rolled back already says why, and that it stays.
    if (m_rollbackNote.empty()) {
        m_rollbackNote = note;
    } else if (!stepTo.empty()) {
        m_rollbackNote += "; then " + step;
    }
    const std::string line = "rollback: " + note;
    m_log.writeline(line.c_str());
    engine::platformLog(engine::LogPriority::Warn, "update", "%s", line.c_str());
}

std::string AutoUpdateServ::getDocumentDirectory() const {
    return m_writablePath + "/" + m_environment->getPlatformID();
}

// Success is judged by whether the directory is gone, not by what removeAll reports, so a
// directory that never existed counts as deleted. One that is still there fails the rebuild,
// because old files would mix with the fresh ones.
bool AutoUpdateServ::deleteDocumentVerDirectory() {
    const std::string document = m_writablePath + m_environment->getPlatformID();
    storage_platform::removeAll(document);
    if (!storage_platform::isDirectory(document)) return true;
    m_log.writelineformat("error delete the document directory %s: it is still there",
                          document.c_str());
    return false;
}

// Stops at the first item that fails and leaves those already copied. No version.txt is written
// here: the new copy has no version until record writes one, so an interrupted rebuild is not
// taken for a finished one.
bool AutoUpdateServ::copyAppResourceToDocument() {
    const std::string document = m_writablePath + m_environment->getPlatformID();
    engine::trace("update", "getWritablePath %s m_PlatformID %s", document.c_str(),
                  m_environment->getPlatformID().c_str());
    storage_platform::createDirectory(document);
    for (const char* name : {"img", "font", "sound_ios", archive_format::kMainArchiveName}) {
        engine::trace("update", "appSubDir =  %s", name);
        engine::trace("update", "documentSubDir  =  %s", document.c_str());
        std::string reason;
        if (!CZHost::get()->copyAssetsDir(name, document.c_str(), &reason)) {
            m_log.writelineformat("error copy app resource %s to %s: %s", name, document.c_str(),
                                  reason.c_str());
            engine::platformLog(engine::LogPriority::Error, "update",
                                "the app's %s was not copied to %s: %s; the update fails and the "
                                "next one copies again",
                                name, document.c_str(), reason.c_str());
            return false;
        }
    }
    return true;
}

// Runs on the main thread and returns at once; the outcome arrives through the delegate. The
// worker gets its own copies of the package list, the document version and the rollback setting,
// so it need not read them from shared state while it runs.
void AutoUpdateServ::upgradeLocalVersion(bool resetDocument) {
    if (!m_helper) m_helper = new Helper(this);
    m_resetDocument = resetDocument;
    // These two describe the run for deliver, which reads them on the main thread when the result
    // arrives; the worker does not use them.
    m_runResets = resetDocument;
    m_runApplies = !m_versionInfos.empty();
    // Oldest first, because each package builds on the one before and record takes the version of
    // the last one applied as the version of the whole copy.
    std::sort(m_versionInfos.begin(), m_versionInfos.end(),
              [](const VersionInfo& a, const VersionInfo& b) { return a.version < b.version; });
    const bool rollback = m_environment->isRollbackOn();
    std::thread([this, resetDocument, infos = m_versionInfos,
                 current = m_environment->getDocumentVersion(), rollback] {
        run(resetDocument, infos, current, rollback);
    }).detach();
}

void AutoUpdateServ::run(bool reset, std::vector<VersionInfo> infos, CZVersion current,
                         bool rollback) {
    // Queues the error instead of calling the delegate, which must be called on the main thread.
    auto fail = [this](int code) {
        _Message message;
        message.kind = _Message::Error;
        message.code = code;
        m_helper->sendMessage(std::move(message));
    };
    const std::string document = getDocumentDirectory();
    std::unique_ptr<ReleaseRollback> keeper;
    // Keeping comes before the reset, which deletes the directory it has to keep from. A run
    // without packages keeps nothing. If keepCurrent fails, the keeper is dropped and the update
    // goes on without a kept release.
    if (rollback && !infos.empty()) {
        keeper = std::make_unique<ReleaseRollback>(m_writablePath, document, m_log);
        if (reset) {
            keeper->keepForRebuild();
        } else if (!keeper->keepCurrent(current)) {
            keeper.reset();
        }
    }
    if (reset) {
        m_log.writeline("upgrade need reset document version");
        // Without version.txt the half-made copy is rebuilt again next time.
        if (!deleteDocumentVerDirectory() || !copyAppResourceToDocument()) {
            fail(eUpgradeFailed);
            return;
        }
    }
    // Loaded after any reset, so that it opens the archive just copied from the app and not the
    // one that was deleted.
    FilePacker archive(qev::settings::kMainArchiveKey, m_writablePath);
    if (!archive.Load(document + "/" + archive_format::kMainArchiveName)) {
        m_log.writelineformat("error open file %s", archive_format::kMainArchiveName);
        fail(eUpgradeFailed);
        return;
    }
    size_t applied = 0;
    // Lends the keeper to applyPackage for this one call; the pointer is cleared right after,
    // since keeper dies at the end of run.
    m_keeper = keeper.get();
    const ErrorCode result = UpgradeWithPackers(document, &archive, infos, applied);
    m_keeper = nullptr;
    // Runs only after the archive and version.txt are written, so a package file is deleted only
    // once its content is recorded. If the third of three packages fails, two steps are reported
    // and two files removed, the third file stays, and the error follows.
    for (size_t i = 0; i < applied; ++i) {
        _Message step;
        step.kind = _Message::Step;
        step.text = infos[i].version.toString();
        m_helper->sendMessage(std::move(step));
        storage_platform::removeAll(infos[i].packagePath);
    }
    if (result != eOK) {
        // The index names the package that failed, the first one not applied. The list is not
        // empty here, since an empty one returns eOK, so size minus 1 does not wrap; if saving
        // failed, applied is 0 and the first package is named.
        engine::trace("update", "upgrade to %s stopped: %s",
                      infos[std::min(applied, infos.size() - 1)].version.toString().c_str(),
                      toString(result));
        fail(eUpgradeFailed);
        return;
    }
    m_log.writeline("upgrade successeded");
    m_helper->sendMessage(_Message());
}

void AutoUpdateServ::deliver(const _Message& message) {
    // The flags are updated before the delegate is called, and even without one, so a delegate
    // that asks for the version sees the new state. A finished rebuild clears the damage and makes
    // the copy fresh; packages put onto an existing copy end its freshness. A run that did neither
    // leaves both flags as they were.
    if (message.kind == _Message::Complete) {
        if (m_runResets) {
            m_documentDamaged = false;
            m_copyFresh = true;
        } else if (m_runApplies) {
            m_copyFresh = false;
        }
    } else if (message.kind == _Message::Error) {
        // A rebuild that stopped left a partial copy; packages applied onto the
        // copy changed it.
        if (m_runResets) m_documentDamaged = true;
        m_copyFresh = false;
    }
    if (!m_delegate) return;
    switch (message.kind) {
        case _Message::Error:
            m_delegate->OnUpdateLocalVersionError(static_cast<ErrorCode>(message.code));
            break;
        case _Message::Step:
            m_delegate->OnUpdateLocalVersionStep(message.text.c_str());
            break;
        case _Message::Complete:
            m_delegate->OnUpdateLocalVersionComplete();
            break;
        default:
            break;
    }
}

const char* AutoUpdateServ::toString(ErrorCode code) {
    switch (code) {
        case eOK:
            return "applied";
        case eLoadPackageFailed:
            return "the package could not be loaded";
        case eUpgradeFailed:
            return "the upgrade failed (an entry of unknown type or with an unsafe name)";
        case eSaveArchiveFailed:
            return "the document archive could not be saved";
        case eApplyEntryFailed:
            return "an entry could not be applied";
    }
    return "unknown error code";
}

// Applies a single package and records it at once. After a failure in applyPackage nothing is
// saved, but plain files may already be written and the archive in memory may hold part of the
// package's edits.
AutoUpdateServ::ErrorCode AutoUpdateServ::MakeUpgradeWithPacker(
    const std::string& documentDirectory, FilePacker* documentArchive, const std::string& version,
    const std::string& packagePath) {
    bool changed = false;
    FilePacker package(qev::settings::kPackageKey, m_writablePath);
    const ErrorCode result =
        applyPackage(documentDirectory, *documentArchive, package, version, packagePath, changed);
    if (result != eOK) return result;
    return record(documentDirectory, *documentArchive, changed, version);
}

AutoUpdateServ::ErrorCode AutoUpdateServ::UpgradeWithPackers(const std::string& documentDirectory,
                                                             FilePacker* documentArchive,
                                                             const std::vector<VersionInfo>& infos,
                                                             size_t& applied) {
    applied = 0;
    bool changed = false;
    ErrorCode result = eOK;
    // One package object for the run: each new one would empty the shared
    // filepacker.log again, and on ext4 that truncation waits on the log's blocks.
    FilePacker package(qev::settings::kPackageKey, m_writablePath);
    for (const VersionInfo& info : infos) {
        // Marked anew for each package, so that UndoEdits goes back to the end of the previous
        // package and not to the start of the run.
        documentArchive->MarkEdits();
        bool packageChanged = false;
        result = applyPackage(documentDirectory, *documentArchive, package, info.version.toString(),
                              info.packagePath, packageChanged);
        if (result != eOK) {
            // Its plain files stay as written; its archive edits were never to be saved.
            documentArchive->UndoEdits();
            break;
        }
        // Gathered over all packages: a last package with only plain additions must not cancel the
        // save that an earlier one needs.
        changed = changed || packageChanged;
        ++applied;
        m_log.writelineformat("upgrade version %s applied; the archive is saved after the last",
                              info.version.toString().c_str());
    }
    if (applied == 0) return result;
    const ErrorCode recorded =
        record(documentDirectory, *documentArchive, changed, infos[applied - 1].version.toString());
    // If the save failed, none of the packages count as applied, so run reports no steps and keeps
    // their files for another try.
    if (recorded != eOK) {
        applied = 0;
        return recorded;
    }
    return result;
}

// Works in three stages: it loads the package and its difference list, checks all names, then
// applies the entries one by one up to the first failure. It edits the archive only in memory;
// saving, or undoing after a failure, is left to the caller.
AutoUpdateServ::ErrorCode AutoUpdateServ::applyPackage(
    const std::string& documentDirectory, FilePacker& documentArchive, FilePacker& package,
    const std::string& version, const std::string& packagePath, bool& changed) {
    m_log.writelineformat("upgrade version %s begin-------------------------\n", version.c_str());
    if (!package.Load(packagePath)) {
        m_log.writelineformat("error load package file %s", packagePath.c_str());
        return eLoadPackageFailed;
    }
    PacketDifference differences;
    differences.LoadFromPackage(package);
    std::vector<std::string> names;
    differences.getFileNames(names);

    // Names come from the network: refuse the package before anything is touched.
    for (const std::string& name : names) {
        if (!isSafeEntryName(name)) {
            m_log.writelineformat("error unsafe entry name %s", printableEntryName(name).c_str());
            return eUpgradeFailed;
        }
    }

    PackageRun run{package, documentArchive, m_log, m_keeper};
    for (const std::string& name : names) {
        // The name comes from the same difference list, which is why the lookup is dereferenced
        // without a test.
        const PacketDifference::FileDifference& entry = *differences.getFileDiff(name);
        const std::string full = documentDirectory + "/" + name;
        ErrorCode result = eOK;
        switch (entry.type) {
            case PacketDifference::Deleted:
                applyDeleted(run, name, full, entry);
                break;
            case PacketDifference::Modified:
                result = applyModified(run, name, full, entry);
                break;
            case PacketDifference::Added:
                result = applyAdded(run, name, full, entry);
                break;
            default:
                m_log.writeline("error packet diff file type");
                return eUpgradeFailed;
        }
        if (result != eOK) return result;
    }
    // The save itself writes any count; the next Load would refuse the archive and
    // the copy would be lost, so the package fails before anything is saved.
    if (run.changed && documentArchive.GetFileCount() > archive_format::kMaxEntries) {
        m_log.writelineformat(
            "error save %s: the package brings it to %d entries, more than the %d an archive "
            "may hold",
            archive_format::kMainArchiveName, documentArchive.GetFileCount(),
            static_cast<int>(archive_format::kMaxEntries));
        return eSaveArchiveFailed;
    }
    // Set only on success, so after a failure the caller's value stays as it was.
    changed = run.changed;
    return eOK;
}

// Makes the applied packages count: until version.txt names the new version, the copy is still
// taken for the old one. When changed is false the archive is not written again and only the
// version moves on.
AutoUpdateServ::ErrorCode AutoUpdateServ::record(const std::string& documentDirectory,
                                                 FilePacker& documentArchive, bool changed,
                                                 const std::string& version) {
    // The archive before version.txt: a kill between them applies the packages
    // again onto an archive that has them, which changes nothing.
    if (changed && !documentArchive.Save()) {
        m_log.writelineformat("error save %s", archive_format::kMainArchiveName);
        return eSaveArchiveFailed;
    }
    m_log.writelineformat("upgrade version %s", version.c_str());
    storage_platform::writeFileData(documentDirectory + "/version.txt", version.data(),
                                    version.size());
    m_log.writelineformat("upgrade version %s end-------------------------\n", version.c_str());
    return eOK;
}
