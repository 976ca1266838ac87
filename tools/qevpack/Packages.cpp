/*
 * Checks a source folder, builds a release from it, makes the update package between two releases,
 * and writes the packages and manifests a server offers. In a release the files below luaScript/
 * and config/ lie in one archive and the others lie plain; both kinds are described by a Source,
 * so comparing, hashing and packing treat them alike. makePackage turns two releases into lists of
 * Change, settles the doubtful ones by reading bytes, and hands them to PackageBuilder, which
 * writes the changed files and the difference list in a single pass. makeServerRelease sorts
 * releases by version and does this for each neighbouring pair. Sources from an archive borrow its
 * descriptor, so the OpenArchive must outlive them.
 */
#include "Packages.h"

#include <json/json.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>
#include <map>
#include <memory>
#include <set>

#include "Archives.h"
#include "Progress.h"
#include "ServerFiles.h"
#include "ToolError.h"
#include "qev/BuildSettings.h"
#include "storage/ArchiveFormat.h"
#include "storage/Md5.h"
#include "storage/Sha256.h"
#include "storage/MemoryStream.h"
#include "storage/PacketDifference.h"
#include "update/JsonText.h"
#include "update/ManifestGuard.h"
#include "update/PlatformConfig.h"

namespace fs = std::filesystem;

namespace {

// The slash is part of the match: "config/a.json" is archived, "config.txt" is not, and neither is
// the bare folder name "config". A caller testing a folder adds the slash itself.
bool isArchived(const std::string& relative) {
    return relative.rfind("luaScript/", 0) == 0 || relative.rfind("config/", 0) == 0;
}

// The two files buildRelease writes itself. Copies of them in a source folder are passed over, and
// packages do not treat them as changed files.
bool isReleaseOwnFile(const std::string& relative) {
    return relative == archive_format::kMainArchiveName || relative == kVersionFile;
}

std::string md5Of(const std::string& bytes) {
    return md5Hex(bytes.data(), bytes.size());
}

// Where a release's file is: a plain file, or an entry's scrambled slice of the
// release's archive (open while the package is made).
struct Source {
    std::string path;  // the file, or the archive for messages
    // -1 for a plain file, which a reader opens and closes itself; otherwise the descriptor of an
    // OpenArchive, borrowed and not to be closed.
    int archive = -1;
    // Where the entry's data starts in the archive; 0 for a plain file.
    uint64_t offset = 0;
    uint64_t size = 0;  // as listed
};

// An archive file held open for reading its entries where they lie.
class OpenArchive {
public:
    explicit OpenArchive(const std::string& path) : m_path(path) {
        // The table is read and checked first. If this or the open throws, the destructor does not
        // run, and no descriptor is left behind.
        m_table = archiveTable(path);
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) throw inputError(path + ": cannot read: " + std::strerror(errno));
    }
    ~OpenArchive() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    // The map is keyed and ordered by name, which lets two releases be matched entry by entry. Its
    // sources carry m_fd and work only while this object lives. Of two entries with one name, the
    // first is kept.
    std::map<std::string, Source> entries() const {
        std::map<std::string, Source> entries;
        for (const auto& entry : m_table) {
            entries.emplace(entry.name, Source{m_path, m_fd, entry.offset, entry.size});
        }
        return entries;
    }

private:
    std::string m_path;
    int m_fd = -1;
    std::vector<FilePacker::TableEntry> m_table;
};

// Reads a source a piece at a time into a buffer of its own.
class SourceReader {
public:
    // `raw` leaves an archive's bytes scrambled: the scramble is the same for
    // every archive, so scrambled bytes compare as the plain ones do.
    explicit SourceReader(const Source& source, bool raw = false) : m_source(source), m_raw(raw) {
        if (source.archive >= 0) {
            m_fd = source.archive;
        } else {
            m_fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
            // Only a descriptor opened here is closed here; an archive's is shared by the readers
            // of its entries.
            m_owned = m_fd >= 0;
            if (m_fd < 0) {
                throw inputError(source.path + ": cannot read: " + std::strerror(errno));
            }
        }
    }
    ~SourceReader() {
        if (m_owned) ::close(m_fd);
    }
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // The next piece, at most `room` bytes; 0 at the end.
    size_t read(unsigned char* into, size_t room) {
        const bool archived = m_source.archive >= 0;
        // An entry is bounded by its listed size because other data may follow it: 300,000 bytes
        // come as 262,144, then 37,856, then 0. A plain file has no such bound and is read to its
        // real end, even if it grew after listing.
        if (archived) room = static_cast<size_t>(std::min<uint64_t>(room, m_source.size - m_done));
        if (!room) return 0;
        for (;;) {
            // pread takes its position as an argument and leaves the descriptor's own alone, so
            // several threads can read entries through one archive descriptor at once.
            const ssize_t n =
                ::pread(m_fd, into, room, static_cast<off_t>(m_source.offset + m_done));
            if (n < 0 && errno == EINTR) continue;
            // Zero bytes inside an entry mean the archive ends earlier than its table says, which
            // is an error; for a plain file zero is simply the end.
            if (n < 0 || (n == 0 && archived)) {
                throw inputError(m_source.path +
                                 ": read failed: " + std::strerror(n < 0 ? errno : EIO));
            }
            // Undone in place, piece by piece. The call gets no position, only the bytes, so
            // pieces may be cut at any length.
            if (archived && !m_raw) scrambleArchiveBytes(into, static_cast<size_t>(n));
            m_done += static_cast<uint64_t>(n);
            return static_cast<size_t>(n);
        }
    }
    // For handing the open file to ArchiveWriter; the descriptor still belongs to the reader or to
    // the archive.
    int fd() const { return m_fd; }

private:
    Source m_source;
    bool m_raw;
    int m_fd = -1;
    bool m_owned = false;
    // Bytes handed out so far; added to the source's offset it gives the next position to read.
    uint64_t m_done = 0;
};

