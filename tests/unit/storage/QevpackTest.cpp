// qevpack end to end: the real binary on small trees made by the tests.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "storage/FilePacker.h"
#include "storage/Md5.h"
#include "storage/MemoryStream.h"
#include "storage/PacketDifference.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;
namespace fs = std::filesystem;

namespace {

// What one run of the tool left behind. status is the exit code, or -1 when the pipe could not be
// opened or the shell did not exit normally; out holds raw bytes, NULs included.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool through the shell and waits for it. args is pasted in unquoted, so a path
// containing a blank would be split. In the callers / binds tighter than +, so "build " + dir /
// "src1" forms the path first, and a literal such as "r1 " carries the blank before the next
// argument.
Result qevpack(const TempDir& dir, const std::string& args) {
    const std::string errFile = dir / "stderr.txt";
    // Only standard output goes through the pipe; errors go to a file that the next run in the
    // same directory overwrites. With one pipe to drain, the tool cannot block on a full error
    // pipe while this side waits for output.
    const std::string command = std::string(QEVPACK_PATH) + " " + args + " 2>" + errFile;
    Result result{-1, {}, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    // pclose gives a wait status, not an exit code. It has to come before the error file is read,
    // since it waits until the command has finished.
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = readFileBytes(errFile);
    return result;
}

std::string entry(FilePacker& archive, const std::string& name) {
    unsigned int size = 0;
    const unsigned char* data = archive.getfiledata(name, &size);
    return data ? std::string(reinterpret_cast<const char*>(data), size) : "<absent>";
}

Json::Value readJson(const std::string& path) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(readFileBytes(path));
    // EXPECT and not ASSERT: the ASSERT macros return without a value, so they do not compile in a
    // function that returns one. After a failed parse the test goes on with whatever value holds.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << path << ": " << errors;
    return value;
}

// Release sources of two versions that exercise every kind of record:
//   archive: luaScript/main.lua changed, luaScript/new.lua added, config/old.json deleted
//   plain:   img/ui/a.png changed, font/ (and font/x.ttf) deleted, img/new/deep/n.png added
class Releases : public ::testing::Test {
protected:
    void SetUp() override {
        writeFileBytes(dir / "src1/luaScript/main.lua", "print(1)");
        const std::string platform = "{\"id\":\"t\",\"params\":{\"platform_t\":{}}}";
        writeFileBytes(dir / "src1/config/platform.json", platform);
        writeFileBytes(dir / "src1/config/old.json", "{\"id\":\"t\"}");
        writeFileBytes(dir / "src2/config/platform.json", platform);
        // The explicit length keeps the bytes after the NUL; a plain literal would stop at PNG,
        // and both versions of the picture would be equal.
        writeFileBytes(dir / "src1/img/ui/a.png", std::string("PNG\0one", 7));
        writeFileBytes(dir / "src1/font/x.ttf", "font");
        writeFileBytes(dir / "src2/luaScript/main.lua", "print(2)");
        writeFileBytes(dir / "src2/luaScript/new.lua", "new");
        writeFileBytes(dir / "src2/img/ui/a.png", std::string("PNG\0two!", 8));
        writeFileBytes(dir / "src2/img/new/deep/n.png", "n");
        ASSERT_EQ(
            qevpack(dir, "build " + dir / "src1" + " " + dir / "r1" + " --version 1.0.0.0").status,
            0);
        ASSERT_EQ(
            qevpack(dir, "build " + dir / "src2" + " " + dir / "r2" + " --version 1.0.0.1").status,
            0);
    }
    TempDir dir;
};

TEST_F(Releases, buildMakesArchivePlainFilesAndVersion) {
    EXPECT_EQ(readFileBytes(dir / "r1/version.txt"), "1.0.0.0");
    EXPECT_EQ(readFileBytes(dir / "r1/img/ui/a.png"), std::string("PNG\0one", 7));
    EXPECT_FALSE(fs::exists(dir / "r1/luaScript"));
    // The listed sizes are those of the unpacked contents: 10 for {"id":"t"}, 37 for the platform
    // JSON and 8 for print(1).
    const Result list = qevpack(dir, "list " + dir / "r1/rvqapzd.bat");
    EXPECT_EQ(list.out, "10 config/old.json\n37 config/platform.json\n8 luaScript/main.lua\n");
}

TEST_F(Releases, diffThenIndexListsEveryKindOfRecord) {
    ASSERT_EQ(qevpack(dir, "diff " + dir / "r1" + " " + dir / "r2" + " --version 1.0.0.1 --out " +
                               dir / "p.dat")
                  .status,
              0);
    const Result index = qevpack(dir, "index --numeric " + dir / "p.dat");
    EXPECT_EQ(index.status, 0) << index.err;
    // Columns are type (1 added, 2 deleted, 3 modified), a flag that is 1 for files from the
    // archive, a folder flag and the name. The deleted font/ gives one record and none for x.ttf,
    // while added folders are listed down to the file. config/platform.json is equal in both
    // releases and img/ exists in both, so neither appears.
    EXPECT_EQ(index.out,
              "2 1 0 config/old.json\n"
              "2 0 1 font\n"
              "1 0 1 img/new\n"
              "1 0 1 img/new/deep\n"
              "1 0 0 img/new/deep/n.png\n"
              "3 0 0 img/ui/a.png\n"
              "3 1 0 luaScript/main.lua\n"
              "1 1 0 luaScript/new.lua\n");

    FilePacker package("key", "");
    ASSERT_TRUE(package.Load(dir / "p.dat"));
    EXPECT_EQ(entry(package, "luaScript/main.lua"), "print(2)");
    EXPECT_EQ(entry(package, "img/new/deep/n.png"), "n");
    EXPECT_EQ(entry(package, "config/old.json"), "<absent>");  // deletions carry no bytes

    const std::string list = entry(package, PacketDifference::kIndexEntryName);
    DataBlock block(list.size());
    block.copy(list.data(), list.size());
    CMemoryStream stream(&block, CMemoryStream::LittleEndian);
    PacketDifference diff;
    diff.LoadFromStream(stream);
    const auto* png = diff.getFileDiff("img/ui/a.png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->size, 8u);  // the new file first
    EXPECT_EQ(png->md5, md5Hex("PNG\0two!", 8));
    EXPECT_EQ(png->size2, 7u);  // then the old one
    EXPECT_EQ(png->md5_2, md5Hex("PNG\0one", 7));
}

TEST_F(Releases, identicalReleasesGiveAnEmptyList) {
    ASSERT_EQ(qevpack(dir, "diff " + dir / "r1" + " " + dir / "r1" + " --version 1.0.0.1 --out " +
                               dir / "same.dat")
                  .status,
              0);
    EXPECT_EQ(qevpack(dir, "index --numeric " + dir / "same.dat").out, "");
}

TEST_F(Releases, releaseWritesPackagesAndManifestsInVersionOrder) {
    // This version keeps just main.lua and the platform file. Against r2, img/ is gone as one
    // record, main.lua changed and new.lua gone; against r1 the list would also hold
    // config/old.json and font and lack new.lua, which is how the last check tells the two apart.
    writeFileBytes(dir / "src3/luaScript/main.lua", "print(3)");
    writeFileBytes(dir / "src3/config/platform.json",
                   readFileBytes(dir / "src2/config/platform.json"));
    ASSERT_EQ(
        qevpack(dir, "build " + dir / "src3" + " " + dir / "r3" + " --version 1.0.0.2").status, 0);
    // The releases are passed in the order 3, 1, 2, so the assertions below hold only if the tool
    // sorts them by version.
    const Result r = qevpack(dir, "release --out " + dir / "srv" +
                                      " --app-build 2.0.0.0=http://example.invalid/app " +
                                      dir / "r3" + " " + dir / "r1" + " " + dir / "r2");
    ASSERT_EQ(r.status, 0) << r.err;
    const Json::Value ver = readJson(dir / "srv/ver.txt");
    EXPECT_EQ(ver["ver"].asString(), "1.0.0.2");
    EXPECT_EQ(ver["min"].asString(), "1.0.0.0");
    const Json::Value h = readJson(dir / "srv/verdetail.txt")["h"];
    ASSERT_EQ(h.size(), 3u);
    const char* versions[] = {"1.0.0.1", "1.0.0.2"};
    for (int i = 0; i < 2; ++i) {
        const std::string file = dir / ("srv/1_0_0_" + std::to_string(i + 1) + ".dat");
        const std::string bytes = readFileBytes(file);
        EXPECT_EQ(h[i]["v"].asString(), versions[i]);
        EXPECT_EQ(h[i]["m"].asString(), md5Hex(bytes.data(), bytes.size()));
        EXPECT_EQ(h[i]["s"].asUInt(), bytes.size());
        EXPECT_FALSE(h[i]["a"].asBool());
    }
    EXPECT_TRUE(h[2]["a"].asBool());
    EXPECT_EQ(h[2]["u"].asString(), "http://example.invalid/app");
    // 1.0.0.2 is made against 1.0.0.1, not against the oldest.
    EXPECT_EQ(qevpack(dir, "index --numeric " + dir / "srv/1_0_0_2.dat").out,
              "2 0 1 img\n3 1 0 luaScript/main.lua\n2 1 0 luaScript/new.lua\n");
}

TEST_F(Releases, testModeAndMinimum) {
    ASSERT_EQ(qevpack(dir, "release --test --min 1.0.0.1 --out " + dir / "srv " + dir / "r1 " +
                               dir / "r2")
                  .status,
              0);
    EXPECT_TRUE(fs::exists(dir / "srv/ver_test.txt"));
    EXPECT_TRUE(fs::exists(dir / "srv/verdetail_test.txt"));
    EXPECT_FALSE(fs::exists(dir / "srv/ver.txt"));
    EXPECT_EQ(readJson(dir / "srv/ver_test.txt")["min"].asString(), "1.0.0.1");
}

TEST(Qevpack, archiveRoundTripThroughCreateListCatExtract) {
    TempDir dir;
    // The contents start with a NUL, so cat and extract have to pass them on by length. The first
    // letters of B.txt, a.txt and b/z.bin are 0x42, 0x61 and 0x62; an order that ignores case
    // would put a.txt first.
    writeFileBytes(dir / "in/b/z.bin", std::string("\0\1\2", 3));
    writeFileBytes(dir / "in/B.txt", "upper");
    writeFileBytes(dir / "in/a.txt", "lower");
    ASSERT_EQ(qevpack(dir, "create " + dir / "x.bat " + dir / "in").status, 0);
    EXPECT_EQ(qevpack(dir, "list " + dir / "x.bat").out,
              "5 B.txt\n5 a.txt\n3 b/z.bin\n");  // byte order
    EXPECT_EQ(qevpack(dir, "cat " + dir / "x.bat b/z.bin").out, std::string("\0\1\2", 3));
    ASSERT_EQ(qevpack(dir, "extract " + dir / "x.bat " + dir / "out").status, 0);
    EXPECT_EQ(readFileBytes(dir / "out/b/z.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(readFileBytes(dir / "out/a.txt"), "lower");
}

TEST(Qevpack, editsWithAddRmAndRmdir) {
    TempDir dir;
    writeFileBytes(dir / "f1", "one");
    writeFileBytes(dir / "f2", "two!");
    const std::string bat = dir / "e.bat";
    ASSERT_EQ(qevpack(dir, "add " + bat + " img/ui/a.png " + dir / "f1").status, 0);  // new archive
    ASSERT_EQ(qevpack(dir, "add " + bat + " img/ui2/b.png " + dir / "f1").status, 0);
    ASSERT_EQ(qevpack(dir, "add " + bat + " main.lua " + dir / "f1").status, 0);
    ASSERT_EQ(qevpack(dir, "add " + bat + " img/ui/a.png " + dir / "f2").status,
              0);  // replaces in place
    EXPECT_EQ(qevpack(dir, "list " + bat).out, "4 img/ui/a.png\n3 img/ui2/b.png\n3 main.lua\n");
    // The folder name works as a plain prefix: img/ui also matches img/ui2/b.png, so both entries
    // go and are printed. main.lua is then the last entry, and rm refuses it with status 1 and
    // leaves the archive as it was.
    const Result rmdir = qevpack(dir, "rmdir " + bat + " img/ui");
    EXPECT_EQ(rmdir.out, "img/ui/a.png\nimg/ui2/b.png\n");
    EXPECT_EQ(qevpack(dir, "rm " + bat + " main.lua").status, 1);  // would leave no entry
    EXPECT_EQ(qevpack(dir, "list " + bat).out, "3 main.lua\n");
}

TEST(Qevpack, errorsNameTheFileAndUseTheirExitStatus) {
    TempDir dir;
    writeFileBytes(dir / "odd.bat", std::string(17, 'x'));
    writeFileBytes(dir / "in/a", "a");
    ASSERT_EQ(qevpack(dir, "create " + dir / "ok.bat " + dir / "in").status, 0);
    // Status 2 is for a command line that cannot be understood, 1 for a well-formed command that
    // fails on its files. Each message is searched for as a part of stderr, so the text around it
    // is free to change.
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"", 2, "run 'qevpack --help' for usage"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
        {"list", 2, "ARCHIVE is required"},
        {"build a b", 2, "--version is required"},
        {"diff a b --version x.y", 2, "is not a version"},
        {"list " + dir / "absent.bat", 1, dir / "absent.bat" + ": no such archive"},
        {"list " + dir / "odd.bat", 1, "size 17 is not a multiple of 16"},
        {"cat " + dir / "ok.bat nope", 1, "no entry named 'nope'"},
        {"create " + dir / "e.bat " + dir / "nodir", 1, "not a directory"},
        {"release --out " + dir / "srv " + dir / "in", 1, "version.txt"},
    };
    for (const Case& c : cases) {
        const Result r = qevpack(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
}

// Guards against create reading every file of a tree before refusing it for
// its size: it counts and sizes from the listing first. The tree holds a file
// no read can take (even as root), which a create that reads first stops at.
TEST(Qevpack, createRefusesATreeTooLargeForAnArchiveBeforeReadingAFile) {
    TempDir dir;
    fs::create_directories(dir / "many");
    // The loop includes 10000, which makes 10001 files; the link added below is counted as well,
    // hence 10002 in the message.
    for (int i = 0; i <= 10000; ++i) writeFileBytes(dir / ("many/f" + std::to_string(i)), "");
    fs::create_directories(dir / "big");
    writeFileBytes(dir / "big/a", "a");
    // 33 * 1024 * 1024 = 34603008 bytes, by itself over the limit of 33554432 (32 MiB). The
    // message says 34603071, the 63 extra bytes being the entry table. Resizing reaches that
    // length without writing the contents out.
    fs::resize_file(dir / "big/a", 33 * 1024 * 1024);
    for (const char* tree : {"many", "big"}) {
        fs::create_symlink("/proc/self/mem", fs::path(dir / tree) / "unreadable");
    }
    struct Case {
        std::string tree;
        std::string message;
    };
    const Case cases[] = {
        {"many", dir / "many: 10002 files; an archive holds at most 10000"},
        {"big",
         dir / "big: 34603071 bytes with the entry table; an archive holds at most 33554432"},
    };
    for (const Case& c : cases) {
        const Result r = qevpack(dir, "create " + dir / "out.bat " + dir / c.tree);
        EXPECT_EQ(r.status, 1) << c.tree << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.tree << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.bat")) << c.tree;
    }
}

// Guards against every write failure being told as "over 32 MiB, or the folder
// is not writable": the system's reason is what the user can act on.
TEST(Qevpack, aFailedWriteSaysTheSystemsReason) {
    TempDir dir;
    writeFileBytes(dir / "in/a", std::string(64 * 1024, 'a'));
    // Files above 4 KiB fail to grow, as on a full disk; the signal is ignored
    // so that the write itself reports it.
    const Result r = qevpack(dir, "create " + dir / "out.bat " + dir / "in" + "");
    // The same tree packs without a limit, so the failure below comes from the limit and not from
    // the input.
    ASSERT_EQ(r.status, 0) << r.err;
    // Bash counts ulimit -f in 1024-byte units, so 4 means 4 KiB against an input of 64 KiB. An
    // ignored signal stays ignored across exec, so the write fails with EFBIG instead of the
    // process being killed, and exec makes the exit status that of the tool.
    const std::string limited = "bash -c \"trap '' XFSZ; ulimit -f 4; exec " +
                                std::string(QEVPACK_PATH) + " create " + dir / "big.bat " +
                                dir / "in" + "\" 2>" + dir / "err.txt";
    const int status = std::system(limited.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string err = readFileBytes(dir / "err.txt");
    EXPECT_NE(err.find(dir / "big.bat: cannot write the archive: " + std::strerror(EFBIG)),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "big.bat"));
}

// A qevpack add killed at each step of its save leaves the old archive or the
// new one, never a mix; its temporary goes with the next save beside it.
TEST(Qevpack, aKilledAddLeavesTheOldOrTheNewArchiveAndNoTemporaryAfterTheNextSave) {
    // A kill point and which archive must be readable after it. Until the rename e.bat is the old
    // file; from then on it is the new one, even though the process never got to report success.
    struct Case {
        const char* point;
        bool newArchive;
    };
    const Case cases[] = {
        {"write:e.bat.saving", false},
        {"rename:e.bat", false},
        {"renamed:e.bat", true},
    };
    // Sanitizer runtimes insist on coming first; this library must come before them.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asan =
        std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
    for (const Case& c : cases) {
        TempDir dir;
        writeFileBytes(dir / "old", std::string(300000, 'o'));
        writeFileBytes(dir / "new", std::string(300000, 'n'));
        const std::string bat = dir / "e.bat";
        ASSERT_EQ(qevpack(dir, "add " + bat + " a.lua " + dir / "old").status, 0);
        // The assignments in front of the command apply to it alone, so the runs through qevpack()
        // before and after are not killed.
        const std::string killed = asan + " LD_PRELOAD=" + QEV_KILLPOINT +
                                   " QEV_KILL_AT=" + c.point + " " + QEVPACK_PATH + " add " + bat +
                                   " a.lua " + dir / "new" + " 2>/dev/null";
        const int status = std::system(killed.c_str());
        // The shell may replace itself with the tool, and then the signal itself is seen, or it
        // waits and reports 128 + 9 = 137. This also shows that the kill point was reached; a run
        // that ended normally would prove nothing.
        ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL))
            << c.point << ": " << status;
        int temporaries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            temporaries += entry.path().filename().string().find(".saving-") != std::string::npos;
        }
        // Before the rename the new bytes sit in the .saving- file; the rename turns that file
        // into e.bat, so none remains after it.
        EXPECT_EQ(temporaries, c.newArchive ? 0 : 1) << c.point << ": the kill left its temporary";
        const Result cat = qevpack(dir, "cat " + bat + " a.lua");
        ASSERT_EQ(cat.status, 0) << c.point << "\n" << cat.err;
        EXPECT_EQ(cat.out, readFileBytes(dir / (c.newArchive ? "new" : "old"))) << c.point;

        ASSERT_EQ(qevpack(dir, "add " + bat + " b.lua " + dir / "old").status, 0) << c.point;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos)
                << c.point << ": " << entry.path();
        }
    }
}

