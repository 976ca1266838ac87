// qevpack: resource archives, update packages and update-server folders.
// Each subcommand is one row of commands(); usage and checks follow from it.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Archives.h"
#include "Packages.h"
#include "Progress.h"
#include "ServerFiles.h"
#include "ToolError.h"
#include "engine/base/Log.h"
#include "qev/BuildSettings.h"
#include "storage/ArchiveFormat.h"
#include "storage/EntryName.h"
#include "storage/PacketDifference.h"

namespace fs = std::filesystem;

namespace {

// The form in which parsed arguments reach a do function. A repeatable option stands here once per
// value, a flag only when it was given, and positional keeps the order of the command's row, so
// the do functions index it directly.
struct Arguments {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;  // in order given
    std::vector<std::string> flags;

    // Null when the option is absent. The last match wins, so callers that want each value of a
    // repeatable option walk options themselves. The pointer goes into options and lasts only as
    // long as args does.
    const std::string* option(const std::string& name) const {
        const std::string* found = nullptr;
        for (const auto& [key, value] : options) {
            if (key == name) found = &value;
        }
        return found;
    }
    bool flag(const std::string& name) const {
        for (const auto& f : flags) {
            if (f == name) return true;
        }
        return false;
    }
};

// build and diff also mark --version as required in commands(); the null test keeps the
// dereference below valid should a row lose that mark.
CZVersion requiredVersion(const Arguments& args) {
    const std::string* text = args.option("--version");
    if (!text) throw usageError("--version V is required");
    CZVersion version;
    if (!version.fromString(text->c_str())) {
        throw usageError("--version: '" + *text + "' is not a version (a.b.c.d)");
    }
    return version;
}

// Gives doAdd one object for both cases: a new packer when path does not exist, the loaded archive
// otherwise, both under the same key.
std::unique_ptr<FilePacker> loadOrNew(const std::string& path) {
    std::error_code error;
    if (!fs::exists(path, error)) {
        return std::make_unique<FilePacker>(qev::settings::kMainArchiveKey, std::string());
    }
    return loadArchive(path, qev::settings::kMainArchiveKey);
}

std::string sizeText(size_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Asks the disk for the size, so it is called after the file is written. A size that cannot be
// read shows as 0 bytes and does not turn finished work into an error.
std::string summaryOf(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return path + " (" + sizeText(error ? 0 : static_cast<size_t>(size)) + ")";
}

uint64_t totalBytes(const std::vector<ListedFile>& files) {
    uint64_t bytes = 0;
    for (const ListedFile& file : files) bytes += file.size;
    return bytes;
}

void say(const std::string& line) {
    std::printf("qevpack: %s\n", line.c_str());
}

// The list is made and checked before writeArchive starts, so an empty folder or one beyond an
// archive's limits is refused while OUT is still untouched. The same list gives Progress its
// totals.
int doCreate(const Arguments& args) {
    const std::vector<ListedFile> listed = listFiles(args.positional[1]);
    if (listed.empty()) throw inputError(args.positional[1] + ": no files to archive");
    expectArchiveFits(args.positional[1], listed);
    Progress progress("create", listed.size(), totalBytes(listed));
    writeArchive(args.positional[0], qev::settings::kMainArchiveKey, listed);
    progress.finish();
    say("wrote " + summaryOf(args.positional[0]) + ": " + std::to_string(listed.size()) +
        " entries");
    return 0;
}

int doList(const Arguments& args) {
    // One buffer and one write: a table of 10,000 entries is some 200 KiB of text.
    // Written in place: appending to a string costs more than the table's reading.
    const auto table = archiveTable(args.positional[0]);
    // 22 is 20 digits, the length of the largest 64-bit number, plus the space and the newline. An
    // entry of 5 bytes named a.lua reserves 27 characters and uses 8 ("5 a.lua" and the newline).
    size_t bytes = 0;
    for (const auto& entry : table) bytes += entry.name.size() + 22;
    // new char[] leaves the memory unset, where make_unique would zero it first; only the part
    // written below is read. With no entries the length is 0 and nothing is printed.
    std::unique_ptr<char[]> text(new char[bytes]);
    char* out = text.get();
    for (const auto& entry : table) {
        out = std::to_chars(out, out + 20, entry.size).ptr;
        *out++ = ' ';
        std::memcpy(out, entry.name.data(), entry.name.size());
        out += entry.name.size();
        *out++ = '\n';
    }
    std::fwrite(text.get(), 1, static_cast<size_t>(out - text.get()), stdout);
    return 0;
}

// Writes the entry alone, with no summary line, so stdout can go straight into a file. fwrite
// takes a length, so zero bytes in the entry do not end the output.
int doCat(const Arguments& args) {
    auto archive = loadArchive(args.positional[0], qev::settings::kMainArchiveKey);
    if (!archive->IsFileExists(args.positional[1])) {
        throw inputError(args.positional[0] + ": no entry named '" + args.positional[1] + "'");
    }
    const std::string bytes = entryBytes(*archive, args.positional[1]);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
}

int doExtract(const Arguments& args) {
    auto archive = loadArchive(args.positional[0], qev::settings::kMainArchiveKey);
    // Every name is checked before the first file is written, so one refused name does not leave a
    // half-finished extraction in DIR. The message uses printableEntryName, because the name may
    // hold control bytes.
    for (int i = 0; i < archive->GetFileCount(); ++i) {
        const std::string name = archive->GetFileNameByIndex(i);
        if (!isSafeEntryName(name)) {
            throw inputError(args.positional[0] + ": refusing entry name '" +
                             printableEntryName(name) +
                             "' (empty, absolute, '..', a backslash, a control byte or a "
                             "bidirectional mark)");
        }
    }
    for (int i = 0; i < archive->GetFileCount(); ++i) {
        const std::string name = archive->GetFileNameByIndex(i);
        // fs::path's / drops the left side when the right one is absolute, so the join stays below
        // DIR only because the loop above refused such names and '..'.
        writeFile((fs::path(args.positional[1]) / name).string(), entryBytes(*archive, name));
    }
    say("extracted " + std::to_string(archive->GetFileCount()) + " entries into " +
        args.positional[1]);
    return 0;
}

int doAdd(const Arguments& args) {
    const std::string& name = args.positional[1];
    if (name.empty()) throw usageError("add: NAME must not be empty");
    auto archive = loadOrNew(args.positional[0]);
    const std::string bytes = readFile(args.positional[2]);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned int>(bytes.size());
    // RewriteFile reports whether there was an entry to replace; AddFile runs only when there was
    // none, so a name already present is not added a second time.
    const bool replaced = archive->RewriteFile(name, data, size);
    if (!replaced) archive->AddFile(name, data, size);
    saveArchive(*archive, args.positional[0]);
    say(std::string(replaced ? "replaced " : "added ") + name + " (" + sizeText(bytes.size()) +
        ") in " + summaryOf(args.positional[0]));
    return 0;
}

int doRm(const Arguments& args) {
    auto archive = loadArchive(args.positional[0], qev::settings::kMainArchiveKey);
    if (!archive->RemoveFile(args.positional[1])) {
        throw inputError(args.positional[0] + ": no entry named '" + args.positional[1] + "'");
    }
    saveArchive(*archive, args.positional[0]);
    say("removed " + args.positional[1] + " from " + summaryOf(args.positional[0]));
    return 0;
}

int doRmdir(const Arguments& args) {
    auto archive = loadArchive(args.positional[0], qev::settings::kMainArchiveKey);
    std::vector<std::string> removed;
    if (!archive->RemoveDir(args.positional[1], &removed)) {
        throw inputError(args.positional[0] + ": no entry begins with '" + args.positional[1] +
                         "'");
    }
    saveArchive(*archive, args.positional[0]);
    // Printed only after saveArchive has returned, so a script that reads the names does not act
    // on entries still in the archive.
    for (const auto& name : removed) std::printf("%s\n", name.c_str());
    // stdout carries the names alone.
    std::fprintf(stderr, "qevpack: %s\n",
                 ("removed " + std::to_string(removed.size()) + " entries from " +
                  summaryOf(args.positional[0]))
                     .c_str());
    return 0;
}

// Does nothing when no needed file is missing. Otherwise it names the first lack and counts the
// rest: with three missing, the line shows one and "and 2 more". Absent optional files are not
// looked at.
void reportLacks(const std::string& source, const SourceCheck& check) {
    if (!check.missing.empty()) {
        throw inputError(source + ": not a game's release source: " + check.missing.front() +
                         (check.missing.size() > 1
                              ? " (and " + std::to_string(check.missing.size() - 1) +
                                    " more: qevpack check " + source + ")"
                              : ""));
    }
}

// The version and the source are checked before OUT is touched, so a mistyped version or an
// incomplete source does not cost the old content of OUT.
int doBuild(const Arguments& args) {
    const CZVersion version = requiredVersion(args);
    const std::string& source = args.positional[0];
    const std::string& out = args.positional[1];
    reportLacks(source, checkSource(source));
    std::error_code error;
    if (fs::is_directory(out, error) && !fs::is_empty(out, error)) {
        if (!args.flag("--force")) {
            throw inputError(out +
                             ": not empty; a release holds only what its sources hold (use "
                             "--force to replace its content)");
        }
        for (const auto& item : fs::directory_iterator(out)) fs::remove_all(item.path(), error);
    }
    // This listing only feeds the progress totals; buildRelease is given the source folder, not
    // the list.
    const std::vector<ListedFile> listed = listFiles(source);
    Progress progress("build", listed.size(), totalBytes(listed));
    const BuildSummary summary = buildRelease(source, out, version);
    progress.finish();
    say("wrote release " + version.toString() + " to " + out + ": " +
        std::to_string(summary.archived) + " entries in " + archive_format::kMainArchiveName +
        ", " + std::to_string(summary.plain) + " plain files");
    return 0;
}

int doCheck(const Arguments& args) {
    const SourceCheck check = checkSource(args.positional[0]);
    for (const std::string& lack : check.missing) std::printf("missing: %s\n", lack.c_str());
    for (const std::string& file : check.optional) {
        std::printf("optional: %s (the update screen shows a plain default)\n", file.c_str());
    }
    // The lines above name each lack on stdout; this call then ends the command with status 1 if a
    // needed file is missing. Absent optional files alone leave the status at 0.
    reportLacks(args.positional[0], check);
    say(args.positional[0] + ": a game's release source" +
        (check.optional.empty()
             ? ""
             : " (" + std::to_string(check.optional.size()) + " optional files absent)"));
    return 0;
}

int doDiff(const Arguments& args) {
    const CZVersion version = requiredVersion(args);
    const std::string* out = args.option("--out");
    const std::string file = out ? *out : packageFileName(version);
    const PackageSummary summary = makePackage(args.positional[0], args.positional[1], file);
    say("wrote " + summaryOf(file) + ": " + std::to_string(summary.records) + " changes");
    return 0;
}

const char* kindWord(int type) {
    switch (type) {
        case PacketDifference::Added:
            return "added";
        case PacketDifference::Deleted:
            return "deleted";
        case PacketDifference::Modified:
            return "modified";
        default:
            return "unknown";
    }
}

int doIndex(const Arguments& args) {
    const std::string& path = args.positional[0];
    // Packages open with their own key, not the one the archive commands use. The index entry
    // tested next is what tells an update package from another archive; without it there is no
    // difference list to load.
    auto package = loadArchive(path, qev::settings::kPackageKey);
    if (!package->IsFileExists(PacketDifference::kIndexEntryName)) {
        throw inputError(path + ": not an update package (no " + PacketDifference::kIndexEntryName +
                         " entry; a release's archive is listed with 'qevpack list')");
    }
    PacketDifference list;
    list.LoadFromPackage(*package);
    std::vector<std::string> names;
    list.getFileNames(names);
    const bool numeric = args.flag("--numeric");
    for (const auto& name : names) {
        const auto* entry = list.getFileDiff(name);
        if (numeric) {
            std::printf("%d %d %d %s\n", entry->type, entry->encrypt ? 1 : 0, entry->isDir ? 1 : 0,
                        name.c_str());
        } else {
            // The widths fit the longest words, modified, archive and folder, so the columns line
            // up; the name comes last because its length varies.
            std::printf("%-8s %-7s %-6s %s\n", kindWord(entry->type),
                        entry->encrypt ? "archive" : "plain", entry->isDir ? "folder" : "file",
                        name.c_str());
        }
    }
    return 0;
}

// --sign KEY (repeatable), --expires 30d and --made TIME, all or none.
void readSigningOptions(const Arguments& args, ReleaseSigning& signing) {
    // option() would give only the last --sign, so the pairs are walked here. This has to come
    // before enabled() is asked, which looks at keyFiles.
    for (const auto& [name, value] : args.options) {
        if (name == "--sign") signing.keyFiles.push_back(value);
    }
    const std::string* expires = args.option("--expires");
    const std::string* made = args.option("--made");
    if (!signing.enabled() && (expires || made)) {
        throw usageError(std::string(expires ? "--expires" : "--made") +
                         " is for signed releases; add --sign KEY");
    }
    if (expires) signing.lifetime = parseLifetime("--expires", *expires);
    // Read once per run, so manifests stamped from this ReleaseSigning share one time. A fixed
    // --made gives the same times again on a later run.
    signing.made = made ? parseMadeTime("--made", *made) : std::time(nullptr);
}

int doKeygen(const Arguments& args) {
    const std::string& key = args.positional[0];
    const std::string publicKey = writeKeyPair(key);
    say("wrote the private key " + key +
        " (mode 0600: keep it secret, off the update server) and "
        "the public key " +
        key +
        ".pub; list the public key in config/platform.json as "
        "\"publickeys\": [\"" +
        publicKey + "\"]");
    // The key also stands alone on the last line, so a script can take it with tail -n 1. If
    // writeKeyPair throws, nothing has been printed to stdout.
    std::printf("%s\n", publicKey.c_str());
    return 0;
}

// --nginx-conf FILE [--nginx-listen ADDR] [--nginx-path /PATH]: the server block
// the release folder wants.
void writeNginxConfig(const Arguments& args, const std::string& out) {
    const std::string* file = args.option("--nginx-conf");
    if (!file) {
        if (args.option("--nginx-listen") || args.option("--nginx-path"))
            throw usageError("--nginx-listen and --nginx-path go with --nginx-conf FILE");
        return;
    }
    // Starts from the defaults, port 80 and path "/", and replaces only what was given; the
    // manifest age has no option and stays at 60 seconds.
    NginxOptions nginx;
    if (const std::string* listen = args.option("--nginx-listen")) nginx.listen = *listen;
    if (const std::string* path = args.option("--nginx-path")) nginx.path = *path;
    writeFile(*file, nginxServerBlock(out, nginx));
    say("wrote " + *file + ": nginx server block for " + out + " (listen " + nginx.listen +
        ", path " + nginx.path + ")");
}

// After a forced release: what the new release did not write goes, so no old
// package is served beside it.
void removeOthers(const std::string& out, const std::vector<std::string>& written) {
    // Bare names at the top level of OUT are compared, so written must hold file names without a
    // folder. A subfolder whose name is not in the set goes with all it holds.
    const std::set<std::string> keep(written.begin(), written.end());
    std::vector<fs::path> others;
    for (const auto& item : fs::directory_iterator(out)) {
        if (!keep.count(item.path().filename().string())) others.push_back(item.path());
    }
    for (const fs::path& other : others) {
        std::error_code error;
        fs::remove_all(other, error);
        if (error) throw inputError(other.string() + ": cannot remove: " + error.message());
        say("removed " + other.string() + " (not part of this release)");
    }
}

int doRelease(const Arguments& args) {
    ReleaseOptions options;
    const std::string* out = args.option("--out");
    if (!out) throw usageError("release: --out DIR is required");
    options.out = *out;
    if (const std::string* minimum = args.option("--min")) {
        CZVersion version;
        if (!version.fromString(minimum->c_str())) {
            throw usageError("--min: '" + *minimum + "' is not a version (a.b.c.d)");
        }
        options.minimum = *minimum;
    }
    options.test = args.flag("--test");
    for (const auto& [name, value] : args.options) {
        if (name != "--app-build") continue;
        const size_t equals = value.find('=');
        AppBuild build;
        if (equals == std::string::npos ||
            !build.version.fromString(value.substr(0, equals).c_str())) {
            throw usageError("--app-build: expected V=URL, got '" + value + "'");
        }
        build.url = value.substr(equals + 1);
        options.appBuilds.push_back(build);
    }
    readSigningOptions(args, options.signing);
    if (args.positional.empty()) throw usageError("release: name at least one release folder");
    options.gzip = args.flag("--gzip");
    const bool force = args.flag("--force");
    std::error_code error;
    if (fs::is_directory(options.out, error) && !fs::is_empty(options.out, error) && !force) {
        throw inputError(options.out +
                         ": not empty; a server folder holds only its release's files (use "
                         "--force to remove the others)");
    }
    const ServerSummary summary = makeServerRelease(args.positional, options);
    // Old files go only after the new release has been made, so if makeServerRelease throws,
    // nothing has been removed here. Until then packages from earlier runs are still there to be
    // compared, as a package must keep its bytes under its name.
    if (force) removeOthers(options.out, summary.written);
    say("wrote " + options.out + ": " + std::to_string(summary.packages) +
        (summary.packages == 1 ? " package (" : " packages (") + sizeText(summary.bytes) +
        "), newest " + summary.newest + ", minimum " + summary.minimum);
    // Comes after removeOthers, which would otherwise delete a FILE that lies in the server
    // folder, as it is not among the release's written names.
    writeNginxConfig(args, options.out);
    return 0;
}

struct Flag {
    const char* name;
    const char* help;
};
struct ValueOption {
    const char* name;
    const char* value;  // its placeholder in the help
    const char* help;
    bool required;
    // The default lets rows leave this out. define() keeps each value when it is true and only the
    // last one when it is false.
    bool repeatable = false;
};

// One subcommand: its arguments, options and help in one place.
struct Command {
    const char* name;
    const char* help;
    std::vector<const char*> positional;  // a last name ending in "..." takes one or more
    std::vector<ValueOption> values;
    std::vector<Flag> flags;
    int (*run)(const Arguments&);
};

// Built at the first call and the same object afterwards, so a row's index can serve as the key to
// its Slots. The do functions look options up by the names written here; a name that differs is
// not reported but reads as an option not given.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"create",
         "archive of every file below DIR (names relative to DIR)",
         {"OUT", "DIR"},
         {},
         {},
         doCreate},
        {"list", "one line per entry: size, space, name", {"ARCHIVE"}, {}, {}, doList},
        {"cat", "the entry's bytes on stdout", {"ARCHIVE", "NAME"}, {}, {}, doCat},
        {"extract", "every entry as a file below DIR", {"ARCHIVE", "DIR"}, {}, {}, doExtract},
        {"add",
         "add FILE as entry NAME (replacing an entry of that name; a missing ARCHIVE is created)",
         {"ARCHIVE", "NAME", "FILE"},
         {},
         {},
         doAdd},
        {"rm", "remove an entry", {"ARCHIVE", "NAME"}, {}, {}, doRm},
        {"rmdir",
         "remove every entry whose name begins with PREFIX",
         {"ARCHIVE", "PREFIX"},
         {},
         {},
         doRmdir},
        {"check",
         "what a game's release source lacks: 'missing:' lines the app cannot start without "
         "(luaScript/main.lua, config/platform.json with the entry of its \"id\", files within an "
         "archive's limits), which fail the check; 'optional:' lines the update screen's files, "
         "for which the app shows plain defaults",
         {"SRC"},
         {},
         {},
         doCheck},
        {"build",
         "a release folder from release sources, after the checks of 'qevpack check'",
         {"SRC", "OUT"},
         {{"--version", "V", "the release's version (a.b.c.d), written to OUT/version.txt", true}},
         {{"--force", "empty OUT first when it is not empty"}},
         doBuild},
        {"diff",
         "update package from release OLD to release NEW",
         {"OLD", "NEW"},
         {{"--version", "V", "the version the package brings (a.b.c.d)", true},
          {"--out", "FILE", "where to write it; default: a_b_c_d.dat of the version", false}},
         {},
         doDiff},
        {"index",
         "the package's difference list: kind, archive or plain, file or folder, name",
         {"PACKAGE"},
         {},
         {{"--numeric", "print type encrypt isDir name as numbers"}},
         doIndex},
        {"release",
         "update-server files for a series of release folders (in any order): a package between "
         "each two consecutive versions, verdetail.txt listing them and ver.txt with the newest "
         "and the minimum version; a package already in DIR must keep its bytes (make a new "
         "version instead)",
         {"RELEASE..."},
         {{"--out", "DIR", "the server folder to write; it must be empty unless --force", true},
          {"--min", "V",
           "the lowest version that may go on without a mandatory update; older installs "
           "update without being asked; default: the oldest release",
           false},
          {"--app-build", "V=URL",
           "a new app build V that resources cannot deliver, obtained from the page URL; installs "
           "older than V are sent there; repeatable",
           false, true},
          {"--sign", "KEY",
           "sign the manifests with this private key (qevpack keygen) and list each package's "
           "SHA-256; repeatable",
           false, true},
          {"--expires", "TIME",
           "how long signed manifests are valid: 30d, 12h, 90m or 45s; default 30d", false},
          {"--made", "TIME", "the signed manifests' time, e.g. 2026-01-31T12:00:00Z; default: now",
           false},
          {"--nginx-conf", "FILE",
           "also write the nginx server block this folder wants (packages cached for a year, "
           "manifests revalidated by ETag, gzip_static)",
           false},
          {"--nginx-listen", "ADDR", "the block's listen address; with --nginx-conf", false},
          {"--nginx-path", "/PATH", "the URL path the folder is served at; with --nginx-conf",
           false}},
         {{"--gzip", "write NAME.dat.gz beside each package that compresses"},
          {"--test",
           "write the test-mode manifests ver_test.txt and verdetail_test.txt, which only "
           "installs with upgradetest.dat in their writable folder ask for"},
          {"--force",
           "write into a folder that is not empty and remove what the release does "
           "not hold"}},
         doRelease},
        {"keygen",
         "a new Ed25519 key pair for signed releases: KEY the private key (PEM, mode 0600), "
         "KEY.pub the public key; prints the public key as config/platform.json lists it",
         {"KEY"},
         {},
         {},
         doKeygen},
    };
    return table;
}

