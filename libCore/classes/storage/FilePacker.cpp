/*
 * Reads, edits and writes an archive made of a header, a table of names and sizes, and the
 * entries' data end to end in table order, all XORed with one byte and padded to whole blocks.
 * Load decodes the file into one buffer that entries point into, while edits give entries storage
 * of their own. The table owns the entries and the lookup points at them, so both must change
 * together. ReadTable lists an archive without loading its data. ArchiveWriter streams a new one:
 * begin, one put for each listed entry, then commit. Saves go through a temporary that is renamed.
 */
#include "storage/FilePacker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "qev/BuildSettings.h"
#include "storage/ArchiveFormat.h"
#include "storage/StoragePlatform.h"

namespace {

// The whole-file scramble: every byte XORed with the build's scramble byte. It
// undoes itself, so reading applies it again. Sixteen bytes a step, four steps
// a turn: a byte loop runs at a fraction of memory speed.
void transform(unsigned char* bytes, size_t length) {
    typedef unsigned char Wide __attribute__((vector_size(16)));
    const unsigned char key = qev::settings::kArchiveScrambleByte;
    Wide wide;
    for (size_t k = 0; k < sizeof wide; ++k) wide[k] = key;
    size_t i = 0;
    // A length of 150 takes two turns of 64 bytes here and leaves 22 for the byte loop.
    for (; i + 4 * sizeof wide <= length; i += 4 * sizeof wide) {
        Wide a, b, c, d;
        // Copying in and out with memcpy puts no alignment demand on the caller's pointer, which
        // may be anywhere in a buffer.
        std::memcpy(&a, bytes + i, sizeof a);
        std::memcpy(&b, bytes + i + 16, sizeof b);
        std::memcpy(&c, bytes + i + 32, sizeof c);
        std::memcpy(&d, bytes + i + 48, sizeof d);
        a ^= wide;
        b ^= wide;
        c ^= wide;
        d ^= wide;
        std::memcpy(bytes + i, &a, sizeof a);
        std::memcpy(bytes + i + 16, &b, sizeof b);
        std::memcpy(bytes + i + 32, &c, sizeof c);
        std::memcpy(bytes + i + 48, &d, sizeof d);
    }
    for (; i < length; ++i) bytes[i] ^= key;
}

// 61 becomes 64, while 64 and 0 stay as they are.
size_t roundUpToBlock(size_t length) {
    const size_t block = archive_format::kBlockSize;
    return (length + block - 1) / block * block;
}

// Bounds-checked little-endian reader over the decrypted file.
class Cursor {
public:
    Cursor(const unsigned char* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

    bool readInt(int32_t& value) {
        if (remaining() < 4) return shortOf();
        const unsigned char* p = m_bytes + m_offset;
        // Each byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more
        // does not run into the sign bit of an int.
        value = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                     uint32_t(p[3]) << 24);
        m_offset += 4;
        return true;
    }
    // A 16-bit signed length, then that many bytes.
    bool readString(std::string& value) {
        if (remaining() < 2) return shortOf();
        const int16_t length = static_cast<int16_t>(m_bytes[m_offset] | m_bytes[m_offset + 1] << 8);
        // A negative length is a bad value and not a lack of bytes, so it returns without setting
        // the flag behind ranShort.
        if (length < 0) return false;
        // The first test has shown that two bytes are there, so this subtraction cannot wrap.
        if (remaining() - 2 < static_cast<size_t>(length)) return shortOf();
        value.assign(reinterpret_cast<const char*>(m_bytes + m_offset + 2),
                     static_cast<size_t>(length));
        m_offset += 2 + static_cast<size_t>(length);
        return true;
    }
    // A refused take leaves the offset where it was, and unlike the other reads it does not set
    // the short flag.
    const unsigned char* take(size_t count) {
        if (remaining() < count) return nullptr;
        const unsigned char* p = m_bytes + m_offset;
        m_offset += count;
        return p;
    }
    // The offset moves only after a check against this value, so it stays within the length and
    // the difference cannot wrap.
    size_t remaining() const { return m_length - m_offset; }
    // Whether a read failed for want of bytes rather than on their value.
    bool ranShort() const { return m_short; }

private:
    bool shortOf() {
        m_short = true;
        return false;
    }