constexpr size_t kPieceBytes = 256 * 1024;

// Two buffers for comparing sources a piece at a time: what a package takes of
// memory for the files themselves.
struct Pieces {
    // Each thread needs a Pieces of its own, since readers write into these buffers.
    std::unique_ptr<unsigned char[]> a{new unsigned char[kPieceBytes]};
    std::unique_ptr<unsigned char[]> b{new unsigned char[kPieceBytes]};
};

// Up to `want` bytes of the reader, fewer only at its end.
size_t fill(SourceReader& reader, unsigned char* into, size_t want) {
    size_t got = 0;
    while (got < want) {
        // One read may return less than asked. Going on until the piece is full keeps both sides
        // of a comparison cut at the same places.
        const size_t n = reader.read(into + got, want - got);
        if (!n) break;
        got += n;
    }
    return got;
}

// Whether two sources of the same listed size hold the same bytes; reading
// stops at the first piece that differs.
bool sameBytes(const Source& older, const Source& newer, Pieces& pieces) {
    // Comparing raw bytes is right only if both sides are archive entries or both are plain files.
    // entryChanges and plainChanges pair them that way.
    SourceReader a(older, true);
    SourceReader b(newer, true);
    for (;;) {
        const size_t got = fill(a, pieces.a.get(), kPieceBytes);
        // Where the old one ends, a byte more of the new one tells it is longer.
        const size_t other = fill(b, pieces.b.get(), got < kPieceBytes ? got + 1 : kPieceBytes);
        // Lengths are tested first, so memcmp covers only bytes that both buffers hold. With 10
        // old bytes, 11 are asked of the new side, and 11 received means it is longer. Two equal
        // files of exactly 262,144 bytes take a second round, which finds 0 on both sides and
        // returns true.
        if (other != got || std::memcmp(pieces.a.get(), pieces.b.get(), got) != 0) return false;
        if (got < kPieceBytes) return true;
    }
}

struct Digest {
    std::string md5;
    uint64_t size = 0;
};

// Hashes the unscrambled bytes, as the reader is not raw here, and counts what was really read.
// The size may therefore differ from the listed one if a plain file changed meanwhile.
Digest digestOf(const Source& source, Pieces& pieces) {
    SourceReader reader(source);
    Md5Stream md5;
    Digest digest;
    while (const size_t n = reader.read(pieces.a.get(), kPieceBytes)) {
        md5.add(pieces.a.get(), n);
        digest.size += n;
    }
    digest.md5 = md5.hex();
    return digest;
}

struct Tree {
    std::map<std::string, Source> files;
    std::set<std::string> folders;
};

// A release's plain files and folders, without its archive and version file.
Tree plainTree(const std::string& release) {
    // The files come back in a map and the folders in a set, so both sides of a diff can be looked
    // up by path and walked in byte-wise order.
    std::vector<std::string> folders;
    Tree tree;
    for (ListedFile& file : listFiles(release, &folders)) {
        if (!isReleaseOwnFile(file.name)) {
            tree.files.emplace(std::move(file.name),
                               Source{std::move(file.path), -1, 0, file.size});
        }
    }
    tree.folders.insert(folders.begin(), folders.end());
    return tree;
}

bool hasAncestorIn(const std::string& path, const std::set<std::string>& folders) {
    // Tries each parent from the nearest outwards: for "a/b/c" first "a/b", then "a". The path
    // itself is not looked up, so a folder that is in the set does not count as its own ancestor.
    // Stopping at slash 0 keeps slash - 1 from wrapping.
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        if (folders.count(path.substr(0, slash))) return true;
    }
    return false;
}

