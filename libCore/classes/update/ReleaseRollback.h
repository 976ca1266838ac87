// The copy of the document folder that an update replaces, kept in the
// writable folder so that a release that fails to start can be taken back, and
// the list of releases taken back, which updates no longer apply.
//
// What is kept is what the packages can change: the archive, version.txt and,
// as each package is about to touch one, the plain file or folder it names (or
// the note that it was absent). A run that rebuilds the copy from the app keeps
// nothing more: its previous release is the one already kept, else the app's
// own resources, to which a restore returns by removing the document copy.
//
// One object per update run on the upgrade thread; restore, markBad and isBad
// on the main thread before or after runs. Failures are logged and leave the
// update to go on without a way back.
#pragma once

#include <set>
#include <string>

#include "update/CZVersion.h"

class CZLogger;

class ReleaseRollback {
public:
    static constexpr const char* kFolderName = "previouscopy";
    static constexpr const char* kBadFileName = "badreleases.txt";

    // writable ends with "/"; document is the document folder below it.
    ReleaseRollback(const std::string& writable, const std::string& document, CZLogger& log);

    // Before the first package of a run onto a copy of version current: keeps
    // its archive and version.txt. A kept copy of the same version (a run that
    // was cut off) is carried on, with what it already holds.
    bool keepCurrent(const CZVersion& current);
    // Before a run that rebuilds the copy from the app: a copy kept before is
    // left as it is (the rebuilt release has not started yet), else the app's
    // own resources become the previous release. Nothing is recorded after it.
    void keepForRebuild();
    // Before a package writes, adds or deletes the plain file or folder name
    // (a safe entry name); once per name. False when it could not be kept.
    bool keepPlain(const std::string& name);

    // The kept copy is put back (or the document copy removed, when the app's
    // resources were kept), version.txt last; false, with nothing changed, when
    // none is kept. previous is the version restored, empty for the app's.
    static bool restore(const std::string& writable, const std::string& document,
                        CZVersion& previous, std::string& error);
    static bool hasKeptCopy(const std::string& writable);
    // Once a release has started, there is nothing to go back to.
    static void forget(const std::string& writable);

    static bool markBad(const std::string& writable, const CZVersion& version);
    static bool isBad(const std::string& writable, const CZVersion& version);

private:
    bool append(const std::string& line);

    std::string m_folder;  // the kept copy, ends with "/"
    std::string m_document;
    CZLogger& m_log;
    bool m_recording = false;
    std::set<std::string> m_kept;
};
