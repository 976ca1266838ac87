/*
 * Keeps what is needed to put a replaced release back: the main archive, version.txt, the plain
 * files and a list of them, in one folder of the writable path. keepCurrent or keepForRebuild
 * begins a copy, keepPlain adds a name and has to run before that name is changed, and restore
 * copies back what the list says. A folder whose list has no valid "from" line counts as no copy.
 * Members hold only the state of the update under way; restore and the list of bad versions work
 * from disk alone, so a later launch can use them.
 */
#include "update/ReleaseRollback.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "storage/ArchiveFormat.h"
#include "util/CZLogger.h"

namespace fs = std::filesystem;

namespace {

// The list of what the kept copy holds, written last when a copy is begun.
constexpr const char* kListName = "kept.txt";
// A folder of their own keeps plain names apart from the copy's own files, so a plain "kept.txt"
// cannot overwrite the list.
constexpr const char* kFilesName = "files/";

struct KeptList {
    bool valid = false;
    bool appResources = false;  // "from app": the previous release is the app's own
    CZVersion from;
    std::vector<std::pair<bool, std::string>> plain;  // (present, name)
};

// Lines read like "from app", "plain img/a.png" or "absent img/b.png". The split is at the first
// space, so names may contain spaces. A missing file gives a list that is not valid.
KeptList readList(const std::string& folder) {
    KeptList list;
    std::ifstream in(folder + kListName, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        if (key == "from") {
            list.appResources = value == "app";
            if (!list.appResources) list.from.fromString(value.c_str());
            // A "from" line that names neither the app nor a version leaves the list invalid, and
            // with it the whole copy.
            list.valid = list.appResources || !list.from.empty();
        } else if (key == "plain" || key == "absent") {
            // Written by this class from safe entry names; anything else is damage.
            if (value.empty() || value.find("..") != std::string::npos || value[0] == '/') continue;
            list.plain.emplace_back(key == "plain", value);
        }
    }
    return list;
}

bool writeText(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) return false;
    }
    std::error_code error;
    // The rename comes after the stream is closed and swaps the whole text in; a failed write
    // returns earlier and leaves the old file.
    fs::rename(temporary, path, error);
    return !error;
}

// A file or a whole folder, replacing what is at to.
bool copyTree(const std::string& from, const std::string& to, std::error_code& error) {
    // The old target goes first because fs::copy without an overwrite option reports an error for
    // files that exist. A failed removal is not final here, as the copy then reports its own
    // error.
    fs::remove_all(to, error);
    error.clear();
    fs::create_directories(fs::path(to).parent_path(), error);
    if (error) return false;
    // Symbolic links are copied as links, not as the files they point to.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return !error;
}

}  // namespace

ReleaseRollback::ReleaseRollback(const std::string& writable, const std::string& document,
                                 CZLogger& log)
    : m_folder(writable + kFolderName + "/"), m_document(document), m_log(log) {}

bool ReleaseRollback::keepCurrent(const CZVersion& current) {
    m_recording = false;
    m_kept.clear();
    const KeptList list = readList(m_folder);
    // An update to replace this release was begun before and may have changed files already. Its
    // copy holds them as they were, so starting over could save new files as old ones. Refilling
    // m_kept makes keepPlain skip the names already listed.
    if (list.valid && !list.appResources && list.from == current) {
        for (const auto& entry : list.plain) m_kept.insert(entry.second);
        m_recording = true;
        m_log.writelineformat("rollback: the copy of %s kept before goes on (%d plain names)",
                              current.toString().c_str(), static_cast<int>(m_kept.size()));
        return true;
    }
    std::error_code error;
    fs::remove_all(m_folder, error);
    fs::create_directories(m_folder + kFilesName, error);
    const std::string archive = archive_format::kMainArchiveName;
    if (!error) {
        fs::copy_file(m_document + "/" + archive, m_folder + archive,
                      fs::copy_options::overwrite_existing, error);
    }
    if (!error) {
        fs::copy_file(m_document + "/version.txt", m_folder + "version.txt",
                      fs::copy_options::overwrite_existing, error);
    }
    // The list is written after the archive and version.txt, so a crash during the copying leaves
    // a folder that reads as no copy.
    if (error || !writeText(m_folder + kListName, "from " + current.toString() + "\n")) {
        m_log.writelineformat(
            "rollback: error keeping the copy of %s in %s: %s; this update "
            "cannot be rolled back",
            current.toString().c_str(), m_folder.c_str(),
            error ? error.message().c_str() : "the list was not written");
        fs::remove_all(m_folder, error);
        return false;
    }
    m_recording = true;
    m_log.writelineformat("rollback: the copy of %s is kept in %s", current.toString().c_str(),
                          m_folder.c_str());
    return true;
}