// The records of a package, then the package: the changed files' bytes are
// read when they are written, and the old ones only for their digests.
class PackageBuilder {
public:
    void added(const std::string& name, const Source& newer, bool encrypt) {
        // Claimed before the record is stored, so a second change to the same name throws and
        // leaves no record of itself.
        claim(name);
        m_records.push_back({PacketDifference::Added, name, encrypt, false, newer, {}, {}, {}});
    }
    void deleted(const std::string& name, const Source& older, bool encrypt) {
        claim(name);
        m_records.push_back({PacketDifference::Deleted, name, encrypt, false, {}, older, {}, {}});
    }
    // The first size and MD5 describe the new file, the second pair the old one.
    void modified(const std::string& name, const Source& newer, const Source& older, bool encrypt) {
        claim(name);
        m_records.push_back(
            {PacketDifference::Modified, name, encrypt, false, newer, older, {}, {}});
    }
    void folder(const std::string& name, bool appeared) {
        // A folder carries no sources: it appears in the difference list and gets no archive entry
        // of its own.
        claim(name);
        m_records.push_back({appeared ? PacketDifference::Added : PacketDifference::Deleted,
                             name,
                             false,
                             true,
                             {},
                             {},
                             {},
                             {}});
    }

    PackageSummary write(const std::string& out, Pieces& pieces) {
        // The entries in byte-wise order, the difference list among them. A file
        // of the list's own name would shadow it, as it always has.
        std::map<std::string, Record*> contents;
        // The map points into m_records, which must not grow from here on, or the pointers would
        // dangle.
        for (Record& record : m_records) {
            // Deleted files and folders have no bytes to deliver; the difference list alone tells
            // of them.
            if (!record.isDir && record.type != PacketDifference::Deleted) {
                contents.emplace(record.name, &record);
            }
        }
        const bool listed = !contents.count(PacketDifference::kIndexEntryName);
        // A null record marks the place of the difference list; the loops below test for it.
        if (listed) contents.emplace(PacketDifference::kIndexEntryName, nullptr);
        std::vector<std::string> names;
        for (const auto& [name, record] : contents) names.push_back(name);
        expectEntries(out, names);

        // Digests are of fixed length, so the list's size is known before them.
        for (Record& record : m_records) {
            // Keeps the narrowing to 32 bits below from wrapping: a file of 4 GiB would otherwise
            // count as 0. The capped size is still far over the limit and is refused by the total.
            record.newer.size = std::min<uint64_t>(record.newer.size, UINT32_MAX);
            // 32 zeros stand in for an MD5 in hex, which has the same length.
            if (!record.isDir) record.newMd5 = record.oldMd5 = std::string(32, '0');
        }
        // Only the length of this first list is used: it reserves the list's place in the table
        // and in the archive.
        const std::string sized = listBytes();
        std::vector<FilePacker::TableEntry> table;
        uint64_t total = 2 + std::strlen(archive_format::kMagic) + 12;
        for (const auto& [name, record] : contents) {
            const uint64_t size = record ? record->newer.size : sized.size();
            table.push_back({name, static_cast<unsigned int>(size)});
            // Same sum as in expectArchiveFits: 2 for the name's length, the name, 4 for the size,
            // then the data.
            total += 2 + name.size() + 4 + size;
        }
        if (total > archive_format::kMaxArchiveBytes) {
            throw inputError(out +
                             ": cannot write the archive: over 32 MiB or an entry name over "
                             "32767 bytes");
        }

        // The old files' digests on a thread of their own while the new files are
        // written: hashing is most of the time a package takes, and the two sets
        // are apart.
        auto oldDigests = std::async(std::launch::async, [this] {
            // This thread writes only oldMd5 and older.size, the loop below only newMd5 and
            // newer.size, so no lock is needed. If the loop throws, the future's destructor waits
            // for the thread, which keeps the records alive while it uses them.
            Pieces own;
            for (Record& record : m_records) {
                if (record.isDir || record.type == PacketDifference::Added) continue;
                const Digest old = digestOf(record.older, own);
                record.oldMd5 = old.md5;
                record.older.size = old.size;
            }
        });
        ArchiveWriter writer(out);
        // Builds the exception when called, so it carries the writer's error of that moment.
        auto refused = [&]() {
            return inputError(out + ": cannot write the archive: " + writer.error());
        };
        if (!writer.begin(table)) throw refused();
        // Counts the entries as they are put, to address them later by number. Table and loop both
        // walk the same map, so the order announced to the writer is the order delivered.
        size_t index = 0;
        size_t listIndex = 0;
        for (const auto& [name, record] : contents) {
            if (!record) {
                listIndex = index++;
                // The list cannot be written yet, as its digests are still being made. Its place
                // is reserved here with no data and filled by patchEntry once every digest is
                // known.
                if (!writer.putEntry(nullptr, sized.size())) throw refused();
                continue;
            }
            // Serves here to open the file, or borrow the archive's descriptor, and to close what
            // it opened; the writer does the reading.
            SourceReader reader(record->newer);
            Md5Stream md5;
            const bool archived = record->newer.archive >= 0;
            // An archive entry is taken by offset and exact length, a plain file up to its end.
            // The callback hashes the bytes as they pass, so the digest needs no further read of
            // the file.
            const bool put = writer.putEntryFrom(
                reader.fd(), record->newer.offset,
                archived ? record->newer.size : ArchiveWriter::kToEnd, archived,
                [&md5](const unsigned char* bytes, size_t length) { md5.add(bytes, length); });
            if (!put && writer.readFailed()) {
                throw inputError(record->newer.path + ": read failed: " + writer.error());
            }
            if (!put) throw refused();
            record->newMd5 = md5.hex();
            // The size that went in replaces the listed one, so the difference list agrees with
            // the entry even if a plain file changed after listing.
            record->newer.size = writer.entrySize(index++);
        }
        // Waits for the old digests and throws here what failed over there. It has to come before
        // the final list, which contains them.
        oldDigests.get();
        if (listed) {
            const std::string list = listBytes();
            // The real list must fill the reserved place exactly; a list of another length is
            // refused, not cut or padded.
            if (list.size() != sized.size() ||
                !writer.patchEntry(listIndex, list.data(), list.size())) {
                throw inputError(out +
                                 ": cannot write the archive: a file changed size while "
                                 "it was read; make the package again");
            }
        }
        if (!writer.commit()) throw refused();
        std::error_code error;
        // The first figure counts every record, folders and deletions included, not the entries in
        // the archive.
        return {static_cast<int>(m_claimed.size()), static_cast<size_t>(fs::file_size(out, error))};
    }

private:
    struct Record {
        // One of PacketDifference's Added, Deleted or Modified; folders use the first two along
        // with isDir.
        int type;
        std::string name;
        bool encrypt;
        bool isDir;
        // Left empty for a deleted file, as older is for an added one; both are empty for a
        // folder.
        Source newer;
        Source older;
        std::string newMd5;
        std::string oldMd5;
    };

