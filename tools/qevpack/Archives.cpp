/*
 * Reads, writes, copies and lists files for the tool, and opens, checks and writes its archives; a
 * failed call to the system or to the archive code ends as an inputError whose text starts with a
 * path. An archive is written in one of two ways: saveArchive stores a FilePacker that is already
 * filled, while writeArchive streams listed files through an ArchiveWriter, which takes the table
 * first, then the entries in table order, then commit. The limits on entries are tested before a
 * target is touched, so a refusal there leaves an older file at that path as it was. errno is
 * saved wherever a close comes before the message, since close may change it.
 */
#include "Archives.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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
    // When fstat fails the loop is skipped, and the errno saved after it is still that of fstat.
    bool ok = ::fstat(fd, &status) == 0;
    // A pipe gives size 0, so the string starts empty and the first read goes to the small buffer.
    if (ok && status.st_size > 0) bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    // Read to the end, whatever fstat said: the file may grow, or be a pipe. What
    // comes past the size goes through a small buffer, so a file that keeps its
    // size costs one buffer of its size and one more read.
    char more[4096];
    while (ok) {
        // Full means no unread room is left in the string. If the first read brings all of a
        // 10,000-byte file, done equals 10,000, the second read asks for up to 4096 bytes more,
        // gets 0 and ends the loop.
        const bool full = done == bytes.size();
        const ssize_t n =
            full ? ::read(fd, more, sizeof more) : ::read(fd, &bytes[done], bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (full) {
            // The string is exactly done bytes long here, so the appended bytes land where the
            // next read would have put them. Growing to the capacity then opens the room the
            // string already owns, and later reads go straight into it.
            bytes.append(more, static_cast<size_t>(n));
            bytes.resize(bytes.capacity());
        }
        done += static_cast<size_t>(n);
    }
    const int error = errno;
    ::close(fd);
    if (!ok) throw inputError(path + ": read failed: " + std::strerror(error));
    // Cuts off the zero bytes that resize put in: those of a file that shrank after fstat, or of
    // the spare capacity.
    bytes.resize(done);
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::error_code error;
    const fs::path parent = fs::path(path).parent_path();
    // An error here needs no test of its own: without the folder the open below fails and reports
    // it.
    if (!parent.empty()) fs::create_directories(parent, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw inputError(path + ": cannot write: " + std::strerror(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the last test because the stream still holds buffered bytes, and a full disk
    // may show only when they are flushed.
    out.close();
    if (!out) throw inputError(path + ": write failed");
}

namespace {

// Run before the archive code opens the path, so that a folder, a missing file or an odd size each
// get a message of their own instead of the general one.
void expectArchiveFile(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw inputError(path + ": is a folder, not an archive (a release's archive is " + path +
                         "/rvqapzd.bat)");
    }
    if (!fs::is_regular_file(path, error)) throw inputError(path + ": no such archive");
    const auto size = fs::file_size(path, error);
    if (error) throw inputError(path + ": cannot read: " + error.message());
    // With 16-byte blocks a file of 40 bytes is refused (8 left over) and one of 48 passes. An
    // empty file passes too and is left to the table reader.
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

// The caller owns the packer it gets; when Load fails, the throw frees it.
std::unique_ptr<FilePacker> loadArchive(const std::string& path, const std::string& key) {
    expectArchiveFile(path);
    auto archive = std::make_unique<FilePacker>(key, std::string());
    if (!archive->Load(path)) {
        throw inputError(path + ": not an archive: bad header, entry table or data section");
    }
    return archive;
}

// Holds a filled packer to the same limits as expectEntries holds a list of names; the two must
// change together.
void saveArchive(FilePacker& archive, const std::string& path) {
    if (archive.GetFileCount() == 0) {
        throw inputError(path + ": an archive needs at least one entry");
    }
    // The message spells the limit out, so a change of kMaxEntries needs one here as well.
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
    // Joining with an empty name adds the closing slash: for "rel" the prefix is "rel/", 4
    // characters, and "rel/config/a.json" becomes "config/a.json". A dir already given as "rel/"
    // comes to the same length.
    const size_t prefix = (root / "").generic_string().size();
    // An error while walking ends the loop, and the throw after it reports the failure, so a
    // partial listing is never returned.
    for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::end(it);
         it.increment(error)) {
        // The iterator's paths all start with the folder's own: strip it rather
        // than ask fs::relative, which resolves both paths on disk every time.
        const std::string relative = it->path().generic_string().substr(prefix);
        // Both tests follow symbolic links, but the walk does not enter a linked folder: it is
        // listed without its contents. Sockets, pipes and dangling links match neither test and
        // are left out.
        if (it->is_directory()) {
            if (folders) folders->push_back(relative);
        } else if (it->is_regular_file()) {
            // A code of its own keeps a file whose size cannot be read from ending the walk; such
            // a file is listed with size 0.
            std::error_code sized;
            const uint64_t size = it->file_size(sized);
            files.push_back({relative, it->path().string(), sized ? 0 : size});
        }
    }
    if (error) throw inputError(dir + ": cannot list: " + error.message());
    // The disk's order varies; sorting makes archives and packages come out the same for the same
    // tree. It also puts a folder before what is in it, which buildRelease relies on.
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
    // A 100-byte file named "config/a.json" (13 bytes) adds 2 + 13 + 4 + 100 = 119.
    for (const ListedFile& file : files) total += 2 + file.name.size() + 4 + file.size;
    if (total > archive_format::kMaxArchiveBytes) {
        throw inputError(dir + ": " + std::to_string(total) +
                         " bytes with the entry table; an archive holds at most " +
                         std::to_string(archive_format::kMaxArchiveBytes));
    }
}

void expectEntries(const std::string& path, const std::vector<std::string>& names) {
    if (names.empty()) throw inputError(path + ": an archive needs at least one entry");
    if (names.size() > static_cast<size_t>(archive_format::kMaxEntries)) {
        throw inputError(path + ": " + std::to_string(names.size()) +
                         " entries; an archive holds at most 10000");
    }
    for (const std::string& name : names) {
        if (name.size() > archive_format::kMaxNameBytes) {
            throw inputError(path + ": entry name longer than 32767 bytes");
        }
    }
}

void writeArchive(const std::string& path, const std::string& key,
                  const std::vector<ListedFile>& files) {
    (void)key;  // the transform takes no key
    std::vector<std::string> names;
    std::vector<FilePacker::TableEntry> table;
    names.reserve(files.size());
    table.reserve(files.size());
    for (const ListedFile& file : files) {
        names.push_back(file.name);
        table.push_back({file.name, static_cast<unsigned int>(file.size)});
    }
    // Must stay ahead of files.front() below, which needs at least one file, and ahead of the
    // writer, so that a refusal creates nothing.
    expectEntries(path, names);
    std::error_code error;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, error);
    ArchiveWriter writer(path);
    if (!writer.begin(table)) {
        throw inputError(path + ": cannot write the archive: " + writer.error());
    }
    // Opened relative to their folder: the kernel walks two names, not the
    // folder's whole path, ten thousand times.
    int folder = AT_FDCWD;
    const std::string& first = files.front().path;
    // What is left of the first path once its name is taken off: "src/luaScript/main.lua" (22)
    // less "luaScript/main.lua" (18) leaves 4, the "src/". This holds only when the path really
    // ends in the name, which the test below checks.
    const size_t rootLength = first.size() - files.front().name.size();
    if (first.size() > files.front().name.size() &&
        first.compare(rootLength, std::string::npos, files.front().name) == 0) {
        // O_PATH is enough for a descriptor that only serves as the base of openat. A failure here
        // costs nothing but speed, so it falls back to full paths.
        folder = ::open(first.substr(0, rootLength).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) folder = AT_FDCWD;
    }
    // Closes the folder on the way out by return or by throw.
    struct Folder {
        int fd;
        ~Folder() {
            if (fd != AT_FDCWD) ::close(fd);
        }
    } held{folder};
    for (const ListedFile& file : files) {
        // Each file is checked for the same root as the first, as its name would otherwise be
        // looked up in the wrong folder.
        const bool below = folder != AT_FDCWD &&
                           file.path.size() == rootLength + file.name.size() &&
                           file.path.compare(0, rootLength, first, 0, rootLength) == 0;
        const int fd = below ? ::openat(folder, file.name.c_str(), O_RDONLY | O_CLOEXEC)
                             : ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw inputError(file.path + ": cannot read: " + std::strerror(errno));
        const bool put = writer.putEntryFrom(fd);
        ::close(fd);
        // Tells the two sides apart: a failed read names the source file, any other failure names
        // the archive.
        if (!put && writer.readFailed()) {
            throw inputError(file.path + ": read failed: " + writer.error());
        }
        if (!put) throw inputError(path + ": cannot write the archive: " + writer.error());
        Progress::fileDone(file.size);
    }
    if (!writer.commit()) {
        throw inputError(path + ": cannot write the archive: " + writer.error());
    }
}

void copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw inputError(from + ": cannot read: " + std::strerror(errno));
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        // Saved before the close, which could replace it.
        const int error = errno;
        ::close(in);
        throw inputError(to + ": cannot write: " + std::strerror(error));
    }
    // The kernel copies (or shares) the bytes where it can; read and write where
    // not, and for files that give no size (such a file may still have bytes,
    // which copy_file_range would not see).
    struct stat status;
    bool inKernel = ::fstat(in, &status) == 0 && status.st_size > 0;
    std::unique_ptr<char[]> buffer;
    bool readFailed = false;
    int error = 0;
    for (;;) {
        if (inKernel) {
            // With null offsets the kernel uses and moves both descriptors' own positions. That
            // lets the loop switch to read and write halfway and go on exactly where the kernel
            // stopped.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) break;
            if (errno == EINTR) continue;
            // These errors say that this pair of files cannot be copied this way, so the plain
            // loop takes over. Others, such as a full disk, would only come again and end the
            // copy.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF) {
                inKernel = false;
                continue;
            }
            error = errno;
            break;
        }
        if (!buffer) buffer.reset(new char[1 << 18]);
        const ssize_t n = ::read(in, buffer.get(), 1 << 18);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            readFailed = n < 0;
            if (n < 0) error = errno;
            break;
        }
        // A write may take less than it is given: if 100,000 of 262,144 bytes go out, the next
        // round offers the other 162,144. A write of 0 becomes EIO so that the loop cannot spin.
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = ::write(out, buffer.get() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) error = w < 0 ? errno : EIO;
            if (w > 0) done += w;
        }
        if (error) break;
    }
    ::close(in);
    // Some file systems report a failed write only at close. An earlier error is kept, being the
    // cause.
    if (::close(out) != 0 && !error) error = errno;
    // A failed read sets error as well, so this test comes first; the other way round the message
    // would blame the target.
    if (readFailed) throw inputError(from + ": read failed: " + std::strerror(error));
    if (error) throw inputError(to + ": write failed: " + std::strerror(error));
}

std::string entryBytes(FilePacker& archive, const std::string& name) {
    unsigned int size = 0;
    const unsigned char* data = archive.getfiledata(name, &size);
    // A missing entry and an empty one look the same to the caller: both give an empty string.
    if (!data) return {};
    return std::string(reinterpret_cast<const char*>(data), size);
}