constexpr const char kExitStatuses[] =
    "Options take their value as --opt VALUE or --opt=VALUE.\n"
    "Exit status: 0 done, 1 failed, 2 misuse.\n"
    "  1: a file cannot be read or written, or is not what the command needs\n"
    "  2: a wrong command, option or value (nothing is read or written)";

// Where CLI11 puts one command's arguments; sized before anything binds to it.
struct Slots {
    // Also has an element for a "..." positional, which stays empty because its words go to rest.
    std::vector<std::string> positional;
    std::vector<std::string> rest;  // the "..." positional's words
    std::vector<std::vector<std::string>> values;
    std::vector<bool> flags;
};

// Makes one subcommand from its row. CLI11 keeps references to the strings and vectors bound here,
// so slots must stay alive and keep its size until parsing is over.
void define(CLI::App& app, const Command& command, Slots& slots) {
    CLI::App* sub = app.add_subcommand(command.name, command.help);
    sub->footer(kExitStatuses);
    slots.positional.resize(command.positional.size());
    slots.values.resize(command.values.size());
    slots.flags.resize(command.flags.size());
    for (size_t i = 0; i < command.positional.size(); ++i) {
        const std::string name = command.positional[i];
        // RELEASE... is offered as RELEASE and fills rest. The size test keeps size - 3 from
        // wrapping around on a shorter name.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "...") == 0) {
            sub->add_option(name.substr(0, name.size() - 3), slots.rest, "one or more")
                ->type_name("")
                ->required();
        } else {
            sub->add_option(name, slots.positional[i])->required()->type_name("");
        }
    }
    for (size_t i = 0; i < command.values.size(); ++i) {
        const ValueOption& option = command.values[i];
        // allow_extra_args(false) limits each occurrence to one value; an option bound to a vector
        // would otherwise take the words after it too. In "release --sign k.pem A B", A and B stay
        // release folders.
        CLI::Option* added = sub->add_option(option.name, slots.values[i], option.help)
                                 ->type_name(option.value)
                                 ->allow_extra_args(false);
        if (option.required) added->required();
        // A value given twice: the last one counts.
        if (!option.repeatable)
            added->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    for (size_t i = 0; i < command.flags.size(); ++i) {
        // A callback sets the flag because std::vector<bool> packs its elements and has no bool&
        // to bind to. i is copied, as the loop variable is gone when parsing runs.
        sub->add_flag_callback(
            command.flags[i].name, [&slots, i] { slots.flags[i] = true; }, command.flags[i].help);
    }
}