    std::string listBytes() const {
        PacketDifference list;
        for (const Record& record : m_records) {
            const auto newSize = static_cast<unsigned int>(record.newer.size);
            const auto oldSize = static_cast<unsigned int>(record.older.size);
            if (record.isDir) {
                if (record.type == PacketDifference::Added) {
                    list.pushFileAdded(record.name, 0, std::string(), true, false);
                } else {
                    list.pushFileDeleted(record.name, 0, std::string(), true, false);
                }
            } else if (record.type == PacketDifference::Added) {
                list.pushFileAdded(record.name, newSize, record.newMd5, false, record.encrypt);
            } else if (record.type == PacketDifference::Deleted) {
                list.pushFileDeleted(record.name, oldSize, record.oldMd5, false, record.encrypt);
            } else {
                list.pushFileModified(record.name, newSize, record.newMd5, oldSize, record.oldMd5,
                                      false, record.encrypt);
            }
        }
        DataBlock block(2048);
        CMemoryStream stream(&block, CMemoryStream::LittleEndian);
        list.SaveToStream(stream);
        // Copied out with its length, as the block goes away on return and the bytes may contain
        // zeros.
        return std::string(block.rd_ptr(), block.length());
    }

    // One record per name: an archive entry and a plain file of the same name, or a
    // file that became a folder, cannot both be said.
    void claim(const std::string& name) {
        // insert reports false for a name already present, so one lookup both tests and records
        // it.
        if (!m_claimed.insert(name).second) {
            throw inputError(name +
                             ": changes both as a file and as a folder (or in the archive and "
                             "on disk); split the change over two releases");
        }
    }

    std::vector<Record> m_records;
    std::set<std::string> m_claimed;
};

}  // namespace

CZVersion releaseVersion(const std::string& releaseDir) {
    const std::string text = readFile(releaseDir + "/" + kVersionFile);
    // fromString decides what counts as a version; its refusal is reported with the file's path. A
    // release without the file already fails in readFile.
    CZVersion version;
    if (!version.fromString(text.c_str())) {
        throw inputError(releaseDir + "/" + kVersionFile + ": holds no version (a.b.c.d)");
    }
    return version;
}

std::string packageFileName(const CZVersion& v) {
    char name[80];
    std::snprintf(name, sizeof name, "%d_%d_%d_%d.dat", v.m_major, v.m_minor, v.m_revision,
                  v.m_build);
    return name;
}

