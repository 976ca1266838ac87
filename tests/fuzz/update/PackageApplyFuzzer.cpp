// Arbitrary bytes as the difference list of an update package, applied to a
// document folder: the upgrade never crashes, never changes a path outside the
// document folder, and either applies the package or refuses it with its code.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "ConfinedStorage.h"
#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"
#include "storage/MemoryStream.h"
#include "storage/PacketDifference.h"
#include "update/AutoUpdateServ.h"

namespace fs = std::filesystem;

namespace {

// One folder for the whole run, removed when the fuzzer ends.
struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "qev-fuzz-apply-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

void addEntry(FilePacker& archive, const std::string& name, const std::string& bytes) {
    archive.AddFile(name, bytesOf(bytes), static_cast<unsigned int>(bytes.size()));
}

// Everything below root must be the package, the outside marker or below doc.
void expectNothingOutside(const fs::path& root) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path relative = fs::relative(it->path(), root);
        const std::string first = relative.begin()->string();
        if (first != "doc" && first != "package.dat" && first != "outside.txt") std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    const fs::path document = folder.root / "doc";
    std::error_code error;
    fs::remove_all(document, error);
    fs::create_directories(document / "img", error);
    confineFileChangesTo(document.string());

    FilePacker documentArchive(qev::settings::kMainArchiveKey, std::string());
    addEntry(documentArchive, "luaScript/main.lua", "main");
    addEntry(documentArchive, "config/a.json", "{}");
    if (!documentArchive.Save((document / "rvqapzd.bat").string())) std::abort();
    FilePacker outside(qev::settings::kMainArchiveKey, std::string());
    addEntry(outside, "x", "x");
    outside.Save((folder.root / "outside.txt").string());

    // The package: the input as its list, and an entry for every name it lists.
    const std::string index(reinterpret_cast<const char*>(data), size);
    FilePacker package(qev::settings::kPackageKey, std::string());
    addEntry(package, PacketDifference::kIndexEntryName, index);
    DataBlock block(size);
    block.copy(index.data(), size);
    CMemoryStream stream(&block, CMemoryStream::LittleEndian);
    PacketDifference list;
    list.LoadFromStream(stream);
    std::vector<std::string> names;
    list.getFileNames(names);
    for (const std::string& name : names) {
        if (name != PacketDifference::kIndexEntryName) addEntry(package, name, "new " + name);
    }
    const std::string packagePath = (folder.root / "package.dat").string();
    if (!package.Save(packagePath)) return 0;  // names too long for an archive

    if (!documentArchive.Load((document / "rvqapzd.bat").string())) std::abort();
    const int result = AutoUpdateServ::getInstance()->MakeUpgradeWithPacker(
        document.string(), &documentArchive, "1.0.0.1", packagePath);
    if (result != 0 && result != 1 && result != 4 && result != 5 && result != 10) std::abort();
    expectNothingOutside(folder.root);
    return 0;
}
