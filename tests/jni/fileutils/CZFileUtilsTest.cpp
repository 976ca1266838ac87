// The file access layer over real files, a real archive made by qevpack, and
// the desktop Java side doing the directory work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../bridge/StderrCapture.h"
#include "DesktopJvm.h"
#include "TempDir.h"
#include "app/MutualJava.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "storage/CZFileUtils.h"

using testing_support::desktopSetup;
using testing_support::readFileBytes;
using testing_support::StderrCapture;
using testing_support::writeFileBytes;

namespace fs = std::filesystem;

namespace {

// Gives each test the shared file utilities over a desktop setup with an assets folder and a
// writable folder, and fails a test during which the JVM has a warning on record.
class CZFileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktopSetup();
        engine::setLogPriority(engine::LogPriority::Debug);
        files = CZFileUtils::shareFileUtils();
    }
    void TearDown() override {
        // Checked after every test, so JNI misuse in code under test shows up even when its
        // results are right.
        std::string messages = testing_support::desktopJvmMessages();
        EXPECT_EQ(messages.find("WARNING"), std::string::npos) << messages;
    }
    std::string writable(const std::string& name) const {
        return desktopSetup().writable + "/" + name;
    }
    std::string asset(const std::string& name) const { return desktopSetup().assets + "/" + name; }

    // Lives as long as the test object, so strings handed out during the test body last until its
    // comparisons are done.
    engine::AutoreleasePool pool;
    CZFileUtils* files = nullptr;
};

std::string bytesOf(engine::String* text) {
    return text ? text->bytes() : "<none>";
}

// Moves on by one character after each match, so overlapping ones count too: "aa" is found twice
// in "aaa".
size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

}  // namespace

// The expected string is built with an explicit length of 4, because its first byte is NUL and
// would end a plain literal. The size argument is optional, as the second read shows.
TEST_F(CZFileUtilsTest, ServesArchiveEntriesWithTheirExactBytes) {
    unsigned long size = 0;
    EXPECT_EQ(bytesOf(files->getEncryptedFileData("bin/zeros.dat", &size)),
              std::string("\0\1\0\2", 4));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(bytesOf(files->getEncryptedFileData("luaScript/main.lua")), "print('main')\n");
    EXPECT_EQ(files->getFilePacker()->GetFileCount(), 4);
}

TEST_F(CZFileUtilsTest, TheTwoNameSpacesNeverFallBackToEachOther) {
    // A marker value: after all the misses below it must still be 77, so a failed read leaves the
    // caller's size alone.
    unsigned long size = 77;
    // On disk only.
    EXPECT_EQ(files->getEncryptedFileData("luaScript/disk.lua", &size), nullptr);
    EXPECT_EQ(files->getEncryptedFileData("plain/hello.txt", &size), nullptr);
    // In the archive only.
    EXPECT_EQ(files->getFileData("luaScript/main.lua", &size), nullptr);
    // Names match exactly.
    EXPECT_EQ(files->getEncryptedFileData("LUASCRIPT/main.lua", &size), nullptr);
    EXPECT_EQ(size, 77u);
}

// Reads one language table, one other script and one missing table. Only the first may leave its
// name and its content in the log.
TEST_F(CZFileUtilsTest, TheLanguageTableIsWrittenToTheLogNameFirst) {
    StderrCapture capture;
    files->getEncryptedFileData("language/lang.lua");
    files->getEncryptedFileData("luaScript/main.lua");
    files->getEncryptedFileData("language/missing.lua");
    std::string log = capture.text();
    size_t name = log.find("language/lang.lua");
    size_t text = log.find("lang = {hello = 'hi'}");
    // Both positions are asserted before they are compared, because npos is the largest value and
    // would distort the order check.
    ASSERT_NE(name, std::string::npos) << log;
    ASSERT_NE(text, std::string::npos) << log;
    EXPECT_LT(name, text);
    EXPECT_EQ(log.find("print('main')"), std::string::npos) << log;
    EXPECT_EQ(log.find("language/missing.lua"), std::string::npos) << log;
}

// A relative name is looked up in the assets folder, while an absolute path is taken as it stands.
// The size is the byte count, 15 for "hello from disk".
TEST_F(CZFileUtilsTest, ReadsFilesFromTheAssetsAndAbsolutePaths) {
    unsigned long size = 0;
    EXPECT_EQ(bytesOf(files->getFileData("plain/hello.txt", &size)), "hello from disk");
    EXPECT_EQ(size, 15u);
    // The NUL in the middle shows that content is measured by length and not cut at the first zero
    // byte.
    writeFileBytes(writable("abs.bin"), std::string("a\0b", 3));
    EXPECT_EQ(bytesOf(files->getFileData(writable("abs.bin").c_str(), &size)),
              std::string("a\0b", 3));
    EXPECT_EQ(size, 3u);

    size = 99;
    EXPECT_EQ(files->getFileData("plain/none.txt", &size), nullptr);
    EXPECT_EQ(size, 99u);
}