// Guards against a diff that compares only sizes, or only a file's first
// piece: files of the same size changed at their very end are modified, one
// unchanged over several pieces is not, and the package's bytes and digests
// are the new files'.
TEST(Qevpack, diffFindsChangesAnywhereInLargeFiles) {
    TempDir dir;
    const std::string platform = "{\"id\":\"t\",\"params\":{\"platform_t\":{}}}";
    std::string large(700 * 1024, '\0');
    // The i / 977 term shifts the pattern, which would otherwise repeat every 256 bytes and could
    // make different pieces look equal.
    for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 131 + i / 977);
    std::string lastByte = large;
    // Flipping one bit changes the byte whatever its value, and the size stays 716800.
    lastByte.back() = char(lastByte.back() ^ 1);
    struct File {
        const char* name;
        std::string older;
        std::string newer;
    };
    // The x in img/middle.bin lands at offset 300000, where large holds (300000 * 131 + 307) mod
    // 256 = 211, so it is a real change at the same size. The pairs with equal contents must give
    // no record.
    const File files[] = {
        {"config/platform.json", platform, platform},
        {"luaScript/main.lua", large, lastByte},
        {"luaScript/same.lua", large, large},
        {"img/end.bin", large, lastByte},
        {"img/same.bin", large, large},
        {"img/longer.bin", large, large + "!"},
        {"img/middle.bin", large, large.substr(0, 300000) + "x" + large.substr(300001)},
    };
    for (const File& file : files) {
        writeFileBytes(dir / ("s1/" + std::string(file.name)), file.older);
        writeFileBytes(dir / ("s2/" + std::string(file.name)), file.newer);
    }
    for (const char* v : {"1", "2"}) {
        const Result built =
            qevpack(dir, "build " + dir / ("s" + std::string(v)) + " " +
                             dir / ("r" + std::string(v)) + " --version 1.0.0." + v);
        ASSERT_EQ(built.status, 0) << built.err;
    }
    const Result diff = qevpack(
        dir, "diff " + dir / "r1 " + dir / "r2" + " --version 1.0.0.2 --out " + dir / "p.dat");
    ASSERT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(qevpack(dir, "index --numeric " + dir / "p.dat").out,
              "3 0 0 img/end.bin\n3 0 0 img/longer.bin\n3 0 0 img/middle.bin\n"
              "3 1 0 luaScript/main.lua\n");

    FilePacker package("key", "");
    ASSERT_TRUE(package.Load(dir / "p.dat"));
    PacketDifference list;
    list.LoadFromPackage(package);
    for (const File& file : files) {
        const auto* record = list.getFileDiff(file.name);
        if (file.older == file.newer) {
            EXPECT_EQ(record, nullptr) << file.name;
            continue;
        }
        ASSERT_NE(record, nullptr) << file.name;
        // The package carries the whole new file, not a patch, for archive and plain files alike.
        // size and md5 describe the new file, size2 and md5_2 the old one; for img/longer.bin the
        // sizes are 716801 and 716800.
        EXPECT_EQ(entry(package, file.name), file.newer) << file.name;
        EXPECT_EQ(record->size, file.newer.size()) << file.name;
        EXPECT_EQ(record->md5, md5Hex(file.newer.data(), file.newer.size())) << file.name;
        EXPECT_EQ(record->size2, file.older.size()) << file.name;
        EXPECT_EQ(record->md5_2, md5Hex(file.older.data(), file.older.size())) << file.name;
    }
}