namespace {

// Archive sizes are multiples of the block: with 16 bytes, 33 becomes (33 + 15) / 16 * 16 = 48,
// and 32 stays 32.
uint64_t roundUpToBlock(uint64_t bytes) {
    return (bytes + archive_format::kBlockSize - 1) / archive_format::kBlockSize *
           archive_format::kBlockSize;
}

// An archive's header, then per entry a name's length and bytes, a size and the data.
constexpr uint64_t kArchiveHeaderBytes = 2 + sizeof archive_format::kMagic - 1 + 12;
// The room a file takes in an archive, not its content: a 1000-byte "img/a.png" takes 2 + 9 + 4 +
// 1000 = 1015. The function of the same name in Archives.h is told apart by its arguments.
uint64_t entryBytes(const ListedFile& file) {
    return 2 + file.name.size() + 4 + file.size;
}

// What no archive can hold: the main archive over its limit, a plain file that
// no update package could carry, a name too long for an entry.
void checkSizes(const std::string& source, SourceCheck& check) {
    // Problems are collected in check.missing instead of thrown, so one run shows them all.
    const std::string limit = std::to_string(archive_format::kMaxArchiveBytes) + " bytes (32 MiB)";
    uint64_t archived = kArchiveHeaderBytes;
    const std::vector<ListedFile> files = listFiles(source);
    const ListedFile* largest = nullptr;
    size_t archivedFiles = 0;
    for (const ListedFile& file : files) {
        if (isReleaseOwnFile(file.name)) continue;
        if (file.name.size() > archive_format::kMaxNameBytes) {
            // The name is cut to 60 bytes, since one that ends up here would flood the message.
            check.missing.push_back(file.name.substr(0, 60) + "...: a name of " +
                                    std::to_string(file.name.size()) +
                                    " bytes; an archive entry's name is at most " +
                                    std::to_string(archive_format::kMaxNameBytes));
            // Already reported, so it stays out of the counts and sums below.
            continue;
        }
        // Archived files share one archive and are added up for a test after the loop. A plain
        // file is judged alone, as if it were the only file in a package.
        if (isArchived(file.name)) {
            ++archivedFiles;
            archived += entryBytes(file);
            // On a tie the first in name order stays. The pointer leads into files, which does not
            // change after listing.
            if (!largest || file.size > largest->size) largest = &file;
        } else if (roundUpToBlock(kArchiveHeaderBytes + entryBytes(file)) >
                   archive_format::kMaxArchiveBytes) {
            check.missing.push_back(file.name + ": " + std::to_string(file.size) +
                                    " bytes; an update package holds at most " + limit +
                                    ", so no update could deliver it");
        }
    }
    if (archivedFiles > static_cast<size_t>(archive_format::kMaxEntries)) {
        check.missing.push_back("luaScript/ and config/: " + std::to_string(archivedFiles) +
                                " files in " + archive_format::kMainArchiveName +
                                "; an archive holds at most " +
                                std::to_string(archive_format::kMaxEntries));
    }
    // largest is null when nothing is archived, so this test also guards the message, which uses
    // it.
    if (largest && roundUpToBlock(archived) > archive_format::kMaxArchiveBytes) {
        check.missing.push_back(
            std::string("luaScript/ and config/: ") + std::to_string(archived) + " bytes in " +
            archive_format::kMainArchiveName + "; an archive holds at most " + limit +
            " (largest: " + largest->name + ", " + std::to_string(largest->size) + " bytes)");
    }
}

// The keys of "params", for a platform entry that is not found.
std::string paramKeys(const std::string& text) {
    Json::Value root;
    // The order matters: root must be known to be an object before "params" is looked up in it. A
    // failed parse or a "params" that is no object ends as "none".
    if (!parseJsonText(text.data(), text.data() + text.size(), root) || !root.isObject() ||
        !root["params"].isObject()) {
        return "none";
    }
    std::string keys;
    for (const std::string& key : root["params"].getMemberNames()) {
        // The separator goes before each key but the first, giving "a", "b" in quotes.
        keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
    }
    return keys.empty() ? "none" : keys;
}

}  // namespace

SourceCheck checkSource(const std::string& source) {
    SourceCheck check;
    std::error_code error;
    const fs::path root(source);
    if (!fs::is_directory(root, error)) {
        check.missing.push_back(source + " is not a folder");
        // Ends here because checkSizes would throw on something that is not a folder, while this
        // function reports.
        return check;
    }
    if (!fs::is_regular_file(root / "luaScript/main.lua", error)) {
        check.missing.push_back("luaScript/main.lua (the script the app starts)");
    }
    const fs::path config = root / "config/platform.json";
    if (!fs::is_regular_file(config, error)) {
        check.missing.push_back(
            "config/platform.json (the platform id and update server; the app does not start "
            "without it)");
    } else {
        PlatformConfig platform;
        // Hides the error_code of the same name inside this block; read fills it with the text to
        // report.
        std::string error;
        const std::string text = readFile(config.string());
        // Each test relies on the one before: without a readable file there is no id, and without
        // an id there is no entry to name. So only the first fault in this file is reported.
        if (!platform.read(text, error)) {
            check.missing.push_back(error);
        } else if (platform.id.empty()) {
            check.missing.push_back("config/platform.json has no \"id\" text");
        } else if (!platform.hasEntry) {
            check.missing.push_back("config/platform.json has no object \"params\".\"platform_" +
                                    platform.id + "\" for its \"id\" \"" + platform.id +
                                    "\" (params has: " + paramKeys(text) + ")");
        }
    }
    // Runs even when something above is missing, so problems of size appear in the same report.
    checkSizes(source, check);
    // What the update screen shows; the app stands in plain defaults for them.
    for (const char* name :
         {"config/language/lang.json", "config/Effects.json", "img/ui/startgame/bkgrnd.jpg",
          "img/ui/loadingform.plist", "img/ui/netloadingform.plist", "img/effect/loading.plist",
          "font/hbgz.TTF"}) {
        if (!fs::exists(root / name, error)) check.optional.push_back(std::string(name));
    }
    return check;
}

