/*
 * Checks the archive format and the classes that read, edit and write it. Small helpers build the
 * expected file bytes independently of FilePacker, so the tests can compare saved files exactly
 * and feed it damaged ones. Entries go in through AddFile or Load, are changed in memory and reach
 * the disk through Save, or are streamed by ArchiveWriter, which needs begin, one put for each
 * listed entry in order, then patches and commit. Other tests cover what a failed or killed save
 * leaves behind, the log file and the undoing of edits. The tests rely on POSIX calls and on
 * /proc.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

// Points into the given string without copying it. Many calls pass a temporary that dies at the
// end of the statement, so they depend on the archive keeping its own copy of the bytes.
const unsigned char* bytesOf(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Turns plain archive bytes into what is stored on disk. The padding comes first, so the added
// zeros are changed by the exclusive or as well. Applied to a stored file, whose size is already a
// multiple of 16, it adds nothing and gives back the plain bytes with their padding.
std::string scramble(std::string bytes) {
    // Rounds up to a multiple of 16: 54 bytes become 64, 64 stay 64 and 0 stays 0.
    bytes.resize((bytes.size() + 15) / 16 * 16, '\0');
    for (char& c : bytes) c = static_cast<char>(c ^ qev::settings::kArchiveScrambleByte);
    return bytes;
}

// Lowest byte first, whatever the machine's own order: 26 gives the bytes 26, 0, 0, 0. The braces
// make a string of exactly four characters, zeros included.
std::string le32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string le16(uint16_t v) {
    return std::string{char(v), char(v >> 8)};
}

// Header, then (name, size) rows, then the data section, unscrambled.
std::string plainArchive(const std::vector<std::pair<std::string, std::string>>& entries,
                         int32_t count, const std::string& magic = "Resource Pack Vorlane 2013",
                         int32_t version = 1, int32_t reserved = 0) {
    // The count is the caller's and is not taken from entries, and the other header fields can be
    // set too, so that the tests can build files that contradict themselves. The magic text has
    // its length before it, as the entry names do.
    std::string out =
        le16(uint16_t(magic.size())) + magic + le32(version) + le32(reserved) + le32(count);
    // The complete table comes before any data, so a reader finds an entry's bytes by adding up
    // the sizes of the entries before it.
    for (const auto& [name, data] : entries)
        out += le16(uint16_t(name.size())) + name + le32(uint32_t(data.size()));
    for (const auto& entry : entries) out += entry.second;
    return out;
}

class FilePackerTest : public ::testing::Test {
protected:
    // The slash at the end belongs to what the constructor expects; the log then appears in logs/
    // below it. Tests that do not look at the log pass an empty text instead.
    std::string logDir() const { return dir.path() + "/"; }
    // Reads the file anew at each call, so it shows what has been written up to that moment, even
    // while the archive object is alive.
    std::string log() const { return readFileBytes(dir / "logs/filepacker.log"); }
    TempDir dir;
};

TEST_F(FilePackerTest, savesOneEntryByteForByte) {
    FilePacker archive("key", logDir());
    archive.AddFile("a.lua", bytesOf("abc"), 3);
    ASSERT_TRUE(archive.Save(dir / "one.bat"));
    // The sizes add up to 2 + 26 + 4 + 4 + 4 for the header, 2 + 5 + 4 for the row and 3 for the
    // data, which is 54. On disk the file has 64 bytes.
    const std::string expected = le16(26) + "Resource Pack Vorlane 2013" + le32(1) + le32(0) +
                                 le32(1) + le16(5) + "a.lua" + le32(3) + "abc";
    ASSERT_EQ(expected.size(), 54u);
    EXPECT_EQ(readFileBytes(dir / "one.bat"), scramble(expected));
    EXPECT_EQ(archive.getPath(), dir / "one.bat");
}

// The key text is accepted but has no effect on the file, so archives saved with different keys
// can be exchanged.
TEST_F(FilePackerTest, keyTextDoesNotChangeTheBytes) {
    FilePacker a("first key", ""), b("a quite different key text", "");
    a.AddFile("x", bytesOf("1"), 1);
    b.AddFile("x", bytesOf("1"), 1);
    ASSERT_TRUE(a.Save(dir / "a.bat"));
    ASSERT_TRUE(b.Save(dir / "b.bat"));
    EXPECT_EQ(readFileBytes(dir / "a.bat"), readFileBytes(dir / "b.bat"));
}

TEST_F(FilePackerTest, roundTripKeepsTableOrderAndExactBytes) {
    FilePacker out("key", logDir());
    // The explicit length keeps the zeros inside and at the end, which a C string would lose. An
    // implementation that stops at the first zero would return a single byte.
    const std::string zeros("z\0z\0", 4);
    out.AddFile("zeta.lua", bytesOf(zeros), 4);
    out.AddFile("alpha/b.json", bytesOf("{}"), 2);
    // Null data is allowed when the size is 0.
    out.AddFile("empty", nullptr, 0);
    ASSERT_TRUE(out.Save(dir / "r.bat"));

    FilePacker in("key", logDir());
    ASSERT_TRUE(in.Load(dir / "r.bat"));
    ASSERT_EQ(in.GetFileCount(), 3);
    EXPECT_EQ(in.GetFileNameByIndex(0), "zeta.lua");  // table order, not name order
    EXPECT_EQ(in.GetFileNameByIndex(1), "alpha/b.json");
    EXPECT_EQ(in.GetFileNameByIndex(2), "empty");
    EXPECT_EQ(in.GetFileNameByIndex(3), "");
    EXPECT_EQ(in.GetFileNameByIndex(-1), "");
    // Starts at a value that no entry here has, so a size that was not written would be noticed.
    unsigned int size = 99;
    const unsigned char* data = in.getfiledata("zeta.lua", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), zeros);
    // An entry without bytes still gives a pointer that is not null. Null is how a missing entry
    // is told apart, so callers must test the pointer and not the size.
    ASSERT_NE(in.getfiledata("empty", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(log().find("load file packet " + (dir / "r.bat") + " began ---------------"),
              std::string::npos);
    EXPECT_NE(log().find("load file packet ended"), std::string::npos);
}

TEST_F(FilePackerTest, lookupsAreExact) {
    FilePacker archive("key", "");
    archive.AddFile("img/a.png", bytesOf("a"), 1);
    EXPECT_TRUE(archive.IsFileExists("img/a.png"));
    // None of these is brought to a common form first: a leading "./", a doubled slash, other
    // letter case and a trailing slash all miss, and a directory is not an entry.
    for (const char* other : {"./img/a.png", "img//a.png", "IMG/a.png", "img/a.png/", "img"}) {
        EXPECT_FALSE(archive.IsFileExists(other)) << other;
    }
    unsigned int size = 1234;
    EXPECT_EQ(archive.getfiledata("missing", &size), nullptr);
    // A failed lookup leaves the size alone, so the caller must not read it without checking the
    // pointer.
    EXPECT_EQ(size, 1234u);
}

TEST_F(FilePackerTest, editsKeepOrAppendTablePositions) {
    FilePacker archive("key", "");
    archive.AddFile("a", bytesOf("1"), 1);
    archive.AddFile("b", bytesOf("2"), 1);
    // A rewrite keeps the entry's place even when the size changes, an add goes to the end, and a
    // removal closes the gap. So a, b, c becomes a, c, and c moves from index 2 to 1.
    EXPECT_TRUE(archive.RewriteFile("a", bytesOf("longer"), 6));
    EXPECT_FALSE(archive.RewriteFile("nope", bytesOf("x"), 1));
    EXPECT_TRUE(archive.AddFile("c", bytesOf("3"), 1));
    EXPECT_FALSE(archive.AddFile("a", bytesOf("dup"), 3));  // names stay unique
    EXPECT_EQ(archive.GetFileNameByIndex(0), "a");
    EXPECT_EQ(archive.GetFileNameByIndex(2), "c");
    unsigned int size = 0;
    archive.getfiledata("a", &size);
    EXPECT_EQ(size, 6u);
    EXPECT_TRUE(archive.RemoveFile("b"));
    EXPECT_FALSE(archive.RemoveFile("b"));
    EXPECT_EQ(archive.GetFileCount(), 2);
    EXPECT_EQ(archive.GetFileNameByIndex(1), "c");
}

TEST_F(FilePackerTest, removeDirMatchesPlainPrefixesInTableOrder) {
    FilePacker archive("key", "");
    for (const char* name :
         {"config/b/c.json", "configx.json", "img/ui2/a.png", "config/a.json", "img/ui/b.png"}) {
        archive.AddFile(name, bytesOf("x"), 1);
    }
    std::vector<std::string> removed;
    // The slash in the prefix is what spares configx.json. The removed names are reported in table
    // order, so config/b/c.json comes before config/a.json.
    EXPECT_TRUE(archive.RemoveDir("config/", &removed));
    EXPECT_EQ(removed, (std::vector<std::string>{"config/b/c.json", "config/a.json"}));
    EXPECT_TRUE(archive.IsFileExists("configx.json"));
    // Without the slash the prefix also takes img/ui2/a.png, which leaves only configx.json. The
    // list of removed names is optional.
    EXPECT_TRUE(archive.RemoveDir("img/ui"));  // plain text: also img/ui2/
    EXPECT_EQ(archive.GetFileCount(), 1);
    // Matching nothing is reported as false.
    EXPECT_FALSE(archive.RemoveDir("nothing/"));
}

TEST_F(FilePackerTest, addFileFromDiskIsNamedByThePathAsGiven) {
    writeFileBytes(dir / "disk.txt", "on disk");
    FilePacker archive("key", "");
    EXPECT_TRUE(archive.AddFile(dir / "disk.txt"));
    // The entry is called by the whole path and not by "disk.txt", so a caller who wants a short
    // name has to pass one with the bytes.
    EXPECT_TRUE(archive.IsFileExists(dir / "disk.txt"));
    EXPECT_FALSE(archive.AddFile(dir / "absent.txt"));
}

// A damaged file together with the log line that its refusal must produce; what names the case in
// messages and, after cleaning, in the test list.
struct Refusal {
    const char* what;
    std::string file;  // as stored on disk
    const char* logLine;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.what;
}

// The parameter comes from WithParamInterface because FilePackerTest is already a googletest
// fixture; TestWithParam would bring in that base class a second time.
class LoadRefusals : public FilePackerTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LoadRefusals, leaveTheArchiveEmpty) {
    const Refusal& r = GetParam();
    FilePacker good("key", "");
    good.AddFile("keep.lua", bytesOf("x"), 1);
    ASSERT_TRUE(good.Save(dir / "good.bat"));
    writeFileBytes(dir / "bad.bat", r.file);

    FilePacker archive("key", logDir());
    // A good archive is loaded first, so that the checks below show a refused load emptying the
    // object: entries, names and path all go, and the earlier content is not kept.
    ASSERT_TRUE(archive.Load(dir / "good.bat"));
    EXPECT_FALSE(archive.Load(dir / "bad.bat")) << r.what;
    EXPECT_EQ(archive.GetFileCount(), 0) << r.what;
    EXPECT_FALSE(archive.IsFileExists("keep.lua")) << r.what;
    EXPECT_EQ(archive.getPath(), "") << r.what;
    EXPECT_NE(log().find(r.logLine), std::string::npos) << r.what << "\n" << log();
    std::vector<FilePacker::TableEntry> table;
    // The reader that fetches only the table must refuse the same files, including those whose
    // table is sound but whose data is too short.
    EXPECT_FALSE(FilePacker::ReadTable(dir / "bad.bat", table)) << r.what;
}

// A size that is not a multiple of 16 fails in the unscrambling step and has a message of its own;
// the other cases get past it and fail on the format. Counts from 1 to 10000 are accepted, so 0
// and 10001 lie just outside. The last file keeps 48 bytes: 40 of header, 7 of table row and 1 of
// data, where the row promises 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRefusals,
    ::testing::Values(
        Refusal{"17 bytes", std::string(17, 'x'), "error decrypt packet"},
        Refusal{"16 bytes", std::string(16, 'x'), "error file format"},
        Refusal{"empty file", std::string(), "error file format"},
        Refusal{"wrong magic",
                scramble(plainArchive({{"a", "1"}}, 1, "Resource Pack Vorlane 2014")),
                "error file format"},
        Refusal{"version 2",
                scramble(plainArchive({{"a", "1"}}, 1, "Resource Pack Vorlane 2013", 2)),
                "error file format"},
        Refusal{"reserved word",
                scramble(plainArchive({{"a", "1"}}, 1, "Resource Pack Vorlane 2013", 1, 7)),
                "error file format"},
        Refusal{"count 0", scramble(plainArchive({}, 0)), "error file format"},
        Refusal{"count 10001", scramble(plainArchive({{"a", "1"}}, 10001)), "error file format"},
        Refusal{"table shorter than count", scramble(plainArchive({{"a", "1"}}, 2)),
                "error file format"},
        // Guards against serving truncated entries: the table promises 100 bytes, 2 follow.
        Refusal{"data section short",
                scramble(plainArchive({{"a", std::string(100, 'd')}}, 1).substr(0, 48)),
                "error file format"}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            // Test names may not contain spaces, so "17 bytes" becomes "17_bytes". The cast
            // matters because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST_F(FilePackerTest, missingFileIsRefused) {
    FilePacker archive("key", logDir());
    EXPECT_FALSE(archive.Load(dir / "absent.bat"));
    // A missing file is handled like an empty one: its size is logged as 0 and the ordinary format
    // error follows.
    EXPECT_NE(log().find("size of encryptyed 0"), std::string::npos);
    EXPECT_NE(log().find("error file format"), std::string::npos);
}

TEST_F(FilePackerTest, archiveOfNoEntriesSavesButDoesNotLoad) {
    FilePacker archive("key", logDir());
    archive.AddFile("a", bytesOf("1"), 1);
    archive.RemoveFile("a");
    // Save does not apply the lower limit on the count that Load does, so a successful save is no
    // promise that the file can be loaded.
    ASSERT_TRUE(archive.Save(dir / "none.bat"));
    FilePacker reader("key", logDir());
    EXPECT_FALSE(reader.Load(dir / "none.bat"));
}

TEST_F(FilePackerTest, archiveOf10001EntriesSavesButDoesNotLoad) {
    FilePacker archive("key", "");
    // The names run from "0" to "10000", one more than Load accepts. Removing "0" below leaves
    // exactly 10000, the largest count that loads.
    for (int i = 0; i < 10001; ++i) archive.AddFile(std::to_string(i), bytesOf("x"), 1);
    ASSERT_TRUE(archive.Save(dir / "big.bat"));
    FilePacker reader("key", "");
    EXPECT_FALSE(reader.Load(dir / "big.bat"));
    archive.RemoveFile("0");
    ASSERT_TRUE(archive.Save(dir / "big.bat"));
    // The same reader succeeds after its refusal, so a failed load does not spoil the object.
    EXPECT_TRUE(reader.Load(dir / "big.bat"));
    EXPECT_EQ(reader.GetFileCount(), 10000);
}

TEST_F(FilePackerTest, refusesToSaveOver32MiB) {
    FilePacker archive("key", "");
    // The data alone is exactly 32 MiB, so the header and the table row push the file over the
    // limit.
    const std::string big(32 * 1024 * 1024, 'b');
    archive.AddFile("big", bytesOf(big), static_cast<unsigned int>(big.size()));
    EXPECT_FALSE(archive.Save(dir / "big.bat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "big.bat"));
    // The refusal concerns only the file: the entry stays in memory, and the caller can remove it
    // and save again.
    EXPECT_EQ(archive.GetFileCount(), 1);
}

TEST_F(FilePackerTest, saveWithoutPathUsesTheRememberedOne) {
    FilePacker archive("key", "");
    // Without a remembered path there is nowhere to write. A successful Save with a path remembers
    // it, and the later call without one replaces that same file.
    EXPECT_FALSE(archive.Save());  // nothing remembered yet
    archive.AddFile("a", bytesOf("1"), 1);
    ASSERT_TRUE(archive.Save(dir / "m.bat"));
    archive.AddFile("b", bytesOf("2"), 1);
    ASSERT_TRUE(archive.Save());
    FilePacker reader("key", "");
    ASSERT_TRUE(reader.Load(dir / "m.bat"));
    EXPECT_EQ(reader.GetFileCount(), 2);
}

// Guards against a crash or a full disk during a save destroying the archive:
// the old file must survive a save that fails half-way through writing.
TEST_F(FilePackerTest, failedSaveLeavesTheOldArchiveWhole) {
    FilePacker original("key", "");
    original.AddFile("main.lua", bytesOf("old"), 3);
    ASSERT_TRUE(original.Save(dir / "doc.bat"));
    const std::string before = readFileBytes(dir / "doc.bat");

    // The size limit applies to a whole process and a lowered hard limit cannot normally be raised
    // again, so the failing save runs in a child and reports back through its exit status.
    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Any write past 4 KiB fails, as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored, a write past 4096 bytes fails with EFBIG instead of killing the
        // child.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        FilePacker archive("key", "");
        // The exit codes tell the outcomes apart: 0 for a save that failed with the expected
        // reason, 1 for one that succeeded, 3 for a failed load and 4 for another reason. _exit
        // ends the child at once, so it neither runs the remaining tests nor flushes output
        // inherited from the parent.
        if (!archive.Load(dir / "doc.bat")) ::_exit(3);
        // 64 KiB is far beyond the limit of 4 KiB, so the write breaks off in the middle.
        const std::string big(64 * 1024, 'n');
        archive.RewriteFile("main.lua", bytesOf(big), static_cast<unsigned int>(big.size()));
        if (archive.Save()) ::_exit(1);
        ::_exit(archive.GetLastError() == std::strerror(EFBIG) ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checked first, because the exit code means nothing if a signal ended the child.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should have failed with the system's reason";
    EXPECT_EQ(readFileBytes(dir / "doc.bat"), before);
    // doc.bat must be the only thing in the directory, which is why both archives here are made
    // without a log folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "doc.bat") << "temporary file left behind";
    }
}

TEST_F(FilePackerTest, aFailedSaveTellsTheReason) {
    FilePacker archive("key", "");
    archive.AddFile("a", bytesOf("1"), 1);
    EXPECT_FALSE(archive.Save(dir / "no/such/folder/a.bat"));
    // The reason is the system's own text for the error number. Save does not create the missing
    // folders.
    EXPECT_EQ(archive.GetLastError(), std::strerror(ENOENT));
    ASSERT_TRUE(archive.Save(dir / "a.bat"));
    // A successful save clears the reason, so the text always belongs to the latest save.
    EXPECT_EQ(archive.GetLastError(), "");
    const std::string big(32 * 1024 * 1024, 'b');
    archive.AddFile("big", bytesOf(big), static_cast<unsigned int>(big.size()));
    // Saves to the remembered a.bat. The refusal for size comes from the archive itself and not
    // from the system, so its wording is searched for the limit.
    EXPECT_FALSE(archive.Save());
    EXPECT_NE(archive.GetLastError().find("32 MiB"), std::string::npos) << archive.GetLastError();
}

// A process id that no process has: a child that has ended and been reaped.
pid_t goneProcess() {
    // The child ends at once, and waitpid removes its last trace from the process table. Without
    // that wait it would remain as a zombie, and its id would still count as in use.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Guards against killed saves leaving their temporaries for ever: the next load
// or save beside them removes those of dead processes, and only those.
TEST_F(FilePackerTest, loadAndSaveRemoveTheTemporariesOfDeadSavers) {
    FilePacker archive("key", logDir());
    archive.AddFile("a", bytesOf("1"), 1);
    ASSERT_TRUE(archive.Save(dir / "a.bat"));
    const std::string gone = std::to_string(goneProcess());
    // The parent is certain to be another live process, and the test itself stands for the saver's
    // own id.
    const std::string alive = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    // Only "a.bat.saving-", the id of a dead process, a dash and digits make a removable name. The
    // rows that are kept belong to a live process or another archive, lack the number, or carry
    // something extra before, inside or after it.
    const std::vector<Case> cases = {
        {"a.bat.saving-" + gone + "-0", true},   {"a.bat.saving-" + gone + "-17", true},
        {"a.bat.saving-" + alive + "-0", false}, {"a.bat.saving-" + self + "-3", false},
        {"b.bat.saving-" + gone + "-0", false},  {"a.bat.saving-" + gone, false},
        {"a.bat.saving-" + gone + "-1x", false}, {"a.bat.saving--" + gone + "-1", false},
        {"xa.bat.saving-" + gone + "-0", false}, {"a.bat.saving-" + gone + "-0.keep", false},
    };
    for (const char* operation : {"load", "save"}) {
        // Written again for each operation, since the first round has already removed some of
        // them.
        for (const Case& c : cases) writeFileBytes(dir / c.name, "partial");
        if (std::string(operation) == "load") {
            // This reader has no log folder, so the log line looked for at the end comes from the
            // save by archive.
            FilePacker reader("key", "");
            ASSERT_TRUE(reader.Load(dir / "a.bat"));
        } else {
            ASSERT_TRUE(archive.Save());
        }
        for (const Case& c : cases) {
            EXPECT_EQ(!std::filesystem::exists(dir / c.name), c.removed)
                << operation << " " << c.name;
        }
    }
    EXPECT_NE(log().find("removed the temporary " + dir / ("a.bat.saving-" + gone + "-0")),
              std::string::npos)
        << log();
}

// When the process started, as /proc/PID/stat's field 22 gives it.
std::string startOf(pid_t pid) {
    // The second field is the command name in brackets, which may itself hold spaces and brackets,
    // so counting starts after the last ")". The next word is field 3, and twenty reads end at
    // field 22. An empty text gives an empty result, since npos + 1 wraps round to 0.
    const std::string stat = readFileBytes("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;
    return field;
}

// Guards against a temporary kept for ever because its saver's PID was given to
// another live process: the start in the name, or for older names the
// temporary's last change before that process started, tells them apart.
TEST_F(FilePackerTest, aTemporaryWhosePidNowBelongsToAnotherProcessIsRemoved) {
    FilePacker archive("key", logDir());
    archive.AddFile("a", bytesOf("1"), 1);
    ASSERT_TRUE(archive.Save(dir / "a.bat"));
    const pid_t parent = ::getppid();
    const std::string alive = std::to_string(parent);
    const std::string self = std::to_string(::getpid());
    const std::string gone = std::to_string(goneProcess());
    // Without a start time, the names built below would not have the intended form and the cases
    // would prove nothing.
    ASSERT_FALSE(startOf(parent).empty());
    struct Case {
        std::string name;
        bool longAgo;  // last changed in 2001, before any live process started
        bool removed;
    };
    // The full form is id, start, number. If the start matches the live process, the file stays
    // however old it is; "-1-0" names another start and goes. The short form "-7" has no start, so
    // its last change decides: 2001 goes, now stays. The test's own id is kept even with a wrong
    // start, and names with too many or empty parts are left alone.
    const std::vector<Case> cases = {
        {"a.bat.saving-" + alive + "-" + startOf(parent) + "-0", false, false},
        {"a.bat.saving-" + alive + "-" + startOf(parent) + "-0", true, false},
        {"a.bat.saving-" + alive + "-1-0", false, true},
        {"a.bat.saving-" + gone + "-" + startOf(parent) + "-4", false, true},
        {"a.bat.saving-" + self + "-" + startOf(::getpid()) + "-2", true, false},
        {"a.bat.saving-" + self + "-1-2", true, false},
        {"a.bat.saving-" + alive + "-7", true, true},
        {"a.bat.saving-" + alive + "-7", false, false},
        {"a.bat.saving-" + alive + "-1-2-3", true, false},
        {"a.bat.saving-" + alive + "--2", true, false},
    };
    for (const Case& c : cases) {
        writeFileBytes(dir / c.name, "partial");
        if (c.longAgo) {
            // Sets the access and modification times to the beginning of 2001, in seconds since
            // 1970.
            const struct utimbuf times = {978307200, 978307200};
            ASSERT_EQ(::utime((dir / c.name).c_str(), &times), 0);
        }
        FilePacker reader("key", "");
        ASSERT_TRUE(reader.Load(dir / "a.bat"));
        EXPECT_EQ(!std::filesystem::exists(dir / c.name), c.removed)
            << c.name << (c.longAgo ? " changed in 2001" : " changed now");
        // Removes the kept files too, so that the next load sees one temporary at a time; two
        // pairs of rows even share a name.
        std::filesystem::remove(dir / c.name);
    }
}

// Guards against reading and unscrambling a whole file only to refuse it for
// its header: the header is read and judged first.
TEST_F(FilePackerTest, aFileRefusedForItsHeaderIsNotReadWhole) {
    // 1 MiB of data makes each file much larger than its header, though only the header is at
    // fault.
    const std::string data(1 << 20, 'd');
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"count 10001", scramble(plainArchive({{"a", data}}, 10001))},
        {"count 0", scramble(plainArchive({{"a", data}}, 0))},
        {"count -1", scramble(plainArchive({{"a", data}}, -1))},
        {"wrong magic", scramble(plainArchive({{"a", data}}, 1, "Resource Pack Vorlane 2014"))},
        {"version 2", scramble(plainArchive({{"a", data}}, 1, "Resource Pack Vorlane 2013", 2))},
    };
    for (const Case& c : cases) {
        writeFileBytes(dir / "bad.bat", c.file);
        FilePacker archive("key", logDir());
        EXPECT_FALSE(archive.Load(dir / "bad.bat")) << c.what;
        // The size line must be followed directly by the error. Each archive object starts the log
        // afresh, so the text found belongs to this case, and the absence of a "size of decrypted"
        // line shows that the whole file was not unscrambled.
        const std::string expected =
            "size of encryptyed " + std::to_string(c.file.size()) + "\nerror file format\n";
        EXPECT_NE(log().find(expected), std::string::npos) << c.what << "\n" << log();
        EXPECT_EQ(log().find("size of decrypted"), std::string::npos) << c.what << "\n" << log();
    }
}

TEST_F(FilePackerTest, duplicateNamesInAFileKeepTheFirst) {
    writeFileBytes(dir / "dup.bat",
                   scramble(plainArchive({{"a", "1"}, {"a", "2"}, {"b", "3"}}, 3)));
    FilePacker archive("key", logDir());
    ASSERT_TRUE(archive.Load(dir / "dup.bat"));
    // The header says 3, but only two names remain, so the count after loading can be lower than
    // the one in the file.
    EXPECT_EQ(archive.GetFileCount(), 2);
    unsigned int size = 0;
    EXPECT_EQ(*archive.getfiledata("a", &size), '1');
    EXPECT_EQ(*archive.getfiledata("b", &size), '3');
}

// A table of over 64 KiB is read past the first chunk; duplicates drop as in
// Load, whether the table is in name order or not; each offset finds its
// entry's bytes in the file.
TEST_F(FilePackerTest, readTableAgreesWithLoad) {
    struct Case {
        const char* what;
        bool sorted;
        // Index of the entry to repeat. In the sorted case the copy goes right after its first,
        // which keeps the names in order; otherwise it goes to the end.
        int repeated;  // -1: none
    } cases[] = {{"appended repeat", false, 5},
                 {"in order", true, -1},
                 {"in order, a repeat beside its first", true, 2500}};
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < 3000; ++i) {
            char name[80];
            // Each name has 45 characters, so a row takes 2 + 45 + 4 = 51 bytes and 3000 rows take
            // 153000, well over 64 KiB.
            std::snprintf(name, sizeof name, "luaScript/a_rather_long_module_name_%05d.lua", i);
            // Lengths run from 0 to 6, so every seventh entry is empty and the offsets do not
            // advance evenly.
            entries.push_back({name, std::string(static_cast<size_t>(i % 7), char('a' + i % 26))});
        }
        if (c.repeated >= 0) {
            auto repeat = entries[static_cast<size_t>(c.repeated)];
            // Other bytes than the first entry's, so keeping the wrong one of the two would show
            // in the data.
            repeat.second = "dup";
            entries.insert(c.sorted ? entries.begin() + c.repeated + 1 : entries.end(), repeat);
        }
        const std::string file = dir / "big.bat";
        writeFileBytes(file, scramble(plainArchive(entries, static_cast<int32_t>(entries.size()))));
        const std::string bytes = scramble(readFileBytes(file));  // unscrambled again

        FilePacker archive("key", "");
        ASSERT_TRUE(archive.Load(file)) << c.what;
        std::vector<FilePacker::TableEntry> table;
        ASSERT_TRUE(FilePacker::ReadTable(file, table)) << c.what;
        ASSERT_EQ(table.size(), static_cast<size_t>(archive.GetFileCount())) << c.what;
        // The repeat is dropped in both readers, which leaves 3000 whether or not one was added.
        EXPECT_EQ(table.size(), 3000u) << c.what;
        for (size_t i = 0; i < table.size(); ++i) {
            unsigned int size = 0;
            ASSERT_EQ(table[i].name, archive.GetFileNameByIndex(static_cast<int>(i))) << c.what;
            const unsigned char* data = archive.getfiledata(table[i].name, &size);
            ASSERT_EQ(table[i].size, size) << table[i].name;
            // Offsets count from the start of the file, not of the data section. The bytes of a
            // dropped repeat still take up room, so the offsets after it must allow for them.
            EXPECT_EQ(bytes.substr(table[i].offset, table[i].size),
                      std::string(reinterpret_cast<const char*>(data), size))
                << c.what << ": " << table[i].name;
        }
    }
}

// The streamed writer and Save agree byte for byte, wherever the entries' bytes
// come from: memory, zeros patched later, a plain file, an archive's slice.
TEST_F(FilePackerTest, archiveWriterWritesWhatSaveWrites) {
    const std::string big(1536 * 1024 + 7, 'b');  // past the writer's buffer
    std::string patterned(70000, '\0');
    // 31 is odd, so the values repeat only every 256 bytes, and a block that is lost, doubled or
    // shifted by less than that changes the result.
    for (size_t i = 0; i < patterned.size(); ++i) patterned[i] = char(i * 31 + 7);
    writeFileBytes(dir / "plain.bin", patterned);
    FilePacker source("key", "");
    source.AddFile("first", bytesOf("1234"), 4);
    source.AddFile("slice", bytesOf(big), static_cast<unsigned int>(big.size()));
    ASSERT_TRUE(source.Save(dir / "source.bat"));
    std::vector<FilePacker::TableEntry> sourceTable;
    ASSERT_TRUE(FilePacker::ReadTable(dir / "source.bat", sourceTable));

    FilePacker expected("key", "");
    expected.AddFile("%FILE_INDEX%", bytesOf("patched"), 7);
    expected.AddFile("a/empty", bytesOf(""), 0);
    expected.AddFile("b/plain.bin", bytesOf(patterned),
                     static_cast<unsigned int>(patterned.size()));
    expected.AddFile("c/slice", bytesOf(big), static_cast<unsigned int>(big.size()));
    expected.AddFile("d/memory", bytesOf("memory"), 6);
    ASSERT_TRUE(expected.Save(dir / "expected.bat"));

    // Names and order are fixed here. The sizes may be provisional for entries read from a
    // descriptor: b/plain.bin is listed with 0 and turns out to have 70000 bytes.
    std::vector<FilePacker::TableEntry> table = {{"%FILE_INDEX%", 7},
                                                 {"a/empty", 0},
                                                 {"b/plain.bin", 0},  // sizes are what is read
                                                 {"c/slice", static_cast<unsigned int>(big.size())},
                                                 {"d/memory", 6}};
    ArchiveWriter writer(dir / "streamed.bat");
    ASSERT_TRUE(writer.begin(table));
    // Null data reserves seven zero bytes, whose content follows through patchEntry once the other
    // entries are written.
    ASSERT_TRUE(writer.putEntry(nullptr, 7));
    ASSERT_TRUE(writer.putEntry("", 0));
    const int plain = ::open((dir / "plain.bin").c_str(), O_RDONLY);
    std::string seen;
    // Copies from offset 0 to the end of the file. The flag false says that the bytes are plain,
    // and the callback sees them as they pass, so a caller can examine them without reading the
    // file twice.
    ASSERT_TRUE(writer.putEntryFrom(plain, 0, ArchiveWriter::kToEnd, false,
                                    [&seen](const unsigned char* bytes, size_t length) {
                                        seen.append(reinterpret_cast<const char*>(bytes), length);
                                    }));
    ::close(plain);
    EXPECT_EQ(seen, patterned);
    const int archive = ::open((dir / "source.bat").c_str(), O_RDONLY);
    // The flag true says that the source is an archive, whose bytes are stored scrambled. Offset
    // and size come from ReadTable; index 1 is the entry called "slice".
    ASSERT_TRUE(writer.putEntryFrom(archive, sourceTable[1].offset, sourceTable[1].size, true));
    ::close(archive);
    ASSERT_TRUE(writer.putEntry("memory", 6));
    ASSERT_TRUE(writer.patchEntry(0, "patched", 7));
    ASSERT_TRUE(writer.commit()) << writer.error();
    // The whole files are compared, so header, corrected sizes, padding and patched bytes all have
    // to agree.
    EXPECT_EQ(readFileBytes(dir / "streamed.bat"), readFileBytes(dir / "expected.bat"));
}

TEST_F(FilePackerTest, archiveWriterPatchesAndCommits) {
    writeFileBytes(dir / "grows.bin", "now longer than listed");
    writeFileBytes(dir / "shrinks.bin", "");
    FilePacker expected("key", "");
    expected.AddFile("grows", bytesOf("now longer than listed"), 22);
    expected.AddFile("index", bytesOf("patched"), 7);
    expected.AddFile("shrinks", bytesOf(""), 0);
    ASSERT_TRUE(expected.Save(dir / "expected.bat"));

    ArchiveWriter writer(dir / "streamed.bat");
    // The listed sizes 3 and 9 are both wrong on purpose: the files hold 22 and 0 bytes. Only the
    // 7 of the index entry has to be right, since its place is reserved by size.
    ASSERT_TRUE(writer.begin({{"grows", 3}, {"index", 7}, {"shrinks", 9}}));
    for (const char* name : {"grows.bin", "", "shrinks.bin"}) {
        // The empty name stands for the index entry, which has no file and is reserved with zeros
        // in its turn.
        if (!*name) {
            ASSERT_TRUE(writer.putEntry(nullptr, 7));
            continue;
        }
        const int fd = ::open((dir / name).c_str(), O_RDONLY);
        ASSERT_TRUE(writer.putEntryFrom(fd)) << name;
        ::close(fd);
    }
    // The writer reports the size it read, not the one that was listed.
    EXPECT_EQ(writer.entrySize(0), 22u);
    // The patched entry lies behind one that grew from 3 to 22 bytes, so its position must come
    // from the real sizes.
    ASSERT_TRUE(writer.patchEntry(1, "patched", 7));
    ASSERT_TRUE(writer.commit()) << writer.error();
    EXPECT_EQ(readFileBytes(dir / "streamed.bat"), readFileBytes(dir / "expected.bat"));
}

// A writer given up on, or refused at commit, leaves the old file whole and
// no temporary beside it.
TEST_F(FilePackerTest, archiveWriterThatDoesNotCommitLeavesTheOldFile) {
    writeFileBytes(dir / "out.bat", "old bytes");
    {
        // Goes out of scope without a commit, which must clean up after itself.
        ArchiveWriter abandoned(dir / "out.bat");
        ASSERT_TRUE(abandoned.begin({{"a", 1}}));
        ASSERT_TRUE(abandoned.putEntry("a", 1));
    }
    {
        ArchiveWriter tooLarge(dir / "out.bat");
        ASSERT_TRUE(tooLarge.begin({{"a", 33 * 1024 * 1024}}));
        // The size is not refused while writing but only at commit, so callers must check the
        // result of commit even when each put succeeded.
        ASSERT_TRUE(tooLarge.putEntry(nullptr, 33 * 1024 * 1024));
        EXPECT_FALSE(tooLarge.commit());
        EXPECT_NE(tooLarge.error().find("over 32 MiB"), std::string::npos) << tooLarge.error();
    }
    {
        ArchiveWriter badPatch(dir / "out.bat");
        ASSERT_TRUE(badPatch.begin({{"a", 1}}));
        ASSERT_TRUE(badPatch.putEntry("a", 1));
        // Eight bytes do not fit the one byte reserved. After a refused patch the writer stays
        // failed, and commit refuses as well.
        EXPECT_FALSE(badPatch.patchEntry(0, "too long", 8));
        EXPECT_FALSE(badPatch.commit());
    }
    {
        ArchiveWriter missingEntry(dir / "out.bat");
        ASSERT_TRUE(missingEntry.begin({{"a", 1}, {"b", 1}}));
        ASSERT_TRUE(missingEntry.putEntry("a", 1));
        // Two entries are listed and one was put, so the table would promise bytes that are not
        // there.
        EXPECT_FALSE(missingEntry.commit());
    }
    EXPECT_EQ(readFileBytes(dir / "out.bat"), "old bytes");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos)
            << entry.path();
    }
}

// Loaded entries share one buffer: changing one must leave the others' bytes.
TEST_F(FilePackerTest, editsAfterLoadTouchOnlyTheirEntry) {
    FilePacker out("key", "");
    out.AddFile("a", bytesOf("alpha"), 5);
    out.AddFile("b", bytesOf("beta"), 4);
    out.AddFile("c", bytesOf("gamma"), 5);
    ASSERT_TRUE(out.Save(dir / "in.bat"));

    FilePacker archive("key", "");
    ASSERT_TRUE(archive.Load(dir / "in.bat"));
    unsigned int size = 0;
    // The pointer is taken before the edits and read after them: rewriting, removing and adding
    // other entries must not move or change the bytes of c.
    const unsigned char* c = archive.getfiledata("c", &size);
    ASSERT_TRUE(archive.RewriteFile("b", bytesOf("a longer beta"), 13));
    ASSERT_TRUE(archive.RemoveFile("a"));
    ASSERT_TRUE(archive.AddFile("d", bytesOf("delta"), 5));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c), 5), "gamma");
    ASSERT_TRUE(archive.Save(dir / "out.bat"));

    FilePacker back("key", "");
    ASSERT_TRUE(back.Load(dir / "out.bat"));
    // The rewritten b keeps its place, a has gone and d comes last.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"b", "a longer beta"}, {"c", "gamma"}, {"d", "delta"}};
    ASSERT_EQ(back.GetFileCount(), 3);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(back.GetFileNameByIndex(static_cast<int>(i)), expected[i].first);
        const unsigned char* bytes = back.getfiledata(expected[i].first, &size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), expected[i].second);
    }
}

// What an archive holds, in table order: name=bytes, one a line.
std::string contents(FilePacker& archive) {
    std::string out;
    for (int i = 0; i < archive.GetFileCount(); ++i) {
        const std::string name = archive.GetFileNameByIndex(i);
        unsigned int size = 0;
        const unsigned char* bytes = archive.getfiledata(name, &size);
        // A "?" marks a name in the table for which no bytes are found, so a table and lookup that
        // disagree become visible.
        out += name + "=" + (bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : "?");
        out += "\n";
    }
    return out;
}

// Every kind of edit, mixed, on a loaded archive (entries that are slices of the
// file) and on one built in memory: undoing them gives back the archive as
// marked, and the edits before the mark stay.
TEST_F(FilePackerTest, undoneEditsLeaveTheArchiveAsMarked) {
    using Edit = void (*)(FilePacker&);
    // Each edit runs on a marked archive that holds a, dir/a, b, c, dir/b, d and e.
    const struct {
        const char* what;
        Edit edit;
    } cases[] = {
        {"rewrites",
         [](FilePacker& a) {
             a.RewriteFile("b", bytesOf("B1"), 2);
             // The second rewrite of b must not replace what undo restores, which is the content
             // at the mark and not "B1".
             a.RewriteFile("b", bytesOf("B22"), 3);
             a.RewriteFile("d", bytesOf(""), 0);
         }},
        {"adds and their rewrites",
         [](FilePacker& a) {
             a.AddFile("x", bytesOf("X"), 1);
             // Undo has to drop x altogether; going back one rewrite to "X" would be wrong.
             a.RewriteFile("x", bytesOf("XX"), 2);
             a.AddFile("y", bytesOf("Y"), 1);
         }},
        {"removals",
         [](FilePacker& a) {
             // Removed in an order other than the table's, so undo has to put each entry back in
             // its own place.
             a.RemoveFile("c");
             a.RemoveFile("a");
             a.RemoveFile("e");
         }},
        {"a directory and what comes back into it",
         [](FilePacker& a) {
             a.RemoveDir("dir/");
             // dir/b returns at the end of the table with other bytes and is then removed again.
             // Undo must bring back the old one at its old place.
             a.AddFile("dir/b", bytesOf("new"), 3);
             a.RemoveDir("dir/");
         }},
        {"everything at once",
         [](FilePacker& a) {
             a.RewriteFile("c", bytesOf("C1"), 2);
             a.RemoveDir("dir/");
             a.AddFile("c2", bytesOf("c2"), 2);
             a.RemoveFile("c");
             a.AddFile("c", bytesOf("again"), 5);
             // Every name begins with the empty prefix, so this empties the archive.
             a.RemoveDir("");
         }},
    };
    FilePacker out("key", "");
    // Each entry's bytes are its name and "!", so an entry that got another's bytes is noticed.
    for (const char* name : {"a", "dir/a", "b", "c", "dir/b", "d", "dir/c", "e"})
        out.AddFile(name, bytesOf(std::string(name) + "!"),
                    static_cast<unsigned>(strlen(name) + 1));
    ASSERT_TRUE(out.Save(dir / "in.bat"));
    for (const auto& c : cases) {
        // Loaded entries refer to parts of the file's buffer, while added ones have their own
        // bytes; undo must restore both kinds.
        for (bool loaded : {true, false}) {
            FilePacker archive("key", "");
            if (loaded) {
                ASSERT_TRUE(archive.Load(dir / "in.bat"));
            } else {
                for (int i = 0; i < out.GetFileCount(); ++i) {
                    const std::string name = out.GetFileNameByIndex(i);
                    unsigned int size = 0;
                    const unsigned char* bytes = out.getfiledata(name, &size);
                    archive.AddFile(name, bytes, size);
                }
            }
            // Before the mark: kept.
            archive.RewriteFile("a", bytesOf("kept"), 4);
            archive.RemoveFile("dir/c");
            // From here on, UndoEdits returns to this state; the rewrite of a and the removal of
            // dir/c above are part of it.
            archive.MarkEdits();
            const std::string marked = contents(archive);
            c.edit(archive);
            // Guards the test itself: an edit without effect would make the comparison after the
            // undo meaningless.
            EXPECT_NE(contents(archive), marked) << c.what << ": the edits changed nothing";
            archive.UndoEdits();
            EXPECT_EQ(contents(archive), marked) << c.what << (loaded ? " (loaded)" : " (built)");
            for (int i = 0; i < archive.GetFileCount(); ++i) {
                // The contents are read through the table order, so this checks that lookup by
                // name was restored along with it.
                EXPECT_TRUE(archive.IsFileExists(archive.GetFileNameByIndex(i))) << c.what;
            }
            EXPECT_FALSE(archive.IsFileExists("x")) << c.what;
            EXPECT_FALSE(archive.IsFileExists("c2")) << c.what;
            // A second round from the same mark, then a save of what it left.
            c.edit(archive);
            // The mark stays in force after an undo, so the same edits can be undone again without
            // a new MarkEdits.
            archive.UndoEdits();
            ASSERT_TRUE(archive.Save(dir / "undone.bat")) << c.what;
            FilePacker back("key", "");
            ASSERT_TRUE(back.Load(dir / "undone.bat"));
            // Loading the saved file shows that the restored state is sound enough to write and
            // not only to read in memory.
            EXPECT_EQ(contents(back), marked) << c.what;
        }
    }
}

TEST_F(FilePackerTest, everyObjectStartsItsLogAfresh) {
    {
        FilePacker first("key", logDir());
        // The missing file makes the load fail, which puts something into the log.
        first.Load(dir / "nothing");
    }
    ASSERT_NE(log().find("error file format"), std::string::npos);
    FilePacker second("key", logDir());
    // Creating the second object is enough to empty the log, even before it does anything, so two
    // objects with the same log folder do not share a history.
    EXPECT_EQ(log(), "");
}

}  // namespace