// Guards against build reading a whole source before finding that its archive
// cannot hold that many entries: the check counts them from the listing.
TEST(Qevpack, buildRefusesMoreArchivedFilesThanAnArchiveHoldsBeforeReadingOne) {
    TempDir dir;
    writeFileBytes(dir / "src/config/platform.json",
                   "{\"id\":\"t\",\"params\":{\"platform_t\":{}}}");
    writeFileBytes(dir / "src/luaScript/main.lua", "print(1)");
    // 10000 files plus main.lua, platform.json and the link make the 10003 of the message.
    // luaScript/ and config/ are counted together because they go into one archive.
    for (int i = 0; i < 10000; ++i) {
        writeFileBytes(dir / ("src/luaScript/m/" + std::to_string(i) + ".lua"), "");
    }
    fs::create_symlink("/proc/self/mem", fs::path(dir / "src/luaScript/unreadable"));
    const Result r = qevpack(dir, "build " + dir / "src " + dir / "out --version 1.0.0.0");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("luaScript/ and config/: 10003 files in rvqapzd.bat; an archive holds "
                         "at most 10000"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "out/rvqapzd.bat"));
}

// A create killed while it writes, or just before its rename, leaves the old
// archive; just after, the new one. Its temporary goes with the next save.
TEST(Qevpack, aKilledCreateLeavesTheOldOrTheNewArchive) {
    struct Case {
        const char* point;
        bool newArchive;
    };
    const Case cases[] = {
        {"write:c.bat.saving", false},
        {"write:c.bat.saving:3", false},
        {"rename:c.bat", false},
        {"renamed:c.bat", true},
    };
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asan =
        std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
    for (const Case& c : cases) {
        TempDir dir;
        writeFileBytes(dir / "old/a.lua", "old");
        // The new tree has three files of 900000 bytes and the old one a single 3-byte file, so
        // the list output alone shows which archive survived, and a mix would match neither.
        for (int i = 0; i < 3; ++i) {
            writeFileBytes(dir / ("new/f" + std::to_string(i)), std::string(900000, char('n' + i)));
        }
        const std::string bat = dir / "c.bat";
        ASSERT_EQ(qevpack(dir, "create " + bat + " " + dir / "old").status, 0);
        const std::string killed = asan + " LD_PRELOAD=" + QEV_KILLPOINT +
                                   " QEV_KILL_AT=" + c.point + " " + QEVPACK_PATH + " create " +
                                   bat + " " + dir / "new" + " >/dev/null 2>&1";
        const int status = std::system(killed.c_str());
        ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL))
            << c.point << ": " << status;
        const Result list = qevpack(dir, "list " + bat);
        ASSERT_EQ(list.status, 0) << c.point << "\n" << list.err;
        EXPECT_EQ(list.out, c.newArchive ? "900000 f0\n900000 f1\n900000 f2\n" : "3 a.lua\n")
            << c.point;
        // create replaces the whole archive, so this works over either survivor; being a finished
        // save, it must also clear away the temporary of the killed run.
        ASSERT_EQ(qevpack(dir, "create " + bat + " " + dir / "old").status, 0) << c.point;
        for (const auto& file : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(file.path().filename().string().find(".saving-"), std::string::npos)
                << c.point << ": " << file.path();
        }
    }
}

// Guards against an archive writing outside the folder it is extracted into.
TEST(Qevpack, extractRefusesHostileNames) {
    TempDir dir;
    // A path that climbs out of the target, an absolute one and one with a backslash. The archives
    // are built with FilePacker directly, since create takes its names from files under a folder.
    for (const std::string name : {"../escape.txt", "/tmp/qev-absolute.txt", "a\\b"}) {
        FilePacker archive("key", "");
        archive.AddFile("fine.txt", reinterpret_cast<const unsigned char*>("ok"), 2);
        archive.AddFile(name, reinterpret_cast<const unsigned char*>("evil"), 4);
        ASSERT_TRUE(archive.Save(dir / "h.bat"));
        const Result r = qevpack(dir, "extract " + dir / "h.bat " + dir / "out");
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("refusing entry name"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "escape.txt"));
        // fine.txt is acceptable by itself, so its absence requires the names to be checked before
        // the first file is written.
        EXPECT_FALSE(fs::exists(dir / "out/fine.txt"))
            << "nothing is written when a name is refused";
    }
    EXPECT_FALSE(fs::exists("/tmp/qev-absolute.txt"));
}

}  // namespace