BuildSummary buildRelease(const std::string& source, const std::string& out,
                          const CZVersion& version) {
    std::vector<std::string> folders;
    std::vector<ListedFile> archived;
    std::vector<ListedFile> plain;
    for (ListedFile& file : listFiles(source, &folders)) {
        if (isArchived(file.name)) {
            // Both lists keep the sorted order of the listing, so the archive's entries end up in
            // byte-wise order.
            archived.push_back(std::move(file));
        } else if (!isReleaseOwnFile(file.name)) {
            plain.push_back(std::move(file));
        }
    }
    // Tested before out is created; writeArchive could not make an archive without entries either.
    if (archived.empty()) throw inputError(source + ": no files below luaScript/ or config/");
    std::error_code error;
    fs::create_directories(out, error);
    if (error) throw inputError(out + ": cannot create: " + error.message());
    writeArchive(out + "/" + archive_format::kMainArchiveName, qev::settings::kMainArchiveKey,
                 archived);
    // Folders first, parents before children (byte-wise order puts them so),
    // empty ones too: they are part of a release.
    for (const std::string& folder : folders) {
        // The slash is added so that "luaScript" itself matches as well as the folders below it.
        // They exist only as parts of entry names in the archive.
        if (isArchived(folder + "/")) continue;
        const std::string path = out + "/" + folder;
        // A plain mkdir is enough, as parents come first, and EEXIST is fine when building into a
        // folder already in use. Any other failure gets a second try through create_directories,
        // whose message is the one reported.
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            fs::create_directories(path, error);
            if (error) throw inputError(path + ": cannot create: " + error.message());
        }
    }
    for (const ListedFile& file : plain) {
        // copyFile makes no folders, so this loop depends on the one above having run.
        copyFile(file.path, out + "/" + file.name);
        Progress::fileDone(file.size);
    }
    // Written last: releaseVersion refuses a folder without this file, so a build into a fresh
    // folder that stops midway does not pass for a release.
    writeFile(out + "/" + kVersionFile, version.toString());
    return {archived.size(), plain.size()};
}

