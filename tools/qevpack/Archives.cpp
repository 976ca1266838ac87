#include "Archives.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Progress.h"
#include "ToolError.h"
#include "storage/ArchiveFormat.h"

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw inputError(path + ": cannot read: " + std::strerror(errno));
    struct stat status;
    std::string bytes;
    bool ok = ::fstat(fd, &status) == 0;
    if (ok && status.st_size > 0) bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    // Read to the end, whatever fstat said: the file may grow, or be a pipe.
    while (ok) {
        if (done == bytes.size()) bytes.resize(std::max<size_t>(4096, bytes.size() * 2));
        const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        done += static_cast<size_t>(n);
    }
    const int error = errno;
    ::close(fd);
    if (!ok) throw inputError(path + ": read failed: " + std::strerror(error));
    bytes.resize(done);
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::error_code error;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw inputError(path + ": cannot write: " + std::strerror(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw inputError(path + ": write failed");
}

namespace {

void expectArchiveFile(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw inputError(path + ": is a folder, not an archive (a release's archive is " + path +
                         "/rvqapzd.bat)");
    }
    if (!fs::is_regular_file(path, error)) throw inputError(path + ": no such archive");
    const auto size = fs::file_size(path, error);
    if (error) throw inputError(path + ": cannot read: " + error.message());
    if (size % archive_format::kBlockSize != 0) {
        throw inputError(path + ": not an archive: size " + std::to_string(size) +
                         " is not a multiple of 16");
    }
}

}  // namespace

std::vector<FilePacker::TableEntry> archiveTable(const std::string& path) {
    expectArchiveFile(path);
    std::vector<FilePacker::TableEntry> entries;
    if (!FilePacker::ReadTable(path, entries)) {
        throw inputError(path + ": not an archive: bad header, entry table or data section");
    }
    return entries;
}

std::unique_ptr<FilePacker> loadArchive(const std::string& path, const std::string& key) {
    expectArchiveFile(path);
    auto archive = std::make_unique<FilePacker>(key, std::string());
    if (!archive->Load(path)) {
        throw inputError(path + ": not an archive: bad header, entry table or data section");
    }
    return archive;
}

void saveArchive(FilePacker& archive, const std::string& path) {
    if (archive.GetFileCount() == 0) {
        throw inputError(path + ": an archive needs at least one entry");
    }
    if (archive.GetFileCount() > archive_format::kMaxEntries) {
        throw inputError(path + ": " + std::to_string(archive.GetFileCount()) +
                         " entries; an archive holds at most 10000");
    }
    for (int i = 0; i < archive.GetFileCount(); ++i) {
        if (archive.GetFileNameByIndex(i).size() > archive_format::kMaxNameBytes) {
            throw inputError(path + ": entry name longer than 32767 bytes");
        }
    }
    std::error_code error;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, error);
    if (!archive.Save(path)) {
        throw inputError(path + ": cannot write the archive: " + archive.GetLastError());
    }
}

std::vector<ListedFile> listFiles(const std::string& dir, std::vector<std::string>* folders) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) throw inputError(dir + ": not a directory");
    std::vector<ListedFile> files;
    const fs::path root(dir);
    const size_t prefix = (root / "").generic_string().size();
    for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::end(it);
         it.increment(error)) {
        // The iterator's paths all start with the folder's own: strip it rather
        // than ask fs::relative, which resolves both paths on disk every time.
        const std::string relative = it->path().generic_string().substr(prefix);
        if (it->is_directory()) {
            if (folders) folders->push_back(relative);
        } else if (it->is_regular_file()) {
            std::error_code sized;
            const uint64_t size = it->file_size(sized);
            files.push_back({relative, it->path().string(), sized ? 0 : size});
        }
    }
    if (error) throw inputError(dir + ": cannot list: " + error.message());
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    if (folders) std::sort(folders->begin(), folders->end());
    return files;
}

void expectArchiveFits(const std::string& dir, const std::vector<ListedFile>& files) {
    if (files.size() > static_cast<size_t>(archive_format::kMaxEntries)) {
        throw inputError(dir + ": " + std::to_string(files.size()) +
                         " files; an archive holds at most " +
                         std::to_string(archive_format::kMaxEntries));
    }
    // The header, then per entry a name's length and bytes, a size and the data.
    uint64_t total = 2 + std::strlen(archive_format::kMagic) + 12;
    for (const ListedFile& file : files) total += 2 + file.name.size() + 4 + file.size;
    if (total > archive_format::kMaxArchiveBytes) {
        throw inputError(dir + ": " + std::to_string(total) +
                         " bytes with the entry table; an archive holds at most " +
                         std::to_string(archive_format::kMaxArchiveBytes));
    }
}

std::map<std::string, std::string> collectFiles(const std::string& dir,
                                                std::vector<std::string>* folders) {
    std::map<std::string, std::string> files;
    for (const ListedFile& file : listFiles(dir, folders)) {
        files.emplace(file.name, readFile(file.path));
        Progress::fileDone(file.size);
    }
    return files;
}

void writeArchive(const std::string& path, const std::string& key,
                  const std::map<std::string, std::string>& entries) {
    FilePacker archive(key, std::string());
    for (const auto& [name, bytes] : entries) {
        archive.AddFile(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<unsigned int>(bytes.size()));
    }
    saveArchive(archive, path);
}

std::string entryBytes(FilePacker& archive, const std::string& name) {
    unsigned int size = 0;
    const unsigned char* data = archive.getfiledata(name, &size);
    if (!data) return {};
    return std::string(reinterpret_cast<const char*>(data), size);
}