TEST_F(CZFileUtilsTest, Md5IsLowercaseHexAndUnreadableFilesGiveEmptyText) {
    // Test vectors of RFC 1321.
    writeFileBytes(writable("abc.txt"), "abc");
    // 80 bytes, more than one 64-byte MD5 block, so the digest has to carry its state from one
    // block to the next.
    writeFileBytes(
        writable("digits.txt"),
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890");
    unsigned long size = 0;
    EXPECT_EQ(files->getFileMD5(writable("abc.txt").c_str(), &size),
              "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(files->getFileMD5(writable("digits.txt").c_str()),
              "57edf4a22be3c955ac49da2e2107b67a");

    // An unreadable file gives "" and leaves the size at 5, as a failed getFileData does.
    size = 5;
    EXPECT_EQ(files->getFileMD5(writable("nothing.txt").c_str(), &size), "");
    EXPECT_EQ(size, 5u);
}

TEST_F(CZFileUtilsTest, WriteFileDataReplacesContentAndNeedsAnExistingDirectory) {
    std::string path = writable("out.txt");
    // Longer than the new content, so leftover bytes would show if the file were overwritten
    // without being truncated.
    writeFileBytes(path, "old content that is long");
    EXPECT_TRUE(files->writeFileData(path.c_str(), "new", 3));
    EXPECT_EQ(readFileBytes(path), "new");

    std::string missing = writable("no/such/dir/out.txt");
    StderrCapture capture;
    EXPECT_FALSE(files->writeFileData(missing.c_str(), "x", 1));
    std::string log = capture.text();
    EXPECT_NE(log.find("write file " + missing + " failed"), std::string::npos) << log;
    // Not even the first missing folder may appear, since writeFileData does not create
    // directories.
    EXPECT_FALSE(fs::exists(writable("no")));
}

// Null data is accepted only with length 0, which makes an empty file. Null data with length 5 and
// a null path are both refused, and the refused file must not be created.
TEST_F(CZFileUtilsTest, WriteFileDataWithoutBytesWritesOnlyAnEmptyFile) {
    std::string empty = writable("empty.txt");
    std::string refused = writable("refused.txt");
    StderrCapture capture;
    EXPECT_TRUE(files->writeFileData(empty.c_str(), nullptr, 0));
    EXPECT_FALSE(files->writeFileData(refused.c_str(), nullptr, 5));
    EXPECT_FALSE(files->writeFileData(nullptr, "x", 1));
    std::string log = capture.text();
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);
    EXPECT_FALSE(fs::exists(refused));
    // Three calls and three messages: the accepted empty write logs the line as well, so the
    // message alone does not mean failure.
    EXPECT_EQ(countOf(log, "Invalid parameters."), 3u) << log;
}

// Cuts at the last slash and drops the slash itself, so "a/b/c.png" gives "a/b". A name without a
// slash comes back whole, not empty.
TEST_F(CZFileUtilsTest, ExtractFilePathKeepsTheDirectoryPart) {
    EXPECT_EQ(CZFileUtils::extractFilePath("a/b/c.png"), "a/b");
    EXPECT_EQ(CZFileUtils::extractFilePath("c.png"), "c.png");
    EXPECT_EQ(CZFileUtils::extractFilePath("/abs/file"), "/abs");
    EXPECT_EQ(CZFileUtils::extractFilePath("dir/"), "dir");
}

namespace {

const char kPlistHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>";
const char kPlistTail[] = "</dict></plist>\n";

// Wraps a body of key and value pairs into a complete property list, so each test writes only the
// part it is about.
std::string plist(const std::string& body) {
    return kPlistHead + body + kPlistTail;
}

}  // namespace