namespace {

// One record of a package as the comparison finds it, said in this order.
// Files of the same size are Unsure until their bytes are compared.
struct Change {
    // Unsure is passed on only as far as compareUnsure, which turns it into Same or Modified.
    enum Kind { Added, Deleted, Modified, Unsure, Same, FolderAppeared, FolderGone } kind;
    std::string name;
    Source newer;
    Source older;
};

// Different sizes settle it without reading: 120 against 121 bytes is Modified, 120 against 120 is
// Unsure.
Change::Kind bySize(const Source& old, const Source& now) {
    return old.size != now.size ? Change::Modified : Change::Unsure;
}

std::vector<Change> entryChanges(const std::map<std::string, Source>& oldEntries,
                                 const std::map<std::string, Source>& newEntries) {
    std::vector<Change> changes;
    // New and changed entries come first and the deleted ones after them, each group in name order
    // because the maps are sorted.
    for (const auto& [name, entry] : newEntries) {
        auto old = oldEntries.find(name);
        if (old == oldEntries.end()) {
            changes.push_back({Change::Added, name, entry, {}});
        } else {
            changes.push_back({bySize(old->second, entry), name, entry, old->second});
        }
    }
    for (const auto& [name, entry] : oldEntries) {
        if (!newEntries.count(name)) changes.push_back({Change::Deleted, name, {}, entry});
    }
    return changes;
}

std::vector<Change> plainChanges(const std::string& older, const std::string& newer) {
    std::vector<Change> changes;
    const Tree oldTree = plainTree(older);
    const Tree newTree = plainTree(newer);
    // Collected in full before any is reported, as the ancestor test needs the whole set.
    std::set<std::string> goneFolders;
    for (const std::string& folder : oldTree.folders) {
        if (!newTree.folders.count(folder)) goneFolders.insert(folder);
    }
    for (const std::string& folder : goneFolders) {
        // Deleting the outermost folder takes everything inside it.
        if (!hasAncestorIn(folder, goneFolders))
            changes.push_back({Change::FolderGone, folder, {}, {}});
    }
    // Unlike the gone ones, new folders are all reported, nested ones too, and the set's order
    // puts a parent before its children.
    for (const std::string& folder : newTree.folders) {
        if (!oldTree.folders.count(folder)) {
            changes.push_back({Change::FolderAppeared, folder, {}, {}});
        }
    }
    for (const auto& [name, file] : newTree.files) {
        auto old = oldTree.files.find(name);
        if (old == oldTree.files.end()) {
            changes.push_back({Change::Added, name, file, {}});
        } else {
            changes.push_back({bySize(old->second, file), name, file, old->second});
        }
    }
    for (const auto& [name, file] : oldTree.files) {
        // A file inside a gone folder goes with it: when "a" is gone, "a/b/x.png" gets no record
        // of its own.
        if (!newTree.files.count(name) && !hasAncestorIn(name, goneFolders)) {
            changes.push_back({Change::Deleted, name, {}, file});
        }
    }
    return changes;
}

// Compares the bytes of every Unsure change, on a few threads: reading both
// releases is most of what a diff does, and the page cache serves readers side
// by side.
void compareUnsure(std::vector<Change>& entries, std::vector<Change>& plain) {
    // The threads work through pointers into both vectors, so neither may grow until they are
    // done.
    std::vector<Change*> unsure;
    for (auto* changes : {&entries, &plain}) {
        for (Change& change : *changes) {
            if (change.kind == Change::Unsure) unsure.push_back(&change);
        }
    }
    std::atomic<size_t> next{0};
    auto work = [&unsure, &next] {
        Pieces pieces;
        // fetch_add hands each index to exactly one thread, so a change is read and written by one
        // thread alone. A thread stops once its index is past the end.
        for (size_t i; (i = next.fetch_add(1)) < unsure.size();) {
            Change& change = *unsure[i];
            change.kind =
                sameBytes(change.older, change.newer, pieces) ? Change::Same : Change::Modified;
        }
    };
    // hardware_concurrency may return 0 when it does not know, hence the floor of 1. This thread
    // counts as one of them: with 2 cores one helper starts, with 4 or more three do.
    const size_t threads = std::min<size_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::future<void>> helpers;
    for (size_t i = 1; i < threads; ++i) helpers.push_back(std::async(std::launch::async, work));
    // Should this throw, the helpers' futures are destroyed before the locals the helpers use, and
    // each waits for its thread to end.
    work();
    // get passes on a read error from a helper; without it the failure would be lost and the
    // change would stay Unsure.
    for (auto& helper : helpers) helper.get();
}

// Expects lists that compareUnsure has been through: an Unsure change is skipped here without a
// word and would be absent from the package.
void say(PackageBuilder& package, const std::vector<Change>& changes, bool encrypt) {
    for (const Change& change : changes) {
        switch (change.kind) {
            case Change::Added:
                package.added(change.name, change.newer, encrypt);
                break;
            case Change::Deleted:
                package.deleted(change.name, change.older, encrypt);
                break;
            case Change::Modified:
                package.modified(change.name, change.newer, change.older, encrypt);
                break;
            case Change::FolderAppeared:
            case Change::FolderGone:
                package.folder(change.name, change.kind == Change::FolderAppeared);
                break;
            case Change::Unsure:
            case Change::Same:
                break;
        }
    }
}

}  // namespace

PackageSummary makePackage(const std::string& older, const std::string& newer,
                           const std::string& out) {
    PackageBuilder package;
    Pieces pieces;
    // Both archives stay open until write returns, since the changes hold their descriptors and
    // are read for comparing, packing and hashing.
    const OpenArchive oldArchive(older + "/" + archive_format::kMainArchiveName);
    const OpenArchive newArchive(newer + "/" + archive_format::kMainArchiveName);
    std::vector<Change> entries = entryChanges(oldArchive.entries(), newArchive.entries());
    std::vector<Change> plain = plainChanges(older, newer);
    compareUnsure(entries, plain);
    // Archive entries are recorded before plain files, which fixes the order in the difference
    // list, and only they get the encrypt mark.
    say(package, entries, true);
    say(package, plain, false);
    // Two equal releases still give a package: it then holds just the difference list.
    return package.write(out, pieces);
}

