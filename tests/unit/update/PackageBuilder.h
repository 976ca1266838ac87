// Builds update packages by hand, so that tests can say exactly what a package
// holds, including what no release tool would produce.
#pragma once

#include <map>
#include <string>

#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"
#include "storage/MemoryStream.h"
#include "storage/PacketDifference.h"

namespace update_testing {

class PackageBuilder {
public:
    PackageBuilder& add(const std::string& name, const std::string& bytes, bool encrypt) {
        list.pushFileAdded(name, static_cast<unsigned int>(bytes.size()), "", false, encrypt);
        contents[name] = bytes;
        return *this;
    }
    PackageBuilder& addDir(const std::string& name) {
        list.pushFileAdded(name, 0, "", true, false);
        return *this;
    }
    PackageBuilder& modify(const std::string& name, const std::string& bytes, bool encrypt) {
        list.pushFileModified(name, static_cast<unsigned int>(bytes.size()), "", 0, "", false,
                              encrypt);
        contents[name] = bytes;
        return *this;
    }
    PackageBuilder& remove(const std::string& name, bool isDir, bool encrypt) {
        list.pushFileDeleted(name, 0, "", isDir, encrypt);
        return *this;
    }
    // A record of a type no tool writes.
    PackageBuilder& strange(const std::string& name, int type) {
        list.pushFileAdded(name, 0, "", false, false);
        list.getFileDiff(name)->type = type;
        return *this;
    }
    PackageBuilder& withoutIndex() {
        index = false;
        return *this;
    }

    bool write(const std::string& path) const {
        FilePacker package(qev::settings::kPackageKey, std::string());
        if (index) {
            DataBlock block(2048);
            CMemoryStream stream(&block, CMemoryStream::LittleEndian);
            list.SaveToStream(stream);
            package.AddFile(PacketDifference::kIndexEntryName,
                            reinterpret_cast<const unsigned char*>(block.rd_ptr()),
                            static_cast<unsigned int>(block.length()));
        }
        for (const auto& [name, bytes] : contents) {
            package.AddFile(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<unsigned int>(bytes.size()));
        }
        return package.Save(path);
    }

private:
    PacketDifference list;
    std::map<std::string, std::string> contents;
    bool index = true;
};

}  // namespace update_testing
