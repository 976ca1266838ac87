#include "Packages.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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

bool isArchived(const std::string& relative) {
    return relative.rfind("luaScript/", 0) == 0 || relative.rfind("config/", 0) == 0;
}

bool isReleaseOwnFile(const std::string& relative) {
    return relative == archive_format::kMainArchiveName || relative == kVersionFile;
}

std::string md5Of(const std::string& bytes) {
    return md5Hex(bytes.data(), bytes.size());
}

unsigned int sizeOf(const std::string& bytes) {
    return static_cast<unsigned int>(bytes.size());
}

struct Tree {
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
};

// A release's plain files and folders, without its archive and version file.
Tree plainTree(const std::string& release) {
    std::vector<std::string> folders;
    Tree tree;
    for (auto& [name, bytes] : collectFiles(release, &folders)) {
        if (!isReleaseOwnFile(name)) tree.files.emplace(name, std::move(bytes));
    }
    tree.folders.insert(folders.begin(), folders.end());
    return tree;
}

std::map<std::string, std::string> archiveEntries(const std::string& release) {
    auto archive = loadArchive(release + "/" + archive_format::kMainArchiveName,
                               qev::settings::kMainArchiveKey);
    std::map<std::string, std::string> entries;
    for (int i = 0; i < archive->GetFileCount(); ++i) {
        const std::string name = archive->GetFileNameByIndex(i);
        entries.emplace(name, entryBytes(*archive, name));
    }
    return entries;
}

bool hasAncestorIn(const std::string& path, const std::set<std::string>& folders) {
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        if (folders.count(path.substr(0, slash))) return true;
    }
    return false;
}

class PackageBuilder {
public:
    void added(const std::string& name, const std::string& bytes, bool encrypt) {
        claim(name);
        list.pushFileAdded(name, sizeOf(bytes), md5Of(bytes), false, encrypt);
        contents.emplace(name, bytes);
    }
    void deleted(const std::string& name, const std::string& bytes, bool encrypt) {
        claim(name);
        list.pushFileDeleted(name, sizeOf(bytes), md5Of(bytes), false, encrypt);
    }
    // The first size and MD5 describe the new file, the second pair the old one.
    void modified(const std::string& name, const std::string& newer, const std::string& older,
                  bool encrypt) {
        claim(name);
        list.pushFileModified(name, sizeOf(newer), md5Of(newer), sizeOf(older), md5Of(older), false,
                              encrypt);
        contents.emplace(name, newer);
    }
    void folder(const std::string& name, bool appeared) {
        claim(name);
        if (appeared) {
            list.pushFileAdded(name, 0, std::string(), true, false);
        } else {
            list.pushFileDeleted(name, 0, std::string(), true, false);
        }
    }

    PackageSummary write(const std::string& out) {
        DataBlock block(2048);
        CMemoryStream stream(&block, CMemoryStream::LittleEndian);
        list.SaveToStream(stream);
        std::map<std::string, std::string> entries = std::move(contents);
        entries.emplace(PacketDifference::kIndexEntryName,
                        std::string(block.rd_ptr(), block.length()));
        writeArchive(out, qev::settings::kPackageKey, entries);
        std::error_code error;
        return {list.count(), static_cast<size_t>(fs::file_size(out, error))};
    }

private:
    // One record per name: an archive entry and a plain file of the same name, or a
    // file that became a folder, cannot both be said.
    void claim(const std::string& name) {
        if (!names.insert(name).second) {
            throw inputError(name +
                             ": changes both as a file and as a folder (or in the archive and "
                             "on disk); split the change over two releases");
        }
    }

    PacketDifference list;
    std::map<std::string, std::string> contents;
    std::set<std::string> names;
};

}  // namespace