// A valid list already names something to go back to and is left alone. Otherwise only "from app"
// is written and no files, as restore answers that line by deleting the document folder.
// m_recording stays false, so keepPlain then does nothing.
void ReleaseRollback::keepForRebuild() {
    m_recording = false;
    if (readList(m_folder).valid) {
        m_log.writeline("rollback: the rebuilt copy goes back to the copy kept before");
        return;
    }
    std::error_code error;
    fs::remove_all(m_folder, error);
    fs::create_directories(m_folder, error);
    if (error || !writeText(m_folder + kListName, "from app\n")) {
        m_log.writelineformat("rollback: error writing %s%s", m_folder.c_str(), kListName);
        return;
    }
    m_log.writeline("rollback: the rebuilt copy goes back to the app's own resources");
}

bool ReleaseRollback::keepPlain(const std::string& name) {
    // Only the first call for a name copies: by a second one the update may have replaced the
    // file, and the new content would overwrite the old in the copy. When nothing is being
    // recorded there is nothing to keep, which is no failure.
    if (!m_recording || !m_kept.insert(name).second) return true;
    const std::string full = m_document + "/" + name;
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // present and is kept.
    const bool present = fs::exists(fs::symlink_status(full, error));
    if (present && !copyTree(full, m_folder + kFilesName + name, error)) {
        m_log.writelineformat("rollback: error keeping %s: %s; this update cannot be rolled back",
                              full.c_str(), error.message().c_str());
        // A copy that lacks a file would restore a mixture: none at all is better.
        m_recording = false;
        fs::remove_all(m_folder, error);
        return false;
    }
    // The line follows the copied file, so a crash in between leaves an unlisted copy that restore
    // ignores, not a line without its file. "absent" is recorded so that restore can delete a file
    // the update added.
    return append(std::string(present ? "plain " : "absent ") + name);
}

bool ReleaseRollback::append(const std::string& line) {
    std::ofstream out(m_folder + kListName, std::ios::binary | std::ios::app);
    out << line << "\n";
    out.flush();
    if (out) return true;
    m_log.writelineformat("rollback: error writing %s%s", m_folder.c_str(), kListName);
    // A name missing from the list would keep its new content after a restore, so the copy is
    // dropped as a whole.
    m_recording = false;
    std::error_code error;
    fs::remove_all(m_folder, error);
    return false;
}

bool ReleaseRollback::restore(const std::string& writable, const std::string& document,
                              CZVersion& previous, std::string& error) {
    const std::string folder = writable + kFolderName + "/";
    const KeptList list = readList(folder);
    previous = CZVersion();
    if (!list.valid) {
        error = "no copy was kept before the update";
        return false;
    }
    std::error_code failure;
    if (list.appResources) {
        // previous stays empty, as "from app" records no version. The copy is forgotten only after
        // the removal worked, so a failed try can be repeated.
        fs::remove_all(document, failure);
        if (failure) {
            error = document + ": " + failure.message();
            return false;
        }
        forget(writable);
        return true;
    }
    // These steps can be repeated from the start after a break: copyTree replaces whatever it
    // finds, and removing a name that is already gone is no error.
    for (const auto& entry : list.plain) {
        const std::string full = document + "/" + entry.second;
        bool done = true;
        if (entry.first) {
            done = copyTree(folder + kFilesName + entry.second, full, failure);
        } else {
            fs::remove_all(full, failure);
            done = !failure;
        }
        if (!done) {
            error = full + ": " + failure.message();
            return false;
        }
    }
    // version.txt last: until it is back, the copy still reads as the failed
    // release, and the next launch restores again.
    const std::string archive = archive_format::kMainArchiveName;
    for (const std::string& name : {archive, std::string("version.txt")}) {
        const std::string target = document + "/" + name;
        // The copy is made under a temporary name and renamed, so the target is either the old
        // file or the complete restored one.
        fs::copy_file(folder + name, target + ".restoring", fs::copy_options::overwrite_existing,
                      failure);
        if (!failure) fs::rename(target + ".restoring", target, failure);
        if (failure) {
            error = target + ": " + failure.message();
            return false;
        }
    }
    previous = list.from;
    // The kept files are the only source for a repeated restore, so they go only after the last
    // rename succeeded.
    forget(writable);
    return true;
}

bool ReleaseRollback::hasKeptCopy(const std::string& writable) {
    return readList(writable + kFolderName + "/").valid;
}

void ReleaseRollback::forget(const std::string& writable) {
    std::error_code error;
    fs::remove_all(writable + kFolderName, error);
}

bool ReleaseRollback::markBad(const std::string& writable, const CZVersion& version) {
    // A version already listed is not added again, so repeated failures do not lengthen the file.
    if (isBad(writable, version)) return true;
    std::ofstream out(writable + kBadFileName, std::ios::binary | std::ios::app);
    out << version.toString() << "\n";
    // The flush makes a failed write show in the stream's state before it is returned.
    out.flush();
    return static_cast<bool>(out);
}

// A missing file means that no version is bad, and lines that do not parse are passed over. The
// empty version, which stands for none, is never bad.
bool ReleaseRollback::isBad(const std::string& writable, const CZVersion& version) {
    if (version.empty()) return false;
    std::ifstream in(writable + kBadFileName, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        CZVersion bad;
        if (bad.fromString(line.c_str()) && bad == version) return true;
    }
    return false;
}