    const unsigned char* m_bytes;
    size_t m_length;
    size_t m_offset = 0;
    bool m_short = false;
};

struct Header {
    std::string magic;
    int32_t version = 0;
    int32_t reserved = 0;
    int32_t count = 0;
};

// Magic, version, reserved word and count, each checked.
bool readHeader(Cursor& in, Header& header) {
    if (!in.readString(header.magic) || header.magic != archive_format::kMagic) return false;
    if (!in.readInt(header.version) || header.version != archive_format::kVersion) return false;
    if (!in.readInt(header.reserved) || header.reserved != archive_format::kReserved) return false;
    // The range check bounds what the callers reserve for the table, and it means an archive
    // listing no entries is refused.
    return in.readInt(header.count) && header.count >= 1 &&
           header.count <= archive_format::kMaxEntries;
}

// The bytes of the header, rounded up to whole blocks of the transform.
constexpr size_t kHeaderBlockBytes =
    (2 + sizeof archive_format::kMagic - 1 + 12 + archive_format::kBlockSize - 1) /
    archive_format::kBlockSize * archive_format::kBlockSize;

// The header and the entry table; dataBytes is what the table says follows.
bool readTable(Cursor& in, Header& header,
               std::vector<std::unique_ptr<FilePacker::FileInfo>>& table, uint64_t& dataBytes) {
    if (!readHeader(in, header)) return false;
    table.clear();
    table.reserve(static_cast<size_t>(header.count));
    dataBytes = 0;
    for (int i = 0; i < header.count; ++i) {
        auto entry = std::make_unique<FilePacker::FileInfo>();
        int32_t size;
        if (!in.readString(entry->name) || !in.readInt(size)) return false;
        entry->size = static_cast<uint32_t>(size);
        // The sum is kept in 64 bits: ten thousand sizes of up to 4 GiB would overflow 32 but come
        // nowhere near this limit.
        dataBytes += entry->size;
        table.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

FilePacker::FilePacker(const std::string& key, const std::string& logDirectory)
    : m_key(key),
      m_magic(archive_format::kMagic),
      m_version(archive_format::kVersion),
      m_reserved(archive_format::kReserved),
      m_count(0) {
    if (logDirectory.empty()) return;
    // The directory is joined as it stands, so it has to end in a slash.
    storage_platform::createDirectory(logDirectory + "logs");
    m_log.create((logDirectory + "logs/filepacker.log").c_str());
}

FilePacker::~FilePacker() {
    Clear();
    m_log.close();
}

// The undo steps and the lookup hold raw pointers to entries, and unedited entries point into the
// loaded buffer, so the holders go before what they refer to.
void FilePacker::Clear() {
    m_marked = false;
    m_undo.clear();
    m_lookup.clear();
    m_table.clear();
    m_magic.clear();
    m_version = 0;
    m_reserved = 0;
    m_count = 0;
    m_path.clear();
    m_loaded = engine::Data();
}

bool FilePacker::Load(const std::string& path) {
    // The old contents go first, so a load that fails on any of the returns below leaves the
    // packer empty and not with the previous archive.
    Clear();
    engine::log("load file packet  began");
    m_log.writelineformat("load file packet %s began ---------------", path.c_str());
    engine::log("load file packet  began1");
    engine::log("load file packet  began2");
    removeStaleTemporaries(path);
    // The header first: a file it refuses is never read whole.
    std::string head;
    uint64_t size = 0;
    // The header is 2 bytes of length, 26 of magic and 12 for three words; these 40 bytes round up
    // to a read of 48.
    storage_platform::readFileHead(path, kHeaderBlockBytes, head, size);
    engine::log("load file packet  began4");
    m_log.writelineformat("size of encryptyed %d", static_cast<int>(size));
    // Saves pad to whole blocks, so another length shows that the file was cut short or is no
    // archive: 4096 goes on, 4097 stops here.
    if (size % archive_format::kBlockSize != 0) {
        m_log.writeline("error decrypt packet");
        return false;
    }
    // The scramble treats each byte on its own, so the head can be decoded without the rest of the
    // file.
    transform(reinterpret_cast<unsigned char*>(&head[0]), head.size());
    Cursor headIn(reinterpret_cast<const unsigned char*>(head.data()), head.size());
    Header header;
    if (!readHeader(headIn, header)) {
        m_log.writeline("error file format");
        return false;
    }
    engine::Data file = storage_platform::readWholeFile(path);
    // The file is read a second time here and may have changed since its head was read, so the
    // length is checked again and parse repeats the header checks.
    if (file.size() % archive_format::kBlockSize != 0) {
        m_log.writeline("error decrypt packet");
        return false;
    }
    transform(file.bytes(), file.size());
    m_log.writelineformat("size of decrypted %d", static_cast<int>(file.size()));
    engine::log("load file packet  began2");
    engine::log("load file packet  began3");
    // On failure the entries may already point into the local buffer, so Clear drops them before
    // the buffer goes at the return.
    if (!parse(file.bytes(), file.size())) {
        Clear();
        m_log.writeline("error file format");
        return false;
    }
    // The entries hold pointers into this buffer, so the hand-over has to keep the same block and
    // must not copy it elsewhere.
    m_loaded = std::move(file);
    m_log.writeline("load file packet ended");
    // The path is recorded only after a full success; until then a Save without a path has no
    // target and is refused.
    m_path = path;
    return true;
}

// Works on local copies until the whole table has been read, then fills the members. A data
// section that is too short is found after that, so the caller has to Clear when this returns
// false.
bool FilePacker::parse(unsigned char* bytes, size_t length) {
    Cursor in(bytes, length);
    Header header;
    std::vector<std::unique_ptr<FileInfo>> table;
    uint64_t dataBytes = 0;
    if (!readTable(in, header, table, dataBytes)) return false;
    m_magic = header.magic;
    m_version = header.version;
    m_reserved = header.reserved;
    m_count = header.count;
    m_lookup.reserve(table.size());
    // A data section shorter than the table says would serve truncated entries.
    if (dataBytes > in.remaining()) return false;

    // The sum of all sizes, duplicates included, fits what remains, so none of the takes below can
    // come back null.
    for (auto& entry : table) {
        // A slice of the loaded buffer; an empty entry still gets a non-null pointer.
        entry->data = const_cast<unsigned char*>(in.take(entry->size));
        auto [it, inserted] = m_lookup.emplace(entry->name, entry.get());
        // The slice has been taken already, so a dropped duplicate still moves the cursor past its
        // bytes: with sizes a 10, a 5, b 3, the data of b starts at 15.
        if (!inserted) {
            // Names are unique in a well-formed archive; the first one wins.
            m_log.writelineformat("duplicate entry %s dropped", entry->name.c_str());
            continue;
        }
        // Moving the unique_ptr leaves the FileInfo at its address, so the raw pointer just put in
        // the lookup stays good.
        m_table.push_back(std::move(entry));
    }
    return true;
}

namespace {

// Scrambles what it is given into a fixed buffer and writes it out when full,
// so a save needs no archive-sized block.
class ScrambledWriter {
public:
    explicit ScrambledWriter(std::FILE* file) : m_file(file), m_buffer(new unsigned char[kSize]) {}

    void put(const void* bytes, size_t length) {
        const unsigned char* p = static_cast<const unsigned char*>(bytes);
        // Once a write has failed, this and later puts do nothing, so callers can write without
        // checks and ask finish for the result.
        while (length && m_ok) {
            // A full buffer is flushed at the end of each turn, so there is room here and the step
            // is at least one byte.
            const size_t step = std::min(length, kSize - m_used);
            std::memcpy(m_buffer.get() + m_used, p, step);
            m_used += step;
            p += step;
            length -= step;
            if (m_used == kSize) flush();
        }
    }
    void putInt(int32_t value) {
        const uint32_t v = static_cast<uint32_t>(value);
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        put(bytes, 4);
    }
    void putString(const std::string& text) {
        // Save refuses longer names beforehand, so the length fits the signed 16 bits that the
        // reader expects.
        const uint16_t length = static_cast<uint16_t>(text.size());
        const unsigned char bytes[2] = {static_cast<unsigned char>(length),
                                        static_cast<unsigned char>(length >> 8)};
        put(bytes, 2);
        put(text.data(), text.size());
    }
    void zeros(size_t count) {
        static const unsigned char none[archive_format::kBlockSize] = {};
        while (count) {
            const size_t step = std::min(count, sizeof none);
            put(none, step);
            count -= step;
        }
    }
    // Must be the last call: no destructor writes the buffer out, so without it the tail of the
    // archive would be lost.
    bool finish() {
        flush();
        return m_ok;
    }

private:
    static constexpr size_t kSize = 1 << 20;

    void flush() {
        if (!m_used || !m_ok) return;
        // The buffer is scrambled in place, as its plain contents are not needed once they are
        // written.
        transform(m_buffer.get(), m_used);
        m_ok = std::fwrite(m_buffer.get(), 1, m_used, m_file) == m_used;
        m_used = 0;
    }

    std::FILE* m_file;
    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_used = 0;
    bool m_ok = true;
};

// The length before padding. An archive with one entry "a.txt" of 10 bytes takes 40 for the
// header, 11 for its table row and 10 of data, 61 in all.
size_t archiveBytes(const std::vector<std::unique_ptr<FilePacker::FileInfo>>& table) {
    size_t total = 2 + std::strlen(archive_format::kMagic) + 12;
    for (const auto& entry : table) total += 2 + entry->name.size() + 4 + entry->size;
    return total;
}

}  // namespace

bool FilePacker::writeTo(std::FILE* file) const {
    const size_t total = archiveBytes(m_table);
    ScrambledWriter out(file);
    out.putString(archive_format::kMagic);
    out.putInt(archive_format::kVersion);
    out.putInt(archive_format::kReserved);
    out.putInt(static_cast<int32_t>(m_table.size()));
    for (const auto& entry : m_table) {
        out.putString(entry->name);
        out.putInt(static_cast<int32_t>(entry->size));
    }
    // The data follows in the same order as the table, because the format stores no offsets: a
    // reader finds each entry by adding up the sizes before it.
    for (const auto& entry : m_table) out.put(entry->data, entry->size);
    out.zeros(roundUpToBlock(total) - total);
    return out.finish();
}

bool FilePacker::Save(const std::string& path) {
    const std::string target = path.empty() ? m_path : path;
    if (target.empty()) return false;
    m_lastError.clear();
    // Checking the length before padding is enough: the limit is itself a multiple of the block
    // size, so padding cannot push a fitting archive over it.
    bool fits = archiveBytes(m_table) <= archive_format::kMaxArchiveBytes;
    for (const auto& entry : m_table) {
        if (entry->name.size() > archive_format::kMaxNameBytes) fits = false;
    }
    if (!fits) {
        m_lastError = "over 32 MiB or an entry name over 32767 bytes";
        return false;
    }

    // This runs before the new temporary is made, so it cannot remove the one this save is about
    // to write.
    removeStaleTemporaries(target);
    // A temporary beside its target is on the same file system, which lets the rename replace the
    // old archive in one move.
    const std::string temporary = storage_platform::temporaryPathBeside(target);
    std::FILE* file = std::fopen(temporary.c_str(), "wb+");
    if (!file) {
        m_lastError = std::strerror(errno);
        return false;
    }
    // The first failing step's errno is the reason worth telling.
    int reason = 0;
    auto step = [&reason](bool ok) {
        // A failed step may leave errno at zero; EIO then stands in, so that the message does not
        // read as success.
        if (!ok && !reason) reason = errno ? errno : EIO;
        return ok;
    };
    // In the steps below the call stands before "&& written", so each one runs even after a
    // failure and the file is closed in the end. The data is flushed and synced before the rename,
    // so the target's name does not pass to contents still on their way to the disk.
    bool written = step(writeTo(file));
    written = step(std::fflush(file) == 0) && written;
    written = step(::fsync(::fileno(file)) == 0) && written;
    written = step(std::fclose(file) == 0) && written;
    // After a failed write the rename is skipped by the short circuit, and the old target stays as
    // it was.
    if (!written || !step(std::rename(temporary.c_str(), target.c_str()) == 0)) {
        std::remove(temporary.c_str());
        m_lastError = std::strerror(reason);
        return false;
    }
    if (!path.empty()) m_path = path;
    return true;
}

// Lists names, sizes and offsets from the start of the file without reading all the data. On
// failure the list comes back empty, and of entries with the same name the first is kept, as in
// parse.
bool FilePacker::ReadTable(const std::string& path, std::vector<TableEntry>& entries) {
    entries.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    struct stat status;
    if (::fstat(::fileno(file), &status) != 0 || status.st_size % archive_format::kBlockSize != 0) {
        std::fclose(file);
        return false;
    }
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    // Tables are small next to the data: read a little, and more only when a
    // record runs past it, parsing each byte once. `guess` is where the table
    // looks to end from the records read so far, so one more read mostly does.
    std::vector<unsigned char> bytes;
    bool readOk = true;
    uint64_t guess = 0;
    // Makes sure that the first `want` bytes are read and decoded. Growing the vector may move its
    // block, so no pointer into it may be held across a call; word() fetches the address anew each
    // time.
    auto have = [&](uint64_t want) {
        if (want <= bytes.size()) return true;
        if (want > fileSize || !readOk) return false;
        const size_t had = bytes.size();
        // Takes the largest of four wishes, then cuts it to the file: the first call on a 5 MB
        // file asks for 48 bytes and reads 65536.
        const uint64_t wanted = std::max<uint64_t>({want, guess, 64 * 1024, had + had / 2});
        const size_t grown = static_cast<size_t>(std::min<uint64_t>(fileSize, wanted));
        bytes.resize(grown);
        readOk = std::fread(bytes.data() + had, 1, grown - had, file) == grown - had;
        if (!readOk) return false;
        // Only the new bytes are transformed; a second pass over the earlier ones would scramble
        // them again.
        transform(bytes.data() + had, grown - had);
        return true;
    };
    auto word = [&](uint64_t at) {
        const unsigned char* p = bytes.data() + at;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    bool ok = false;
    uint64_t at = 0;
    // A file shorter than the header is passed on as it is, and readHeader then refuses it.
    if (have(std::min<uint64_t>(fileSize, kHeaderBlockBytes))) {
        Cursor headIn(bytes.data(), bytes.size());
        Header header;
        if (readHeader(headIn, header)) {
            at = bytes.size() - headIn.remaining();
            entries.reserve(static_cast<size_t>(header.count));
            uint64_t dataBytes = 0;
            ok = true;
            for (int i = 0; ok && i < header.count; ++i) {
                // A record's length is known only from its first two bytes, so it is fetched in
                // two stages: "a.txt" needs 2 bytes, then 11 in all.
                if (!have(at + 2)) {
                    ok = false;
                    break;
                }
                const int16_t length = static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
                if (length < 0 || !have(at + 2 + static_cast<uint64_t>(length) + 4)) {
                    ok = false;
                    break;
                }
                TableEntry entry;
                entry.name.assign(reinterpret_cast<const char*>(bytes.data() + at + 2),
                                  static_cast<size_t>(length));
                entry.size = word(at + 2 + static_cast<uint64_t>(length));
                entry.offset = dataBytes;  // from the data section's start, for now
                dataBytes += entry.size;
                at += 2 + static_cast<uint64_t>(length) + 4;
                entries.push_back(std::move(entry));
                const uint64_t done = entries.size();
                // The average record so far is applied to the rest, with an eighth and 64 bytes to
                // spare: at byte 2000 after 100 of 1100 records, 20 * 1000 * 9 / 8 + 2000 + 64
                // gives 24564.
                guess =
                    at + (at / done) * (static_cast<uint64_t>(header.count) - done) * 9 / 8 + 64;
            }
            // The position lies within bytes already read from the file, so the subtraction cannot
            // wrap.
            ok = ok && dataBytes <= fileSize - at;
        }
    }
    std::fclose(file);
    if (!ok) {
        entries.clear();
        return false;
    }
    // The position is now the end of the table. With two entries named "a.txt" and "b.txt" it is
    // 62, so data offsets 0 and 10 become 62 and 72.
    for (TableEntry& entry : entries) entry.offset += at;
    // Names are unique in a well-formed archive, and in increasing order in one
    // written whole: only a table out of order needs looking for a second name,
    // once the table stands still so that the views below stay valid.
    bool ordered = true;
    // The comparison is strict, so two equal neighbours count as out of order, and a table that
    // passes has no name twice.
    for (size_t i = 1; ordered && i < entries.size(); ++i) {
        ordered = entries[i - 1].name < entries[i].name;
    }
    if (ordered) return true;
    std::unordered_map<std::string_view, size_t> seen;
    seen.reserve(entries.size());
    bool twice = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The emplace stands before the || so that it runs for each entry, even after a repeat has
        // been found.
        twice = !seen.emplace(entries[i].name, i).second || twice;
    }
    if (twice) {
        std::vector<TableEntry> first;
        for (size_t i = 0; i < entries.size(); ++i) {
            // The entries are copied and not moved, because the keys of the map are views of their
            // names and are still being looked up.
            if (seen[entries[i].name] == i) first.push_back(entries[i]);
        }
        entries = std::move(first);
    }
    return true;
}

void FilePacker::removeStaleTemporaries(const std::string& target) {
    for (const std::string& name : storage_platform::removeStaleTemporaries(target)) {
        m_log.writelineformat("removed the temporary %s of a save that did not finish",
                              name.c_str());
    }
}

// Null means only that the name is absent: an empty entry has a non-null pointer and a size of 0.
// The bytes stay the packer's own.
unsigned char* FilePacker::getfiledata(std::string_view name, unsigned int* size) {
    auto it = m_lookup.find(name);
    if (it == m_lookup.end()) return nullptr;
    if (size) *size = it->second->size;
    return it->second->data;
}

bool FilePacker::IsFileExists(std::string_view name) const {
    return m_lookup.count(name) != 0;
}

bool FilePacker::AddFile(const std::string& name, const unsigned char* bytes, unsigned int size) {
    // A second entry of the same name would be saved twice and shadow the first.
    if (m_lookup.count(name)) return false;
    auto entry = std::make_unique<FileInfo>();
    entry->name = name;
    entry->size = size;
    // At least one byte is allocated, and the copy is skipped for size 0, so an empty entry has a
    // valid address and its caller may pass null bytes.
    entry->owned.reset(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(entry->owned.get(), bytes, size);
    entry->data = entry->owned.get();
    // The lookup comes before the move below, which leaves `entry` null.
    m_lookup.emplace(entry->name, entry.get());
    m_table.push_back(std::move(entry));
    // No position is recorded: additions go to the end, and undoing in reverse finds each one
    // there again.
    if (m_marked) m_undo.push_back({Undo::Added, 0, nullptr, nullptr});
    return true;
}

// The path as given becomes the entry's name. The call also fails when that name is already in the
// table.
bool FilePacker::AddFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<unsigned char> bytes;
    bool whole = std::fseek(file, 0, SEEK_END) == 0;
    // A failed ftell gives -1 as well, so the one test below covers both failures.
    const long length = whole ? std::ftell(file) : -1;
    whole = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (whole) {
        bytes.resize(static_cast<size_t>(length));
        whole = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return whole && AddFile(path, bytes.data(), static_cast<unsigned int>(bytes.size()));
}

bool FilePacker::RewriteFile(const std::string& name, const unsigned char* bytes,
                             unsigned int size) {
    auto it = m_lookup.find(name);
    if (it == m_lookup.end()) return false;
    FileInfo* entry = it->second;
    // The new block is filled before the old one is let go, so `bytes` may be the entry's own
    // present data.
    std::unique_ptr<unsigned char[]> data(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(data.get(), bytes, size);
    if (m_marked) {
        // The data pointer is kept beside the owned block because an unedited entry owns nothing
        // and points into the loaded buffer. Its name does not change and is not saved.
        auto old = std::make_unique<FileInfo>();
        old->size = entry->size;
        old->data = entry->data;
        old->owned = std::move(entry->owned);
        m_undo.push_back({Undo::Rewritten, 0, entry, std::move(old)});
    }
    entry->owned = std::move(data);
    entry->data = entry->owned.get();
    entry->size = size;
    return true;
}

bool FilePacker::RemoveFile(const std::string& name) {
    auto it = m_lookup.find(name);
    if (it == m_lookup.end()) return false;
    FileInfo* entry = it->second;
    // The lookup's pointer is dropped first, as removeAt destroys the entry when no edits are
    // being recorded.
    m_lookup.erase(it);
    for (size_t row = 0; row < m_table.size(); ++row) {
        if (m_table[row].get() == entry) {
            removeAt(row);
            break;
        }
    }
    return true;
}

// Under a mark the entry moves into the undo step and stays alive at the same address; the erase
// then only closes the empty slot. The caller has already taken the name out of the lookup.
void FilePacker::removeAt(size_t index) {
    if (m_marked) m_undo.push_back({Undo::Removed, index, nullptr, std::move(m_table[index])});
    m_table.erase(m_table.begin() + static_cast<std::ptrdiff_t>(index));
}

// Removes matching entries in one pass, moving the survivors down to `keep`. The prefix is plain
// text: "img/" leaves "imgs/a.png" alone while "img" would take it too, and an empty prefix
// matches all entries.
bool FilePacker::RemoveDir(const std::string& prefix, std::vector<std::string>* removed) {
    bool any = false;
    auto keep = m_table.begin();
    for (auto row = m_table.begin(); row != m_table.end(); ++row) {
        const std::string& name = (*row)->name;
        if (name.compare(0, prefix.size(), prefix) == 0) {
            any = true;
            if (removed) removed->push_back(name);
            auto it = m_lookup.find(name);
            if (it != m_lookup.end() && it->second == row->get()) m_lookup.erase(it);
            // Where it stands once the ones before it are gone, as one removal
            // at a time would leave it: undone in reverse, each lands in place.
            if (m_marked) {
                // With rows a, d/x, d/y, b, both removals record index 1; undoing puts d/y back at
                // 1 and then d/x at 1, which restores the order.
                const size_t index = static_cast<size_t>(keep - m_table.begin());
                m_undo.push_back({Undo::Removed, index, nullptr, std::move(*row)});
            }
            // Without a mark this frees the entry, and `name`, a reference into it, must not be
            // used afterwards. With one the slot is already empty.
            row->reset();
            continue;
        }
        // The test avoids moving a row onto itself while nothing has been removed yet.
        if (keep != row) *keep = std::move(*row);
        ++keep;
    }
    m_table.erase(keep, m_table.end());
    return any;
}

// Starts a new point to return to. The earlier undo steps are dropped, so edits made before this
// call become final and the storage kept for them is released.
void FilePacker::MarkEdits() {
    m_undo.clear();
    m_marked = true;
}

void FilePacker::UndoEdits() {
    // In reverse, each step meets the table exactly as its edit left it.
    for (auto undo = m_undo.rbegin(); undo != m_undo.rend(); ++undo) {
        switch (undo->kind) {
            case Undo::Added:
                // The name lives in the entry, so it has to be used before the entry is popped.
                m_lookup.erase(m_table.back()->name);
                m_table.pop_back();
                break;
            // The raw entry pointer is still good even if the entry was removed later: that
            // removal kept the FileInfo alive, and its undo has already run.
            case Undo::Rewritten:
                undo->entry->owned = std::move(undo->taken->owned);
                undo->entry->data = undo->taken->data;
                undo->entry->size = undo->taken->size;
                break;
            case Undo::Removed:
                // The lookup is filled before the move below, which leaves `taken` null.
                m_lookup.emplace(undo->taken->name, undo->taken.get());
                m_table.insert(m_table.begin() + static_cast<std::ptrdiff_t>(undo->index),
                               std::move(undo->taken));
                break;
        }
    }
    // The mark itself stays set, so later edits are recorded again and can be undone to the same
    // point.
    m_undo.clear();
}

// The index follows the present table order and shifts when an earlier entry is removed; out of
// range gives an empty string.
std::string FilePacker::GetFileNameByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_table.size()) return std::string();
    return m_table[static_cast<size_t>(index)]->name;
}

void scrambleArchiveBytes(unsigned char* bytes, size_t length) {
    transform(bytes, length);
}

namespace {

constexpr size_t kWriterBufferBytes = 1 << 20;

void putWord(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

ArchiveWriter::ArchiveWriter(std::string target) : m_target(std::move(target)) {}

// The file is still open only when commit did not get as far as closing it, so an abandoned write
// removes its temporary and leaves the target alone.
ArchiveWriter::~ArchiveWriter() {
    if (!m_file) return;
    std::fclose(m_file);
    std::remove(m_temporary.c_str());
}

// Keeps the first error, as later ones tend to follow from it, and remembers whether it came from
// reading the source. It returns false so that callers can return its result directly.
bool ArchiveWriter::fail(int error, bool reading) {
    if (m_error.empty()) {
        m_error = std::strerror(error ? error : EIO);
        m_readFailed = reading;
    }
    return false;
}

bool ArchiveWriter::flush() {
    if (!m_used) return true;
    transform(m_buffer.get(), m_used);
    const bool ok = std::fwrite(m_buffer.get(), 1, m_used, m_file) == m_used;
    // This count plus m_used is the archive offset of the next byte, which the put methods rely on
    // for their data offsets.
    m_written += m_used;
    m_used = 0;
    return ok || fail(errno);
}

bool ArchiveWriter::writeAt(uint64_t offset, const unsigned char* bytes, size_t length) {
    // The caller's bytes are const, so a copy is scrambled.
    std::vector<unsigned char> scrambled(bytes, bytes + length);
    transform(scrambled.data(), scrambled.size());
    // The buffer goes out first: the place being patched may still be in it, and its bytes belong
    // at the end of the file, where the position stands now and is put back below.
    if (!flush()) return false;
    const bool ok = std::fseek(m_file, static_cast<long>(offset), SEEK_SET) == 0 &&
                    std::fwrite(scrambled.data(), 1, length, m_file) == length &&
                    std::fseek(m_file, 0, SEEK_END) == 0;
    return ok || fail(errno);
}

bool ArchiveWriter::begin(const std::vector<FilePacker::TableEntry>& table) {
    storage_platform::removeStaleTemporaries(m_target);
    m_temporary = storage_platform::temporaryPathBeside(m_target);
    m_file = std::fopen(m_temporary.c_str(), "wb");
    if (!m_file) return fail(errno);
    // The buffer below is the only one: stdio's would copy every byte again.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    m_buffer.reset(new unsigned char[kWriterBufferBytes]);
    // The header and the table are small: they go in one piece, grown as needed.
    size_t bytes = 2 + std::strlen(archive_format::kMagic) + 12;
    for (const auto& entry : table) bytes += 2 + entry.name.size() + 4;
    std::vector<unsigned char> head(bytes);
    unsigned char* p = head.data();
    auto putText = [&p](const char* text, size_t length) {
        p[0] = static_cast<unsigned char>(length);
        p[1] = static_cast<unsigned char>(length >> 8);
        std::memcpy(p + 2, text, length);
        p += 2 + length;
    };
    putText(archive_format::kMagic, std::strlen(archive_format::kMagic));
    putWord(p, archive_format::kVersion);
    putWord(p + 4, archive_format::kReserved);
    putWord(p + 8, static_cast<uint32_t>(table.size()));
    p += 12;
    m_entries.reserve(table.size());
    for (const auto& entry : table) {
        putText(entry.name.data(), entry.name.size());
        // Remembers where the size word lies so that commit can correct it: for a first entry
        // "a.txt" that is 40 + 2 + 5 = 47.
        m_entries.push_back({static_cast<uint64_t>(p - head.data()), 0, 0, entry.size});
        putWord(p, entry.size);
        p += 4;
    }
    // Passes through the same buffer as the data, so a table larger than the buffer is written in
    // several flushes.
    for (size_t done = 0; done < head.size();) {
        if (m_used == kWriterBufferBytes && !flush()) return false;
        const size_t step = std::min(head.size() - done, kWriterBufferBytes - m_used);
        std::memcpy(m_buffer.get() + m_used, head.data() + done, step);
        m_used += step;
        done += step;
    }
    return true;
}

bool ArchiveWriter::putEntry(const void* bytes, size_t length) {
    if (!m_error.empty()) return false;
    // One more put than the table has rows is refused, as its data would belong to no entry.
    if (m_put == m_entries.size()) return fail(EINVAL);
    Placed& entry = m_entries[m_put++];
    entry.dataOffset = m_written + m_used;
    entry.size = length;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (length) {
        if (m_used == kWriterBufferBytes && !flush()) return false;
        const size_t step = std::min(length, kWriterBufferBytes - m_used);
        // Null bytes write zeros, which reserves room that patchEntry can fill once the contents
        // are known.
        if (p) {
            std::memcpy(m_buffer.get() + m_used, p, step);
            p += step;
        } else {
            std::memset(m_buffer.get() + m_used, 0, step);
        }
        m_used += step;
        length -= step;
    }
    return true;
}

// Copies an entry from a descriptor, either a fixed length or up to the end of the file. It reads
// with pread, so the descriptor's own position neither matters nor moves.
bool ArchiveWriter::putEntryFrom(int fd, uint64_t offset, uint64_t length, bool scrambled,
                                 const Observer& observer) {
    if (!m_error.empty()) return false;
    if (m_put == m_entries.size()) return fail(EINVAL);
    Placed& entry = m_entries[m_put++];
    entry.dataOffset = m_written + m_used;
    // The size grows with each read and doubles as the progress through the source.
    entry.size = 0;
    // Straight into the output buffer: each byte is copied once, by the kernel.
    while (length == kToEnd || entry.size < length) {
        if (m_used == kWriterBufferBytes && !flush()) return false;
        size_t room = kWriterBufferBytes - m_used;
        // A fixed length caps the read, so it does not run on into whatever follows in the source
        // file.
        if (length != kToEnd)
            room = static_cast<size_t>(std::min<uint64_t>(room, length - entry.size));
        unsigned char* p = m_buffer.get() + m_used;
        const ssize_t n = ::pread(fd, p, room, static_cast<off_t>(offset + entry.size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno, true);
        if (n == 0) {
            // Running out of source before a fixed length is reached is an error; with kToEnd it
            // is simply the end.
            if (length != kToEnd) return fail(EIO, true);
            break;
        }
        // Scrambled input is decoded first, so the observer sees plain bytes and flush scrambles
        // the buffer just once.
        if (scrambled) transform(p, static_cast<size_t>(n));
        if (observer) observer(p, static_cast<size_t>(n));
        m_used += static_cast<size_t>(n);
        entry.size += static_cast<uint64_t>(n);
        // The table holds sizes in 32 bits, so a larger entry could not be described.
        if (entry.size > UINT32_MAX) return fail(EFBIG, true);
        // A regular file reads short only at its end: once it has given what it
        // was listed with, that spares each entry a read that finds nothing. (A
        // file listed as empty, as /proc's are, is read until a read finds nothing.)
        if (length == kToEnd && static_cast<size_t>(n) < room && entry.expected &&
            entry.size >= entry.expected) {
            break;
        }
    }
    return true;
}

bool ArchiveWriter::patchEntry(size_t index, const void* bytes, size_t length) {
    if (!m_error.empty()) return false;
    // Only an entry already put can be patched, and only at its exact length, so the table and the
    // data after it stay true.
    if (index >= m_put || m_entries[index].size != length) return fail(EINVAL);
    return writeAt(m_entries[index].dataOffset, static_cast<const unsigned char*>(bytes), length);
}

bool ArchiveWriter::commit() {
    // A commit before begin, or a second one after success, finds no open file and returns false.
    if (!m_error.empty() || !m_file) return false;
    // The header already states the number of entries, so a commit with some still missing is
    // refused.
    if (m_put != m_entries.size()) return fail(EINVAL);
    const uint64_t total = m_written + m_used;
    if (total > archive_format::kMaxArchiveBytes) {
        m_error = "over 32 MiB or an entry name over 32767 bytes";
        return false;
    }
    static const unsigned char none[archive_format::kBlockSize] = {};
    // Between 0 and 15 bytes: a total of 61 gets 3, and a total of 64 gets none.
    const size_t padding = roundUpToBlock(static_cast<size_t>(total)) - static_cast<size_t>(total);
    if (m_used + padding > kWriterBufferBytes && !flush()) return false;
    std::memcpy(m_buffer.get() + m_used, none, padding);
    m_used += padding;
    if (!flush()) return false;
    // Files that grew or shrank since they were listed keep what was read.
    for (const Placed& entry : m_entries) {
        // Only the size word needs correcting, as the format stores no offsets: an entry listed
        // with 100 bytes that gave 120 has its word rewritten to 120.
        if (entry.size == entry.expected) continue;
        unsigned char size[4];
        putWord(size, static_cast<uint32_t>(entry.size));
        if (!writeAt(entry.tableOffset, size, sizeof size)) return false;
    }
    int reason = 0;
    auto step = [&reason](bool ok) {
        if (!ok && !reason) reason = errno ? errno : EIO;
        return ok;
    };
    bool written = step(std::fflush(m_file) == 0);
    written = step(::fsync(::fileno(m_file)) == 0) && written;
    written = step(std::fclose(m_file) == 0) && written;
    // Cleared at once, even if the close failed, so that the destructor does not close the file a
    // second time.
    m_file = nullptr;
    if (!written || !step(std::rename(m_temporary.c_str(), m_target.c_str()) == 0)) {
        std::remove(m_temporary.c_str());
        return fail(reason);
    }
    return true;
}
