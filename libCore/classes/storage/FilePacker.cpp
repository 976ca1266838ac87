#include "storage/FilePacker.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "qev/BuildSettings.h"
#include "storage/ArchiveFormat.h"
#include "storage/MemoryStream.h"
#include "storage/StoragePlatform.h"

namespace {

// The whole-file scramble: every byte XORed with the build's scramble byte. It
// undoes itself, so reading applies it again.
void transform(unsigned char* bytes, size_t length) {
    const unsigned char key = qev::settings::kArchiveScrambleByte;
    for (size_t i = 0; i < length; ++i) bytes[i] ^= key;
}

size_t roundUpToBlock(size_t length) {
    const size_t block = archive_format::kBlockSize;
    return (length + block - 1) / block * block;
}

// Bounds-checked little-endian reader over the decrypted file.
class Cursor {
public:
    Cursor(const unsigned char* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

    bool readInt(int32_t& value) {
        if (remaining() < 4) return false;
        const unsigned char* p = m_bytes + m_offset;
        value = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                     uint32_t(p[3]) << 24);
        m_offset += 4;
        return true;
    }
    // A 16-bit signed length, then that many bytes.
    bool readString(std::string& value) {
        if (remaining() < 2) return false;
        const int16_t length = static_cast<int16_t>(m_bytes[m_offset] | m_bytes[m_offset + 1] << 8);
        if (length < 0 || remaining() - 2 < static_cast<size_t>(length)) return false;
        value.assign(reinterpret_cast<const char*>(m_bytes + m_offset + 2), static_cast<size_t>(length));
        m_offset += 2 + static_cast<size_t>(length);
        return true;
    }
    const unsigned char* take(size_t count) {
        if (remaining() < count) return nullptr;
        const unsigned char* p = m_bytes + m_offset;
        m_offset += count;
        return p;
    }
    size_t remaining() const { return m_length - m_offset; }

private:
    const unsigned char* m_bytes;
    size_t m_length;
    size_t m_offset = 0;
};

std::string temporaryPathBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

FilePacker::FilePacker(const std::string& key, const std::string& logDirectory)
    : m_key(key),
      m_magic(archive_format::kMagic),
      m_version(archive_format::kVersion),
      m_reserved(archive_format::kReserved),
      m_count(0) {
    if (logDirectory.empty()) return;
    storage_platform::createDirectory(logDirectory + "logs");
    m_log.create((logDirectory + "logs/filepacker.log").c_str());
}

FilePacker::~FilePacker() {
    Clear();
    m_log.close();
}

void FilePacker::Clear() {
    m_lookup.clear();
    m_table.clear();
    m_magic.clear();
    m_version = 0;
    m_reserved = 0;
    m_count = 0;
    m_path.clear();
}

bool FilePacker::Load(const std::string& path) {
    Clear();
    engine::log("load file packet  began");
    m_log.writelineformat("load file packet %s began ---------------", path.c_str());
    engine::log("load file packet  began1");
    engine::log("load file packet  began2");
    removeStaleTemporaries(path);
    engine::Data file = storage_platform::readWholeFile(path);
    engine::log("load file packet  began4");
    m_log.writelineformat("size of encryptyed %d", static_cast<int>(file.size()));
    if (file.size() % archive_format::kBlockSize != 0) {
        m_log.writeline("error decrypt packet");
        return false;
    }
    transform(file.bytes(), file.size());
    m_log.writelineformat("size of decrypted %d", static_cast<int>(file.size()));
    engine::log("load file packet  began2");
    engine::log("load file packet  began3");
    if (!parse(file.bytes(), file.size())) {
        Clear();
        m_log.writeline("error file format");
        return false;
    }
    m_log.writeline("load file packet ended");
    m_path = path;
    return true;
}

bool FilePacker::parse(unsigned char* bytes, size_t length) {
    Cursor in(bytes, length);
    if (!in.readString(m_magic) || m_magic != archive_format::kMagic) return false;
    if (!in.readInt(m_version) || m_version != archive_format::kVersion) return false;
    if (!in.readInt(m_reserved) || m_reserved != archive_format::kReserved) return false;
    if (!in.readInt(m_count) || m_count < 1 || m_count > archive_format::kMaxEntries) return false;

    std::vector<std::unique_ptr<FileInfo>> table;
    table.reserve(static_cast<size_t>(m_count));
    uint64_t dataBytes = 0;
    for (int i = 0; i < m_count; ++i) {
        auto entry = std::make_unique<FileInfo>();
        int32_t size;
        if (!in.readString(entry->name) || !in.readInt(size)) return false;
        entry->size = static_cast<uint32_t>(size);
        dataBytes += entry->size;
        table.push_back(std::move(entry));
    }
    // A data section shorter than the table says would serve truncated entries.
    if (dataBytes > in.remaining()) return false;

    for (auto& entry : table) {
        const unsigned char* source = in.take(entry->size);
        entry->data.reset(new unsigned char[entry->size ? entry->size : 1]);
        if (entry->size) std::memcpy(entry->data.get(), source, entry->size);
        auto [it, inserted] = m_lookup.emplace(entry->name, entry.get());
        if (!inserted) {
            // Names are unique in a well-formed archive; the first one wins.
            m_log.writelineformat("duplicate entry %s dropped", entry->name.c_str());
            continue;
        }
        m_table.push_back(std::move(entry));
    }
    return true;
}

bool FilePacker::serialise(DataBlock& block) const {
    size_t total = 2 + std::strlen(archive_format::kMagic) + 12;
    for (const auto& entry : m_table) {
        if (entry->name.size() > archive_format::kMaxNameBytes) return false;
        total += 2 + entry->name.size() + 4 + entry->size;
    }
    if (total > archive_format::kMaxArchiveBytes) return false;

    // Sized up front: the whole archive in one allocation, padding included.
    const size_t padded = roundUpToBlock(total);
    if (!block.realloc(std::max(padded, archive_format::kInitialBufferBytes))) return false;
    CMemoryStream stream(&block, CMemoryStream::LittleEndian);
    stream << std::string(archive_format::kMagic) << archive_format::kVersion
           << archive_format::kReserved << static_cast<int>(m_table.size());
    for (const auto& entry : m_table) stream << entry->name << static_cast<int>(entry->size);
    for (const auto& entry : m_table) stream.write(entry->data.get(), entry->size);
    if (block.length() != total) return false;
    block.wr_ptr(padded - total);  // the storage is zero-filled
    transform(reinterpret_cast<unsigned char*>(block.rd_ptr()), padded);
    return true;
}

bool FilePacker::Save(const std::string& path) {
    const std::string target = path.empty() ? m_path : path;
    if (target.empty()) return false;
    m_lastError.clear();
    DataBlock bytes;
    if (!serialise(bytes)) {
        m_lastError = "over 32 MiB or an entry name over 32767 bytes";
        return false;
    }

    removeStaleTemporaries(target);
    const std::string temporary = temporaryPathBeside(target);
    std::FILE* file = std::fopen(temporary.c_str(), "wb+");
    if (!file) {
        m_lastError = std::strerror(errno);
        return false;
    }
    // The first failing step's errno is the reason worth telling.
    int reason = 0;
    auto step = [&reason](bool ok) {
        if (!ok && !reason) reason = errno ? errno : EIO;
        return ok;
    };
    bool written = step(std::fwrite(bytes.rd_ptr(), 1, bytes.length(), file) == bytes.length());
    written = step(std::fflush(file) == 0) && written;
    written = step(::fsync(::fileno(file)) == 0) && written;
    written = step(std::fclose(file) == 0) && written;
    if (!written || !step(std::rename(temporary.c_str(), target.c_str()) == 0)) {
        std::remove(temporary.c_str());
        m_lastError = std::strerror(reason);
        return false;
    }
    if (!path.empty()) m_path = path;
    return true;
}

void FilePacker::removeStaleTemporaries(const std::string& target) {
    for (const std::string& name : storage_platform::removeStaleTemporaries(target)) {
        m_log.writelineformat("removed the temporary %s of a save that did not finish",
                              name.c_str());
    }
}

unsigned char* FilePacker::getfiledata(const std::string& name, unsigned int* size) {
    auto it = m_lookup.find(name);
    if (it == m_lookup.end()) return nullptr;
    if (size) *size = it->second->size;
    return it->second->data.get();
}

bool FilePacker::IsFileExists(const std::string& name) const { return m_lookup.count(name) != 0; }

bool FilePacker::AddFile(const std::string& name, const unsigned char* bytes, unsigned int size) {
    // A second entry of the same name would be saved twice and shadow the first.
    if (m_lookup.count(name)) return false;
    auto entry = std::make_unique<FileInfo>();
    entry->name = name;
    entry->size = size;
    entry->data.reset(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(entry->data.get(), bytes, size);
    m_lookup.emplace(name, entry.get());
    m_table.push_back(std::move(entry));
    return true;
}

bool FilePacker::AddFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<unsigned char> bytes;
    bool whole = std::fseek(file, 0, SEEK_END) == 0;
    const long length = whole ? std::ftell(file) : -1;
    whole = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (whole) {
        bytes.resize(static_cast<size_t>(length));
        whole = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return whole && AddFile(path, bytes.data(), static_cast<unsigned int>(bytes.size()));
}

bool FilePacker::RewriteFile(const std::string& name, const unsigned char* bytes, unsigned int size) {
    auto it = m_lookup.find(name);
    if (it == m_lookup.end()) return false;
    FileInfo* entry = it->second;
    std::unique_ptr<unsigned char[]> data(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(data.get(), bytes, size);
    entry->data = std::move(data);
    entry->size = size;
    return true;
}

bool FilePacker::RemoveFile(const std::string& name) {
    auto it = m_lookup.find(name);
    if (it == m_lookup.end()) return false;
    FileInfo* entry = it->second;
    m_lookup.erase(it);
    for (auto row = m_table.begin(); row != m_table.end(); ++row) {
        if (row->get() == entry) {
            m_table.erase(row);
            break;
        }
    }
    return true;
}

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
            row->reset();
            continue;
        }
        if (keep != row) *keep = std::move(*row);
        ++keep;
    }
    m_table.erase(keep, m_table.end());
    return any;
}

std::string FilePacker::GetFileNameByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_table.size()) return std::string();
    return m_table[static_cast<size_t>(index)]->name;
}
