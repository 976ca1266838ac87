/*
 * Keeps a map from file name to one owned FileDifference and converts it to and from the binary
 * index of an update package. Saving walks the map and writes a count followed by the records.
 * Loading reads the same sequence and passes each record to push, the single place where entries
 * are inserted, which also serves the three pushFile functions. LoadFromPackage empties the list
 * and wraps the index bytes in a stream, while LoadFromStream adds to whatever is there.
 */
#include "storage/PacketDifference.h"

#include "storage/FilePacker.h"
#include "storage/MemoryStream.h"

// Record layout, little-endian: name (16-bit length, bytes), size (32-bit), type
// (1 byte), md5 (16-bit length, bytes), encrypt (1 byte), isDir (1 byte), then for
// type 3 only size2 (32-bit) and md5_2 (16-bit length, bytes). Note encrypt
// comes before isDir.

bool PacketDifference::SaveToStream(CMemoryStream& stream) const {
    // The count comes first because the reader has no other end marker. Records follow in map
    // order, so equal lists give equal bytes.
    stream << static_cast<int>(m_entries.size());
    for (const auto& [name, entry] : m_entries) {
        stream << name << static_cast<int>(entry->size) << static_cast<char>(entry->type)
               << entry->md5 << entry->encrypt << entry->isDir;
        if (entry->type == Modified) stream << static_cast<int>(entry->size2) << entry->md5_2;
    }
    return true;
}

bool PacketDifference::LoadFromStream(CMemoryStream& stream) {
    int records = 0;
    stream >> records;
    for (int i = 0; i < records; ++i) {
        std::string name;
        FileDifference entry;
        int size = 0;
        char type = 0;
        // A read that finds too few bytes leaves its target alone, so a cut-off record keeps the
        // defaults set above: type 0, sizes 0 and empty strings.
        stream >> name >> size >> type >> entry.md5 >> entry.encrypt >> entry.isDir;
        entry.size = static_cast<unsigned int>(size);
        entry.type = static_cast<unsigned char>(type);
        if (entry.type == Modified) {
            int size2 = 0;
            stream >> size2 >> entry.md5_2;
            entry.size2 = static_cast<unsigned int>(size2);
        }
        push(name, std::move(entry));
        // Past the end every record reads as an empty-named default that collapses into
        // this one, so a damaged count need not spin through them.
        if (stream.IsDestStoreEnd() && m_entries.count(std::string())) break;
    }
    return true;
}

bool PacketDifference::LoadFromPackage(FilePacker& package) {
    clear();
    unsigned int size = 0;
    const unsigned char* index = package.getfiledata(kIndexEntryName, &size);
    if (!index) return true;
    // The stream works only on a DataBlock, so the index bytes are copied into one of exactly
    // their size; block is declared before stream and so outlives it.
    DataBlock block(size);
    block.copy(reinterpret_cast<const char*>(index), size);
    CMemoryStream stream(&block, CMemoryStream::LittleEndian);
    return LoadFromStream(stream);
}

bool PacketDifference::push(const std::string& name, FileDifference difference) {
    if (m_entries.count(name)) return true;
    m_entries.emplace(name, std::make_unique<FileDifference>(std::move(difference)));
    return true;
}

// The pointer stays owned by the map and is valid until that entry is removed or the list is
// cleared.
PacketDifference::FileDifference* PacketDifference::getFileDiff(const std::string& name) const {
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : it->second.get();
}

// Appends in map order; names already in the vector stay.
void PacketDifference::getFileNames(std::vector<std::string>& names) const {
    for (const auto& entry : m_entries) names.push_back(entry.first);
}

bool PacketDifference::removeWithFileName(const std::string& name) {
    return m_entries.erase(name) != 0;
}

bool PacketDifference::pushFileAdded(const std::string& name, unsigned int size,
                                     const std::string& md5, bool isDir, bool encrypt) {
    // The initialiser follows the struct's order, isDir before encrypt, which is the reverse of
    // the stored record.
    return push(name, FileDifference{Added, size, md5, isDir, encrypt, 0, {}});
}

bool PacketDifference::pushFileDeleted(const std::string& name, unsigned int size,
                                       const std::string& md5, bool isDir, bool encrypt) {
    return push(name, FileDifference{Deleted, size, md5, isDir, encrypt, 0, {}});
}

bool PacketDifference::pushFileModified(const std::string& name, unsigned int size,
                                        const std::string& md5, unsigned int size2,
                                        const std::string& md5_2, bool isDir, bool encrypt) {
    return push(name, FileDifference{Modified, size, md5, isDir, encrypt, size2, md5_2});
}