// A texture name in the metadata is placed in the plist's own folder, so "main_0.png" becomes
// "img/ui/main_0.png". With no name or a blank one, the plist's own name is used with .png in
// place of its extension, or added if it has none.
TEST_F(CZFileUtilsTest, SpriteFrameTexturesComeFromTheMetadataOrThePlistName) {
    writeFileBytes(asset("img/ui/main.plist"), plist("<key>frames</key><dict/>"));
    writeFileBytes(asset("img/ui/named.plist"),
                   plist("<key>metadata</key><dict><key>textureFileName</key>"
                         "<string>main_0.png</string></dict>"));
    writeFileBytes(asset("img/ui/blank.plist"),
                   plist("<key>metadata</key><dict><key>textureFileName</key>"
                         "<string></string></dict>"));
    writeFileBytes(asset("img/ui/noext"), plist(""));
    EXPECT_EQ(bytesOf(files->getSpriteFrameTextureFromPList("img/ui/main.plist")),
              "img/ui/main.png");
    EXPECT_EQ(bytesOf(files->getSpriteFrameTextureFromPList("img/ui/named.plist")),
              "img/ui/main_0.png");
    EXPECT_EQ(bytesOf(files->getSpriteFrameTextureFromPList("img/ui/blank.plist")),
              "img/ui/blank.png");
    EXPECT_EQ(bytesOf(files->getSpriteFrameTextureFromPList("img/ui/noext")), "img/ui/noext.png");

    StderrCapture capture;
    EXPECT_EQ(files->getSpriteFrameTextureFromPList(nullptr), nullptr);
    EXPECT_NE(capture.text().find("plist filename should not be NULL"), std::string::npos);
}

// Only the last part of the texture name counts, and it is joined to the plist's folder. For a
// plist in fx, "art/fire.png", "fx/fire.png" and "fire.png" all give "fx/fire.png".
TEST_F(CZFileUtilsTest, ParticleTexturesLieBesideThePlist) {
    const char* textures[] = {"art/fire.png", "fx/fire.png", "fire.png"};
    for (int i = 0; i < 3; ++i) {
        std::string name = "fx/p" + std::to_string(i) + ".plist";
        writeFileBytes(asset(name), plist(std::string("<key>textureFileName</key><string>") +
                                          textures[i] + "</string>"));
        EXPECT_EQ(bytesOf(files->getParticleTextureFromPList(name.c_str())), "fx/fire.png")
            << textures[i];
    }
    // A plist without a folder gives the bare file name, with no slash in front.
    writeFileBytes(asset("top.plist"),
                   plist("<key>textureFileName</key><string>art/fire.png</string>"));
    EXPECT_EQ(bytesOf(files->getParticleTextureFromPList("top.plist")), "fire.png");

    StderrCapture capture;
    EXPECT_EQ(files->getParticleTextureFromPList("fx/missing.plist"), nullptr);
    EXPECT_NE(capture.text().find("Particles: file not found"), std::string::npos);
}

// A reload drops the old archive before the new one is known to be good. After a failure each
// archive read gives null until a reload succeeds.
TEST_F(CZFileUtilsTest, AFailedReloadEmptiesTheArchiveUntilALaterOneSucceeds) {
    EXPECT_FALSE(files->reloadFilePacker(writable("missing/rvqapzd.bat").c_str()));
    for (const char* name : {"luaScript/main.lua", "config/platform.json", "bin/zeros.dat"}) {
        EXPECT_EQ(files->getEncryptedFileData(name), nullptr) << name;
    }
    // A document copy with other content, as an update leaves it.
    std::string sources = writable("src");
    // The packer names entries relative to the source folder, so this file is later read as
    // "luaScript/main.lua".
    writeFileBytes(sources + "/luaScript/main.lua", "print('updated')");
    std::string document = writable("demo/rvqapzd.bat");
    fs::create_directories(writable("demo"));
    std::string command = std::string(QEVPACK_PATH) + " create " + document + " " + sources;
    // Asserted, since without the new archive the checks below would say nothing about reloading.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(files->reloadFilePacker(document.c_str()));
    EXPECT_EQ(bytesOf(files->getEncryptedFileData("luaScript/main.lua")), "print('updated')");
    // The new archive replaces the old one and is not merged with it, so an entry that only the
    // old one had is gone.
    EXPECT_EQ(files->getEncryptedFileData("config/platform.json"), nullptr);
}

namespace {

class CountingDelegate : public IRecurseDirDelegate {
public:
    void onFindPath(const char*, bool) override { ++calls; }
    int calls = 0;
};

}  // namespace

TEST_F(CZFileUtilsTest, RecurseDirectoryReportsNothing) {
    CountingDelegate delegate;
    EXPECT_TRUE(files->recurseDirectory(desktopSetup().assets.c_str(), "*", &delegate));
    EXPECT_EQ(delegate.calls, 0);
    EXPECT_TRUE(files->recurseDirectory(1, desktopSetup().assets.c_str(), "*"));
}

