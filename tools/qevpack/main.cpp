// qevpack: resource archives, update packages and update-server folders.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Archives.h"
#include "Packages.h"
#include "ToolError.h"
#include "engine/base/Log.h"
#include "qev/BuildSettings.h"
#include "storage/EntryName.h"
#include "storage/PacketDifference.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kUsage[] =
    "usage: qevpack COMMAND ARGS...\n"
    "  create OUT DIR                 archive of every file below DIR (names relative to DIR)\n"
    "  list ARCHIVE                   one line per entry: size, space, name\n"
    "  cat ARCHIVE NAME               the entry's bytes on stdout\n"
    "  extract ARCHIVE DIR            every entry as a file below DIR\n"
    "  add ARCHIVE NAME FILE          add FILE as entry NAME (replacing an entry of that name;\n"
    "                                 a missing ARCHIVE is created)\n"
    "  rm ARCHIVE NAME                remove an entry\n"
    "  rmdir ARCHIVE PREFIX           remove every entry whose name begins with PREFIX\n"
    "  build SRC OUT --version V      a release folder from release sources\n"
    "  diff OLD NEW --version V [--out FILE]\n"
    "                                 update package from release OLD to release NEW\n"
    "  index PACKAGE                  the package's difference list: type encrypt isDir name\n"
    "  release --out DIR [--min V] [--test] [--app-build V=URL]... RELEASE...\n"
    "                                 update-server files for a series of release folders\n";

struct Arguments {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;  // in order given
    std::vector<std::string> flags;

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

Arguments parse(int argc, char** argv, const std::vector<std::string>& valueOptions,
                const std::vector<std::string>& flagOptions) {
    Arguments args;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind("--", 0) != 0 || word == "--") {
            args.positional.push_back(word);
            continue;
        }
        bool known = false;
        for (const auto& name : valueOptions) {
            if (word == name) {
                if (i + 1 >= argc) throw usageError(word + " needs a value");
                args.options.emplace_back(word, argv[++i]);
                known = true;
            }
        }
        for (const auto& name : flagOptions) {
            if (word == name) {
                args.flags.push_back(word);
                known = true;
            }
        }
        if (!known) throw usageError("unknown option " + word);
    }
    return args;
}

void expectPositional(const Arguments& args, size_t count, const char* shape) {
    if (args.positional.size() != count) throw usageError(std::string("expected: qevpack ") + shape);
}

CZVersion requiredVersion(const Arguments& args) {
    const std::string* text = args.option("--version");
    if (!text) throw usageError("--version V is required");
    CZVersion version;
    if (!version.fromString(text->c_str())) {
        throw usageError("--version: '" + *text + "' is not a version (a.b.c.d)");
    }
    return version;
}

std::unique_ptr<FilePacker> loadOrNew(const std::string& path) {
    std::error_code error;
    if (!fs::exists(path, error)) {
        return std::make_unique<FilePacker>(qev::settings::kMainArchiveKey, std::string());
    }
    return loadArchive(path, qev::settings::kMainArchiveKey);
}

