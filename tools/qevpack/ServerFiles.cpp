/*
 * Puts a finished package in place under its public name, with a gzip twin if asked, and writes
 * the nginx block that serves the folder. The two halves depend on each other. The block lets
 * caches keep a .dat for a year, which holds only because publishPackage() refuses to put other
 * bytes under a name already taken. Its gzip_static line is what makes nginx pick up the .gz
 * twins.
 */
#include "ServerFiles.h"

#include <zlib.h>

#include <filesystem>

#include "Archives.h"
#include "ToolError.h"

namespace fs = std::filesystem;

namespace {

// gzip without a name or time stamp, so the same package gives the same bytes.
std::string gzipOf(const std::string& bytes) {
    z_stream stream{};
    // 15 is zlib's largest window, and adding 16 asks for a gzip wrapper instead of a zlib one,
    // which is the form gzip_static hands out.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw inputError("zlib: cannot start compressing");
    }
    // deflateBound() gives the worst-case size, so one deflate() call with Z_FINISH can end the
    // stream without a loop that grows the buffer.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Frees zlib's state before the result is checked, so the throw below leaks nothing.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw inputError("zlib: cannot compress a package");
    return out;
}

// The error_code overload keeps a failed check from throwing; it counts as absent.
bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Writes only when the bytes differ, so an unchanged file keeps its time.
void putIfChanged(const std::string& path, const std::string& bytes) {
    if (exists(path) && readFile(path) == bytes) return;
    writeFile(path, bytes);
}

}  // namespace

// Uses up `made`: it is renamed to `file` when the name is free, and removed when the name is
// taken, whether the bytes match or not. Only a failed rename leaves it behind. Releasing the same
// bytes again therefore succeeds and leaves `file` untouched.
void publishPackage(const std::string& made, const std::string& file, bool gzip) {
    const std::string bytes = readFile(made);
    std::error_code error;
    if (exists(file)) {
        if (readFile(file) != bytes) {
            fs::remove(made, error);
            throw inputError(file +
                             ": already there with other bytes; caches and clients that hold it "
                             "would keep the old ones under this name. Make a new version (or "
                             "release into an empty folder)");
        }
        fs::remove(made, error);
    } else {
        fs::rename(made, file, error);
        if (error) throw inputError(file + ": cannot write: " + error.message());
    }
    const std::string twin = file + ".gz";
    if (!gzip) return;
    const std::string packed = gzipOf(bytes);
    // A twin has to be strictly smaller to be worth serving. Otherwise one left from an earlier
    // run is removed too, since nginx would go on sending it in place of the package.
    if (packed.size() < bytes.size()) {
        putIfChanged(twin, packed);
    } else {
        fs::remove(twin, error);
    }
}

std::string nginxServerBlock(const std::string& out, const NginxOptions& options) {
    // Gives the path a slash at both ends: "updates" becomes "/updates/" and an empty path "/".
    // The folder gets its closing slash below because nginx's alias swaps the location prefix for
    // the folder as plain text, so both must end alike.
    std::string path =
        options.path.empty() || options.path.front() != '/' ? "/" + options.path : options.path;
    if (path.back() != '/') path += '/';
    std::error_code error;
    std::string folder = fs::absolute(out, error).lexically_normal().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    // Checked in their final form, as they go into the block unquoted. The folder is absolute by
    // now, so a space in a parent directory is refused as well.
    for (const std::string& value : {folder, path, options.listen}) {
        if (value.find_first_of(" \t\r\n;{}\"'") != std::string::npos) {
            throw usageError("--nginx-conf: '" + value +
                             "' holds a space, quote, brace or semicolon; nginx would read it "
                             "as more than one word");
        }
    }
    const std::string age = std::to_string(options.manifestMaxAgeSeconds);
    return "# The update server for " + folder +
           ", written by qevpack release.\n"
           "# Include it in nginx's http block.\n"
           "server {\n"
           "    listen " +
           options.listen +
           ";\n"
           "    default_type application/octet-stream;\n"
           "    location " +
           path +
           " {\n"
           "        alias " +
           folder +
           ";\n"
           "        # A package's name changes with every version: kept for good.\n"
           "        location ~ \\.dat$ {\n"
           "            gzip_static on;\n"
           "            gzip_vary on;\n"
           "            add_header Cache-Control \"public, max-age=31536000, immutable\";\n"
           "        }\n"
           "        # Manifests change in place: kept briefly, then revalidated by ETag.\n"
           "        location ~ \\.(txt|sig)$ {\n"
           "            etag on;\n"
           "            add_header Cache-Control \"public, max-age=" +
           age +
           "\";\n"
           "        }\n"
           "    }\n"
           "}\n";
}