// Creating a/b/c also makes its missing parents. Removing a/b takes the folder c and its file with
// it but leaves a in place.
TEST_F(CZFileUtilsTest, DirectoriesAreMadeAndRemovedByTheJavaSide) {
    std::string nested = writable("a/b/c");
    EXPECT_FALSE(files->isDirectoryExists(nested.c_str()));
    EXPECT_TRUE(files->createDirectory(nested.c_str()));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(files->isDirectoryExists(nested.c_str()));
    writeFileBytes(nested + "/f.txt", "x");
    EXPECT_TRUE(files->removeDirectory(writable("a/b").c_str()));
    EXPECT_FALSE(fs::exists(writable("a/b")));
    EXPECT_TRUE(fs::exists(writable("a")));
}

// deleteFile accepts a single file or a whole folder with its content. A second call on the same
// path answers false, because nothing is left to delete.
TEST_F(CZFileUtilsTest, DeleteFileAlsoRemovesADirectoryTree) {
    writeFileBytes(writable("tree/x/1.txt"), "1");
    writeFileBytes(writable("tree/2.txt"), "2");
    writeFileBytes(writable("single.txt"), "s");
    EXPECT_TRUE(files->deleteFile(writable("single.txt").c_str()));
    EXPECT_TRUE(files->deleteFile(writable("tree").c_str()));
    EXPECT_FALSE(fs::exists(writable("single.txt")));
    EXPECT_FALSE(fs::exists(writable("tree")));
    EXPECT_FALSE(files->deleteFile(writable("tree").c_str()));
}

// The last argument matters only when the target exists: with false, to.txt keeps its content and
// the call fails. A new target is written either way and its missing folders are made, while a
// missing source fails even with true.
TEST_F(CZFileUtilsTest, CopyFileOverwritesOnlyWhenAsked) {
    writeFileBytes(writable("from.txt"), "from");
    writeFileBytes(writable("to.txt"), "to");
    EXPECT_FALSE(files->copyFile(writable("from.txt").c_str(), writable("to.txt").c_str(), false));
    EXPECT_EQ(readFileBytes(writable("to.txt")), "to");
    EXPECT_TRUE(files->copyFile(writable("from.txt").c_str(), writable("to.txt").c_str(), true));
    EXPECT_EQ(readFileBytes(writable("to.txt")), "from");
    EXPECT_TRUE(
        files->copyFile(writable("from.txt").c_str(), writable("new/dir/c.txt").c_str(), false));
    EXPECT_EQ(readFileBytes(writable("new/dir/c.txt")), "from");
    EXPECT_FALSE(files->copyFile(writable("absent.txt").c_str(), writable("x.txt").c_str(), true));
}

TEST_F(CZFileUtilsTest, CopyAssetsDirCopiesAFolderOrAFileUnderItsOwnName) {
    std::string document = writable("doc");
    fs::create_directories(document);
    // Starts with a text so that the check for "" proves that a successful copy clears the reason.
    std::string reason = "untouched";
    EXPECT_TRUE(MutualJava::shareMutualJava()->copyAssetsDir("img", document.c_str(), &reason));
    EXPECT_EQ(reason, "");
    EXPECT_TRUE(
        MutualJava::shareMutualJava()->copyAssetsDir("rvqapzd.bat", document.c_str(), &reason));
    // The asset's own name is kept below the target, so "img" arrives as doc/img and not as loose
    // files in doc.
    EXPECT_EQ(readFileBytes(document + "/img/ui/a.png"), "png");
    EXPECT_EQ(readFileBytes(document + "/rvqapzd.bat"), readFileBytes(asset("rvqapzd.bat")));
}

// Guards against a copy that failed and was taken as done.
TEST_F(CZFileUtilsTest, CopyAssetsDirAnswersWhyACopyIsNotWhole) {
    std::string document = writable("doc");
    fs::create_directories(document);
    // A file where the copy's folder goes.
    writeFileBytes(document + "/img", "in the way");
    std::string reason;
    EXPECT_FALSE(MutualJava::shareMutualJava()->copyAssetsDir("img", document.c_str(), &reason));
    // The reason has to name the path that blocked the copy; the rest of its wording is left open.
    EXPECT_NE(reason.find(document + "/img"), std::string::npos) << reason;
}

// A game without fonts or sounds ships no font/ or sound_ios/.
TEST_F(CZFileUtilsTest, CopyAssetsDirOfAnAssetTheAppDoesNotShipCopiesNothing) {
    std::string document = writable("doc");
    fs::create_directories(document);
    std::string reason = "untouched";
    // A missing asset counts as success: the call answers true, clears the reason and creates no
    // empty folder.
    EXPECT_TRUE(
        MutualJava::shareMutualJava()->copyAssetsDir("no-such-asset", document.c_str(), &reason));
    EXPECT_EQ(reason, "");
    EXPECT_FALSE(fs::exists(document + "/no-such-asset"));
}