ServerSummary makeServerRelease(const std::vector<std::string>& releases,
                                const ReleaseOptions& options) {
    if (releases.empty()) throw usageError("release: name at least one release folder");
    CZVersion minimum;
    // Parsed before any release is read, so a mistyped option fails at once.
    if (!options.minimum.empty() && !minimum.fromString(options.minimum.c_str())) {
        throw usageError("--min: '" + options.minimum + "' is not a version (a.b.c.d)");
    }
    ServerSummary summary;
    std::vector<std::pair<CZVersion, std::string>> ordered;
    for (const std::string& dir : releases) ordered.emplace_back(releaseVersion(dir), dir);
    // The order in which the folders were named does not matter; neighbours in version order
    // become the steps of the update.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // After sorting, equal versions are neighbours. They have to be refused, as both would claim
    // the same package file name.
    for (size_t i = 1; i < ordered.size(); ++i) {
        if (ordered[i].first == ordered[i - 1].first) {
            throw inputError(ordered[i - 1].second + " and " + ordered[i].second +
                             ": both are version " + ordered[i].first.toString());
        }
    }

    // Keys that do not load stop the release before anything is written.
    const std::vector<SigningKey> keys = loadSigningKeys(options.signing.keyFiles);

    std::error_code error;
    fs::create_directories(options.out, error);
    if (error) throw inputError(options.out + ": cannot create: " + error.message());

    // Each package reads the files of the releases on both sides.
    size_t files = 0;
    uint64_t bytes = 0;
    std::vector<std::vector<ListedFile>> listed;
    for (size_t i = 0; i < ordered.size(); ++i) {
        // The first and last release take part in one package, those between in two: for three
        // releases 1, 2, 1. A single release counts 0, as no package is made.
        const int sides = (i > 0) + (i + 1 < ordered.size());
        listed.push_back(listFiles(ordered[i].second));
        for (const ListedFile& file : listed.back()) {
            files += sides;
            bytes += sides * file.size;
        }
    }
    Progress progress("release", files, bytes);
    // Created as an array so that it is written as an empty list, not as null, when nothing is
    // appended.
    Json::Value history(Json::arrayValue);
    // Starts at 1, as each package leads from the release before; with a single release only the
    // manifests are written.
    for (size_t i = 1; i < ordered.size(); ++i) {
        const CZVersion& version = ordered[i].first;
        const std::string file = options.out + "/" + packageFileName(version);
        progress.setStep(ordered[i - 1].first.toString() + " -> " + version.toString() + " (" +
                         std::to_string(i) + " of " + std::to_string(ordered.size() - 1) + ")");
        // Built under a name ending in ".new", so a package that fails halfway does not touch the
        // file under the final name.
        makePackage(ordered[i - 1].second, ordered[i].second, file + ".new");
        // The package compares as much of both sides as it must: counted whole.
        for (size_t side = i - 1; side <= i; ++side) {
            for (const ListedFile& done : listed[side]) progress.advance(done.size);
        }
        publishPackage(file + ".new", file, options.gzip);
        summary.written.push_back(packageFileName(version));
        // Listed only if it is there: asking for gzip does not by itself put a file in the
        // summary.
        if (options.gzip && fs::exists(file + ".gz")) {
            summary.written.push_back(packageFileName(version) + ".gz");
        }
        // Read back after publishing, so size and digests describe the file under its final name.
        // This string hides the outer byte total within the loop.
        const std::string bytes = readFile(file);
        ++summary.packages;
        summary.bytes += bytes.size();
        Json::Value element;
        element["v"] = version.toString();
        element["m"] = md5Of(bytes);
        element["s"] = static_cast<Json::UInt>(bytes.size());
        element["a"] = false;
        if (options.signing.enabled()) element["h256"] = sha256Hex(bytes.data(), bytes.size());
        history.append(element);
    }
    // App builds follow the packages in the order given, with "a" true and an address, but no size
    // or digest.
    for (const AppBuild& build : options.appBuilds) {
        Json::Value element;
        element["v"] = build.version.toString();
        element["a"] = true;
        element["u"] = build.url;
        history.append(element);
    }

    // Without --min, the oldest of the named releases is the minimum.
    if (options.minimum.empty()) minimum = ordered.front().first;
    Json::Value detail;
    detail["h"] = history;
    Json::Value manifest;
    manifest["ver"] = ordered.back().first.toString();
    manifest["min"] = minimum.toString();
    // Stamped before the text is made, because the signature covers the final bytes and a later
    // change to the JSON would not be in them.
    if (options.signing.enabled()) {
        stampManifest(detail, options.signing);
        stampManifest(manifest, options.signing);
    }

    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    const std::string suffix = options.test ? "_test.txt" : ".txt";
    // The manifest with the newest version is written last, after the packages and the detail
    // list. A run that fails earlier leaves the former one in place, still naming the former
    // version.
    for (const auto& [name, json] :
         {std::make_pair("/verdetail", &detail), std::make_pair("/ver", &manifest)}) {
        const std::string path = options.out + name + suffix;
        const std::string bytes = Json::writeString(writer, *json) + "\n";
        writeFile(path, bytes);
        summary.written.push_back(fs::path(path).filename().string());
        if (options.signing.enabled()) {
            // Signs the very string that was written to the file; formatting the JSON again for
            // signing could give other bytes.
            writeSignatureFile(path, bytes, keys);
            summary.written.push_back(fs::path(path).filename().string() +
                                      ManifestGuard::kSignatureSuffix);
        }
    }
    progress.finish();
    summary.newest = ordered.back().first.toString();
    summary.minimum = minimum.toString();
    return summary;
}