// Turns one command's slots into what its do function reads. For "release A B --out D", positional
// becomes A, B and options holds the pair --out, D.
Arguments argumentsOf(const Command& command, const Slots& slots) {
    Arguments args;
    for (size_t i = 0; i < command.positional.size(); ++i) {
        if (std::string(command.positional[i]).find("...") == std::string::npos) {
            args.positional.push_back(slots.positional[i]);
        }
    }
    args.positional.insert(args.positional.end(), slots.rest.begin(), slots.rest.end());
    // Pairs follow the order of the row, and the order given only within one option.
    for (size_t i = 0; i < command.values.size(); ++i) {
        for (const std::string& value : slots.values[i]) {
            args.options.emplace_back(command.values[i].name, value);
        }
    }
    for (size_t i = 0; i < command.flags.size(); ++i) {
        if (slots.flags[i]) args.flags.push_back(command.flags[i].name);
    }
    return args;
}

// Picks the command, has its words parsed and returns its status. The first word is checked
// against the table, a plain list takes a short way, and otherwise each command is defined, the
// line is parsed and the command that was named is run.
int run(int argc, char** argv) {
    // A first word beginning with '-' is left to CLI11, which handles --help and --version. Others
    // are checked here, so a mistyped command is reported by name.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const Command& command : commands())
            known = known || !std::strcmp(argv[1], command.name);
        if (!known) throw usageError(std::string("unknown command '") + argv[1] + "'");
    }
    // `list ARCHIVE` is what scripts run once per archive: it takes no option,
    // and making the option table would cost more than listing a small archive.
    if (argc == 3 && !std::strcmp(argv[1], "list") && argv[2][0] != '-') {
        // doList reads only positional[0], so this is all it needs. "list --help" and an archive
        // name beginning with '-' fail the test above and go through CLI11.
        Arguments args;
        args.positional.push_back(argv[2]);
        return doList(args);
    }
    CLI::App app("qevpack: resource archives, update packages and update-server folders",
                 "qevpack");
    app.set_version_flag("--version", std::string("qevpack ") + QEV_TOOL_VERSION,
                         "the version of this tool");
    app.require_subcommand(1);
    app.footer(std::string("Run 'qevpack COMMAND --help' for one command's options.\n") +
               kExitStatuses);
    // Sized for all commands at once, so no later growth moves what define() has bound.
    std::vector<Slots> slots(commands().size());
    for (size_t i = 0; i < commands().size(); ++i) define(app, commands()[i], slots[i]);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        // Help and version requests are exceptions derived from ParseError, so they have to be
        // caught before it; exit prints the text and returns 0.
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        // Rethrown as the tool's own error, so main prints it in the same form as the others and
        // the status is 2 rather than CLI11's own code.
        throw usageError(error.what());
    }
    for (size_t i = 0; i < commands().size(); ++i) {
        if (app.got_subcommand(commands()[i].name)) {
            return commands()[i].run(argumentsOf(commands()[i], slots[i]));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The archive code's progress lines are for the app's console, not for a tool's user.
    if (!std::getenv("QEV_LOG_LEVEL") && !std::getenv("QEV_LOG")) {
        // Done only when neither variable is set, so a level asked for through the environment is
        // not overridden.
        engine::setLogPriority(engine::LogPriority::Warn);
    }
    try {
        return run(argc, argv);
    } catch (const ToolError& error) {
        std::fprintf(stderr, "qevpack: %s\n", error.what());
        if (error.code == ExitCode::Usage) {
            std::string command;
            // The first word goes into the hint only if it is a known command: "qevpack build"
            // without its arguments points to 'qevpack build --help', an unknown word to 'qevpack
            // --help'.
            for (const Command& known : commands()) {
                if (argc > 1 && !std::strcmp(argv[1], known.name)) command = known.name;
            }
            std::fprintf(stderr, "run 'qevpack %s--help' for usage\n",
                         command.empty() ? "" : (command + " ").c_str());
        }
        return static_cast<int>(error.code);
    } catch (const std::exception& error) {
        // Other standard exceptions, such as those of std::filesystem, end with status 1.
        // ToolError is itself a std::exception, so its handler has to stand first.
        std::fprintf(stderr, "qevpack: %s\n", error.what());
        return static_cast<int>(ExitCode::BadInput);
    }
}