int run(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    const std::string command = argv[1];
    const std::string key = qev::settings::kMainArchiveKey;

    if (command == "create") {
        Arguments args = parse(argc, argv, {}, {});
        expectPositional(args, 2, "create OUT DIR");
        auto files = collectFiles(args.positional[1]);
        if (files.empty()) throw inputError(args.positional[1] + ": no files to archive");
        writeArchive(args.positional[0], key, files);
        return 0;
    }
    if (command == "list") {
        Arguments args = parse(argc, argv, {}, {});
        expectPositional(args, 1, "list ARCHIVE");
        auto archive = loadArchive(args.positional[0], key);
        for (int i = 0; i < archive->GetFileCount(); ++i) {
            const std::string name = archive->GetFileNameByIndex(i);
            unsigned int size = 0;
            archive->getfiledata(name, &size);
            std::printf("%u %s\n", size, name.c_str());
        }
        return 0;
    }
    if (command == "cat") {
        Arguments args = parse(argc, argv, {}, {});
        expectPositional(args, 2, "cat ARCHIVE NAME");
        auto archive = loadArchive(args.positional[0], key);
        if (!archive->IsFileExists(args.positional[1])) {
            throw inputError(args.positional[0] + ": no entry named '" + args.positional[1] + "'");
        }
        const std::string bytes = entryBytes(*archive, args.positional[1]);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return 0;
    }
    if (command == "extract") {
        Arguments args = parse(argc, argv, {}, {});
        expectPositional(args, 2, "extract ARCHIVE DIR");
        auto archive = loadArchive(args.positional[0], key);
        for (int i = 0; i < archive->GetFileCount(); ++i) {
            const std::string name = archive->GetFileNameByIndex(i);
            if (!isSafeEntryName(name)) {
                throw inputError(args.positional[0] + ": refusing entry name '" + name +
                                 "' (empty, absolute, '..' or backslash)");
            }
        }
        for (int i = 0; i < archive->GetFileCount(); ++i) {
            const std::string name = archive->GetFileNameByIndex(i);
            writeFile(args.positional[1] + "/" + name, entryBytes(*archive, name));
        }
        return 0;
    }
    if (command == "add") {
        Arguments args = parse(argc, argv, {}, {});
        expectPositional(args, 3, "add ARCHIVE NAME FILE");
        auto archive = loadOrNew(args.positional[0]);
        const std::string bytes = readFile(args.positional[2]);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto size = static_cast<unsigned int>(bytes.size());
        const std::string& name = args.positional[1];
        if (name.empty()) throw usageError("add: NAME must not be empty");
        if (!archive->RewriteFile(name, data, size)) archive->AddFile(name, data, size);
        saveArchive(*archive, args.positional[0]);
        return 0;
    }
    if (command == "rm") {
        Arguments args = parse(argc, argv, {}, {});
        expectPositional(args, 2, "rm ARCHIVE NAME");
        auto archive = loadArchive(args.positional[0], key);
        if (!archive->RemoveFile(args.positional[1])) {
            throw inputError(args.positional[0] + ": no entry named '" + args.positional[1] + "'");
        }
        saveArchive(*archive, args.positional[0]);
        return 0;
    }
    if (command == "rmdir") {
        Arguments args = parse(argc, argv, {}, {});
        expectPositional(args, 2, "rmdir ARCHIVE PREFIX");
        auto archive = loadArchive(args.positional[0], key);
        std::vector<std::string> removed;
        if (!archive->RemoveDir(args.positional[1], &removed)) {
            throw inputError(args.positional[0] + ": no entry begins with '" + args.positional[1] + "'");
        }
        saveArchive(*archive, args.positional[0]);
        for (const auto& name : removed) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (command == "build") {
        Arguments args = parse(argc, argv, {"--version"}, {});
        expectPositional(args, 2, "build SRC OUT --version V");
        buildRelease(args.positional[0], args.positional[1], requiredVersion(args));
        return 0;
    }
    if (command == "diff") {
        Arguments args = parse(argc, argv, {"--version", "--out"}, {});
        expectPositional(args, 2, "diff OLD NEW --version V [--out FILE]");
        const CZVersion version = requiredVersion(args);
        const std::string* out = args.option("--out");
        makePackage(args.positional[0], args.positional[1], out ? *out : packageFileName(version));
        return 0;
    }
    if (command == "index") {
        Arguments args = parse(argc, argv, {}, {});
        expectPositional(args, 1, "index PACKAGE");
        auto package = loadArchive(args.positional[0], qev::settings::kPackageKey);
        PacketDifference list;
        list.LoadFromPackage(*package);
        std::vector<std::string> names;
        list.getFileNames(names);
        for (const auto& name : names) {
            const auto* entry = list.getFileDiff(name);
            std::printf("%d %d %d %s\n", entry->type, entry->encrypt ? 1 : 0, entry->isDir ? 1 : 0,
                        name.c_str());
        }
        return 0;
    }
    if (command == "release") {
        Arguments args = parse(argc, argv, {"--out", "--min", "--app-build"}, {"--test"});
        ReleaseOptions options;
        const std::string* out = args.option("--out");
        if (!out) throw usageError("release: --out DIR is required");
        options.out = *out;
        if (const std::string* minimum = args.option("--min")) options.minimum = *minimum;
        options.test = args.flag("--test");
        for (const auto& [name, value] : args.options) {
            if (name != "--app-build") continue;
            const size_t equals = value.find('=');
            AppBuild build;
            if (equals == std::string::npos || !build.version.fromString(value.substr(0, equals).c_str())) {
                throw usageError("--app-build: expected V=URL, got '" + value + "'");
            }
            build.url = value.substr(equals + 1);
            options.appBuilds.push_back(build);
        }
        options.progress = ::isatty(STDERR_FILENO);
        makeServerRelease(args.positional, options);
        return 0;
    }
    throw usageError("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
    // The archive code's progress lines are for the app's console, not for a tool's user.
    if (!std::getenv("QEV_LOG_LEVEL")) engine::setLogPriority(engine::LogPriority::Warn);
    try {
        return run(argc, argv);
    } catch (const ToolError& error) {
        std::fprintf(stderr, "qevpack: %s\n", error.what());
        if (error.code == ExitCode::Usage) std::fputs("run 'qevpack --help' for usage\n", stderr);
        return static_cast<int>(error.code);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qevpack: %s\n", error.what());
        return static_cast<int>(ExitCode::BadInput);
    }
}