CZVersion releaseVersion(const std::string& releaseDir) {
    const std::string text = readFile(releaseDir + "/" + kVersionFile);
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

uint64_t roundUpToBlock(uint64_t bytes) {
    return (bytes + archive_format::kBlockSize - 1) / archive_format::kBlockSize *
           archive_format::kBlockSize;
}

// An archive's header, then per entry a name's length and bytes, a size and the data.
constexpr uint64_t kArchiveHeaderBytes = 2 + sizeof archive_format::kMagic - 1 + 12;
uint64_t entryBytes(const ListedFile& file) {
    return 2 + file.name.size() + 4 + file.size;
}

// What no archive can hold: the main archive over its limit, a plain file that
// no update package could carry, a name too long for an entry.
void checkSizes(const std::string& source, SourceCheck& check) {
    const std::string limit = std::to_string(archive_format::kMaxArchiveBytes) + " bytes (32 MiB)";
    uint64_t archived = kArchiveHeaderBytes;
    const std::vector<ListedFile> files = listFiles(source);
    const ListedFile* largest = nullptr;
    for (const ListedFile& file : files) {
        if (isReleaseOwnFile(file.name)) continue;
        if (file.name.size() > archive_format::kMaxNameBytes) {
            check.missing.push_back(file.name.substr(0, 60) + "...: a name of " +
                                    std::to_string(file.name.size()) +
                                    " bytes; an archive entry's name is at most " +
                                    std::to_string(archive_format::kMaxNameBytes));
            continue;
        }
        if (isArchived(file.name)) {
            archived += entryBytes(file);
            if (!largest || file.size > largest->size) largest = &file;
        } else if (roundUpToBlock(kArchiveHeaderBytes + entryBytes(file)) >
                   archive_format::kMaxArchiveBytes) {
            check.missing.push_back(file.name + ": " + std::to_string(file.size) +
                                    " bytes; an update package holds at most " + limit +
                                    ", so no update could deliver it");
        }
    }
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
    if (!parseJsonText(text.data(), text.data() + text.size(), root) || !root.isObject() ||
        !root["params"].isObject()) {
        return "none";
    }
    std::string keys;
    for (const std::string& key : root["params"].getMemberNames()) {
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
        std::string error;
        const std::string text = readFile(config.string());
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
    std::map<std::string, std::string> archived;
    std::map<std::string, std::string> plain;
    for (auto& [name, bytes] : collectFiles(source)) {
        if (isArchived(name)) {
            archived.emplace(name, std::move(bytes));
        } else if (!isReleaseOwnFile(name)) {
            plain.emplace(name, std::move(bytes));
        }
    }
    if (archived.empty()) throw inputError(source + ": no files below luaScript/ or config/");
    std::error_code error;
    fs::create_directories(out, error);
    if (error) throw inputError(out + ": cannot create: " + error.message());
    writeArchive(out + "/" + archive_format::kMainArchiveName, qev::settings::kMainArchiveKey,
                 archived);
    for (const auto& [name, bytes] : plain) writeFile(out + "/" + name, bytes);
    // Empty folders are part of a release too.
    std::vector<std::string> folders;
    listFiles(source, &folders);
    for (const std::string& folder : folders) {
        if (!isArchived(folder + "/")) {
            fs::create_directories(out + "/" + folder, error);
        }
    }
    writeFile(out + "/" + kVersionFile, version.toString());
    return {archived.size(), plain.size()};
}

PackageSummary makePackage(const std::string& older, const std::string& newer,
                           const std::string& out) {
    PackageBuilder package;

    const auto oldEntries = archiveEntries(older);
    const auto newEntries = archiveEntries(newer);
    for (const auto& [name, bytes] : newEntries) {
        auto old = oldEntries.find(name);
        if (old == oldEntries.end()) {
            package.added(name, bytes, true);
        } else if (old->second != bytes) {
            package.modified(name, bytes, old->second, true);
        }
    }
    for (const auto& [name, bytes] : oldEntries) {
        if (!newEntries.count(name)) package.deleted(name, bytes, true);
    }

    const Tree oldTree = plainTree(older);
    const Tree newTree = plainTree(newer);
    std::set<std::string> goneFolders;
    for (const std::string& folder : oldTree.folders) {
        if (!newTree.folders.count(folder)) goneFolders.insert(folder);
    }
    for (const std::string& folder : goneFolders) {
        // Deleting the outermost folder takes everything inside it.
        if (!hasAncestorIn(folder, goneFolders)) package.folder(folder, false);
    }
    for (const std::string& folder : newTree.folders) {
        if (!oldTree.folders.count(folder)) package.folder(folder, true);
    }
    for (const auto& [name, bytes] : newTree.files) {
        auto old = oldTree.files.find(name);
        if (old == oldTree.files.end()) {
            package.added(name, bytes, false);
        } else if (old->second != bytes) {
            package.modified(name, bytes, old->second, false);
        }
    }
    for (const auto& [name, bytes] : oldTree.files) {
        if (!newTree.files.count(name) && !hasAncestorIn(name, goneFolders)) {
            package.deleted(name, bytes, false);
        }
    }
    return package.write(out);
}

ServerSummary makeServerRelease(const std::vector<std::string>& releases,
                                const ReleaseOptions& options) {
    if (releases.empty()) throw usageError("release: name at least one release folder");
    CZVersion minimum;
    if (!options.minimum.empty() && !minimum.fromString(options.minimum.c_str())) {
        throw usageError("--min: '" + options.minimum + "' is not a version (a.b.c.d)");
    }
    ServerSummary summary;
    std::vector<std::pair<CZVersion, std::string>> ordered;
    for (const std::string& dir : releases) ordered.emplace_back(releaseVersion(dir), dir);
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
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
    for (size_t i = 0; i < ordered.size(); ++i) {
        const int sides = (i > 0) + (i + 1 < ordered.size());
        for (const ListedFile& file : listFiles(ordered[i].second)) {
            files += sides;
            bytes += sides * file.size;
        }
    }
    Progress progress("release", files, bytes);
    Json::Value history(Json::arrayValue);
    for (size_t i = 1; i < ordered.size(); ++i) {
        const CZVersion& version = ordered[i].first;
        const std::string file = options.out + "/" + packageFileName(version);
        progress.setStep(ordered[i - 1].first.toString() + " -> " + version.toString() + " (" +
                         std::to_string(i) + " of " + std::to_string(ordered.size() - 1) + ")");
        makePackage(ordered[i - 1].second, ordered[i].second, file + ".new");
        publishPackage(file + ".new", file, options.gzip);
        summary.written.push_back(packageFileName(version));
        if (options.gzip && fs::exists(file + ".gz")) {
            summary.written.push_back(packageFileName(version) + ".gz");
        }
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
    for (const AppBuild& build : options.appBuilds) {
        Json::Value element;
        element["v"] = build.version.toString();
        element["a"] = true;
        element["u"] = build.url;
        history.append(element);
    }

    if (options.minimum.empty()) minimum = ordered.front().first;
    Json::Value detail;
    detail["h"] = history;
    Json::Value manifest;
    manifest["ver"] = ordered.back().first.toString();
    manifest["min"] = minimum.toString();
    if (options.signing.enabled()) {
        stampManifest(detail, options.signing);
        stampManifest(manifest, options.signing);
    }

    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    const std::string suffix = options.test ? "_test.txt" : ".txt";
    for (const auto& [name, json] :
         {std::make_pair("/verdetail", &detail), std::make_pair("/ver", &manifest)}) {
        const std::string path = options.out + name + suffix;
        const std::string bytes = Json::writeString(writer, *json) + "\n";
        writeFile(path, bytes);
        summary.written.push_back(fs::path(path).filename().string());
        if (options.signing.enabled()) {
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
