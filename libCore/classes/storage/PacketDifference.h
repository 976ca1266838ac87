// The difference list of an update package (its entry "%FILE_INDEX%"): for every
// changed file its name, what happened to it, and whether it is an archive entry
// or a plain file. Ordered by byte-wise name; one entry per name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMemoryStream;
class FilePacker;

class PacketDifference {
public:
    enum Type { Added = 1, Deleted = 2, Modified = 3 };

    struct FileDifference {
        int type = 0;
        unsigned int size = 0;
        std::string md5;
        bool isDir = false;
        // An entry of the resource archive rather than a plain file.
        bool encrypt = false;
        // Modified entries only.
        unsigned int size2 = 0;
        std::string md5_2;
    };

    static constexpr const char* kIndexEntryName = "%FILE_INDEX%";

    // Always true: damage shows only in the entries (types outside 1..3, empty
    // names); records with a name already read are dropped.
    bool LoadFromStream(CMemoryStream& stream);
    // Replaces the list with the one in the package's kIndexEntryName entry; a
    // package without that entry has an empty list. Always true, as above.
    bool LoadFromPackage(FilePacker& package);
    bool SaveToStream(CMemoryStream& stream) const;

    FileDifference* getFileDiff(const std::string& name) const;
    void getFileNames(std::vector<std::string>& names) const;
    bool removeWithFileName(const std::string& name);
    int count() const { return static_cast<int>(m_entries.size()); }
    void clear() { m_entries.clear(); }

    // Inserting a name that is present keeps the existing entry.
    bool pushFileAdded(const std::string& name, unsigned int size, const std::string& md5,
                       bool isDir, bool encrypt);
    bool pushFileDeleted(const std::string& name, unsigned int size, const std::string& md5,
                         bool isDir, bool encrypt);
    bool pushFileModified(const std::string& name, unsigned int size, const std::string& md5,
                          unsigned int size2, const std::string& md5_2, bool isDir, bool encrypt);

private:
    bool push(const std::string& name, FileDifference difference);

    std::map<std::string, std::unique_ptr<FileDifference>> m_entries;
};
