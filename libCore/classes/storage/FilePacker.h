// The resource archive: named files in one scrambled file, held whole in memory.
//
// Load reads and unscrambles the whole file once; entries are slices of that
// buffer until one is rewritten. Save writes the whole archive back. Lookups are
// exact byte-wise name matches. One thread at a time; no lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Data.h"
#include "util/CZLogger.h"

class FilePacker {
public:
    struct FileInfo {
        std::string name;
        unsigned int size = 0;
        // Into the loaded buffer, or into owned after an add or rewrite.
        unsigned char* data = nullptr;
        std::unique_ptr<unsigned char[]> owned;
    };

    // Creates logDirectory + "logs" and opens logDirectory + "logs/filepacker.log"
    // afresh. An empty logDirectory keeps no log.
    FilePacker(const std::string& key, const std::string& logDirectory);
    ~FilePacker();
    FilePacker(const FilePacker&) = delete;
    FilePacker& operator=(const FilePacker&) = delete;

    struct TableEntry {
        std::string name;
        unsigned int size;
        // Where the entry's bytes start in the file (they are scrambled there).
        uint64_t offset = 0;
    };
    // The names and sizes of an archive file in table order, reading only as much
    // of the file as the table takes. False where Load would fail on the table or
    // on a data section shorter than it says. A second entry of a name is left
    // out, as Load leaves it out.
    static bool ReadTable(const std::string& path, std::vector<TableEntry>& entries);

    // After a failed Load the archive is empty, whatever it held before.
    bool Load(const std::string& path);
    // Writes a temporary file beside the target and renames it over the target,
    // so a failed save leaves the old file whole. An empty path means the
    // remembered one. Entries are unchanged on failure. Load and Save both remove
    // the temporaries that saves of a dead process left beside the file.
    bool Save(const std::string& path = std::string());
    // Why the last Save failed, in the system's words; empty after a success.
    const std::string& GetLastError() const { return m_lastError; }

    // The entry's bytes, owned by the archive, valid until the entry is rewritten
    // or removed or the archive is cleared, reloaded or destroyed. Null when
    // absent (size is then untouched).
    unsigned char* getfiledata(std::string_view name, unsigned int* size = nullptr);
    bool IsFileExists(std::string_view name) const;
    // Appends a new entry; false when the name is taken (use RewriteFile).
    bool AddFile(const std::string& name, const unsigned char* bytes, unsigned int size);
    // Reads a file from disk whole; the entry is named by the path as given.
    bool AddFile(const std::string& path);
    bool RewriteFile(const std::string& name, const unsigned char* bytes, unsigned int size);
    bool RemoveFile(const std::string& name);
    // Removes every entry whose name begins with prefix (plain text, so "img/ui"
    // also matches "img/ui2/a.png"); appends their names in table order.
    bool RemoveDir(const std::string& prefix, std::vector<std::string>* removed = nullptr);
    int GetFileCount() const { return static_cast<int>(m_table.size()); }
    // Edits after a mark can be taken back: UndoEdits restores the entries,
    // their bytes and their places as they were at the last MarkEdits, without
    // copying any entry. A new mark (or Clear, or Load) forgets the old one.
    void MarkEdits();
    void UndoEdits();
    std::string GetFileNameByIndex(int index) const;
    void Clear();

    const std::string& getPath() const { return m_path; }
    const std::string& getKey() const { return m_key; }

private:
    bool parse(unsigned char* bytes, size_t length);
    bool writeTo(std::FILE* file) const;
    void removeStaleTemporaries(const std::string& target);
    void removeAt(size_t index);

    // One edit since the mark, with what undoes it.
    struct Undo {
        enum Kind { Added, Rewritten, Removed } kind;
        size_t index = 0;                 // Removed: where the entry stood
        FileInfo* entry = nullptr;        // Rewritten: the entry
        std::unique_ptr<FileInfo> taken;  // Removed: the entry; Rewritten: its old bytes
    };

    std::string m_key;
    std::string m_magic;
    int m_version;
    int m_reserved;
    int m_count;
    std::string m_path;
    engine::Data m_loaded;
    std::string m_lastError;
    std::vector<std::unique_ptr<FileInfo>> m_table;
    // Keys view the entries' own names.
    std::unordered_map<std::string_view, FileInfo*> m_lookup;
    bool m_marked = false;
    std::vector<Undo> m_undo;
    CZLogger m_log;
};

// The archive transform over bytes in place; it undoes itself. It does not
// depend on where in the file the bytes stand.
void scrambleArchiveBytes(unsigned char* bytes, size_t length);

// Writes an archive without holding it: the table first, then each entry's
// bytes in table order, read from wherever they are. Like FilePacker::Save, it
// writes a temporary beside the target, syncs it and renames it over the target
// at commit, so a failure or a kill leaves the old file whole; an object
// destroyed before commit removes its temporary.
class ArchiveWriter {
public:
    explicit ArchiveWriter(std::string target);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Called with each piece of an entry's bytes as they pass, unscrambled.
    using Observer = std::function<void(const unsigned char*, size_t)>;

    // The header and the table. The sizes are the expected ones: the bytes the
    // entries turn out to have are what commit writes into the table.
    bool begin(const std::vector<FilePacker::TableEntry>& table);
    // The next entry: these bytes, or `length` zero bytes when bytes is null.
    bool putEntry(const void* bytes, size_t length);
    // The next entry from a file: from `offset` to its end, or `length` bytes
    // (which must all be there) unscrambled on the way when they are an archive's.
    // To its end, a read shorter than asked ends the entry once it holds at
    // least the table's size: fd must then be a regular file.
    static constexpr uint64_t kToEnd = ~uint64_t(0);
    bool putEntryFrom(int fd, uint64_t offset = 0, uint64_t length = kToEnd, bool scrambled = false,
                      const Observer& observer = nullptr);
    // Replaces an entry's bytes already put by as many others.
    bool patchEntry(size_t index, const void* bytes, size_t length);
    uint64_t entrySize(size_t index) const { return m_entries[index].size; }
    // Pads the last block, writes the sizes the entries had, syncs and renames.
    bool commit();

    // Why the last call failed, in the system's words.
    const std::string& error() const { return m_error; }
    // Whether it failed reading an entry's file rather than writing the archive.
    bool readFailed() const { return m_readFailed; }

private:
    struct Placed {
        uint64_t tableOffset;  // where its size field is
        uint64_t dataOffset;
        uint64_t size;
        unsigned int expected;
    };
    bool fail(int error, bool reading = false);
    bool flush();
    bool writeAt(uint64_t offset, const unsigned char* bytes, size_t length);
    Placed& next();

    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_used = 0;
    uint64_t m_written = 0;  // bytes before the buffer's
    std::vector<Placed> m_entries;
    size_t m_put = 0;
    std::string m_error;
    bool m_readFailed = false;
};
