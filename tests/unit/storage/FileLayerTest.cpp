// The core's native file operations, and the script-facing ones that go to the
// installed host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "storage/CZFileUtils.h"
#include "storage/StoragePlatform.h"
#include "util/CZHost.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

// The overload with an error code answers false where the other one would throw, for example when
// a parent directory cannot be read.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

TEST(NativeFileLayerTest, DirectoriesAreMadeWithTheirParentsAndRemovedWithTheirContents) {
    TempDir root;
    // Three levels, none of which exists yet, so one call has to make them all.
    const std::string nested = root / "a/b/c";
    EXPECT_FALSE(storage_platform::isDirectory(nested));
    EXPECT_TRUE(storage_platform::createDirectory(nested));
    EXPECT_TRUE(storage_platform::isDirectory(nested));
    EXPECT_TRUE(storage_platform::createDirectory(nested)) << "an existing one is fine";

    writeFileBytes(root / "in-the-way", "x");
    // A plain file at that path makes the call fail, unlike an existing directory, and the file is
    // not replaced.
    EXPECT_FALSE(storage_platform::createDirectory(root / "in-the-way"));
    EXPECT_FALSE(storage_platform::isDirectory(root / "in-the-way"));

    writeFileBytes(root / "a/b/c/file.txt", "content");
    EXPECT_TRUE(storage_platform::removeAll(root / "a"));
    EXPECT_FALSE(exists(root / "a"));
    // Works on a single file as well as on a tree.
    EXPECT_TRUE(storage_platform::removeAll(root / "in-the-way"));
    EXPECT_FALSE(exists(root / "in-the-way"));
    // A missing path counts as failure, so a caller that only wants the path gone must not treat
    // false as an error by itself.
    EXPECT_FALSE(storage_platform::removeAll(root / "absent")) << "nothing went";
}

// Each row names a path, the bytes to write and the file expected afterwards. The first row starts
// from a longer file, so leftover bytes of the old content would show.
TEST(NativeFileLayerTest, WriteFileDataReplacesCreatesOrRefuses) {
    TempDir root;
    writeFileBytes(root / "old.txt", "the old and longer content");
    struct Case {
        const char* name;
        std::string path;
        const char* data;
        // The length is given separately because the data may contain zero bytes; it also tells an
        // empty write (null, 0) from a refused one (null, 4).
        size_t length;
        bool written;
        const char* content;  // null: no file afterwards
    };
    const std::vector<Case> cases = {
        {"replaces an existing file", root / "old.txt", "new", 3, true, "new"},
        {"keeps zero bytes", root / "zeros.bin", "a\0b", 3, true, "a\0b"},
        {"no data and no length makes an empty file", root / "empty.txt", nullptr, 0, true, ""},
        {"no data with a length is refused", root / "refused.txt", nullptr, 4, false, nullptr},
        {"a missing directory is not made", root / "missing/x.txt", "x", 1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storage_platform::writeFileData(c.path, c.data, c.length), c.written);
        if (c.content) {
            // Builds the expected text with the length, since "a\0b" taken as a C string would end
            // after one byte.
            EXPECT_EQ(readFileBytes(c.path), std::string(c.content, c.length));
        } else {
            // The paths of the refused rows do not exist beforehand, so this shows that a refusal
            // leaves not even an empty file.
            EXPECT_FALSE(exists(c.path));
        }
    }
}

TEST(NativeFileLayerTest, FileMd5IsLowercaseHexWithTheSizeOrEmptyWhenUnreadable) {
    TempDir root;
    writeFileBytes(root / "abc.txt", "abc");
    unsigned long size = 0;
    EXPECT_EQ(storage_platform::fileMD5(root / "abc.txt", &size),
              "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(size, 3u);
    // Any value other than a plausible result will do: it shows that a failed read returns "" and
    // does not write the size.
    size = 77;
    EXPECT_EQ(storage_platform::fileMD5(root / "absent.txt", &size), "");
    EXPECT_EQ(size, 77u) << "untouched";
    EXPECT_EQ(CZFileUtils::shareFileUtils()->getFileMD5((root / "abc.txt").c_str()),
              "900150983cd24fb0d6963f7d28e17f72")
        << "the file layer's own";
}

// Records each call and answers with what the test chose.
class RecordingHost : public CZHost {
public:
    // The object installs itself as the process-wide host for its own lifetime and removes itself
    // at the end. Only one may live at a time, because the destructor installs null and does not
    // bring back an earlier host.
    RecordingHost() { CZHost::install(this); }
    ~RecordingHost() override { CZHost::install(nullptr); }

    std::vector<std::string> calls;
    // What the boolean operations return. The numeric ones turn it into a fixed value or 0, for
    // example 5 or 0 for GetCurTimeFrom1970.
    bool answer = true;

    bool createDirectory(const char* path) override { return record("createDirectory", path); }
    bool isDirectoryExists(const char* path) override { return record("isDirectoryExists", path); }
    bool removeDirectory(const char* path) override { return record("removeDirectory", path); }
    // The arguments are joined by commas and the flag is written as a word, so one string shows
    // their order and values: "copyFile(/w/a,/w/b,false)".
    bool copyFile(const char* source, const char* destination, bool overwrite) override {
        return record("copyFile", std::string(source) + "," + destination + "," +
                                      (overwrite ? "true" : "false"));
    }
    bool deleteFile(const char* path) override { return record("deleteFile", path); }
    // The string the caller passes for output is left as it was, and it does not appear in the
    // record.
    bool copyAssetsDir(const char* source, const char* directory, std::string*) override {
        return record("copyAssetsDir", std::string(source) + "," + directory);
    }
    bool isWIFIEnabled() override { return record("isWIFIEnabled", ""); }
    unsigned int getNetState() override { return record("getNetState", "") ? ConnWiFi : 0; }
    int64_t GetCurTimeFrom1970() override { return record("GetCurTimeFrom1970", "") ? 5 : 0; }
    int64_t GetUnixTimeFromStringTime(const char* text) override {
        return record("GetUnixTimeFromStringTime", text) ? 6 : 0;
    }
    // Only the fact of the call is kept; none of its arguments is recorded.
    void MessageBox(const char*, const char*, int, const CGameUtility::MessageBoxParams&) override {
        record("MessageBox", "");
    }
    void openExplorer(const char* url) override { record("openExplorer", url); }
    void enabledScreenLocked(bool enabled) override {
        record("enabledScreenLocked", enabled ? "true" : "false");
    }

private:
    // Adds "name(arguments)" to calls and returns the chosen answer, so the order of calls is the
    // order in the vector.
    bool record(const char* name, const std::string& arguments) {
        calls.push_back(std::string(name) + "(" + arguments + ")");
        return answer;
    }
};

TEST(HostFileOperationsTest, TheScriptFacingOperationsGoToTheHostUnchanged) {
    CZFileUtils* files = CZFileUtils::shareFileUtils();
    struct Case {
        // Serves both as the label of the row and as the exact record the host must end up with,
        // so it has to match the format that record builds.
        const char* call;
        bool (*run)(CZFileUtils*);
    };
    const std::vector<Case> cases = {
        {"createDirectory(/w/新)", [](CZFileUtils* f) { return f->createDirectory("/w/新"); }},
        {"isDirectoryExists(/w/d)", [](CZFileUtils* f) { return f->isDirectoryExists("/w/d"); }},
        {"removeDirectory(/w/d)", [](CZFileUtils* f) { return f->removeDirectory("/w/d"); }},
        {"copyFile(/w/a,/w/b,false)",
         [](CZFileUtils* f) { return f->copyFile("/w/a", "/w/b", false); }},
        {"deleteFile(/w/a)", [](CZFileUtils* f) { return f->deleteFile("/w/a"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Trying both answers catches an operation that returns a constant instead of what the
        // host said.
        for (bool answer : {true, false}) {
            // A new host for each round starts with no calls, so comparing the whole vector also
            // shows that the operation reached the host exactly once.
            RecordingHost host;
            host.answer = answer;
            EXPECT_EQ(c.run(files), answer) << "the host's answer, unchanged";
            EXPECT_EQ(host.calls, std::vector<std::string>{c.call});
        }
    }
}

// Needs no host installed, which holds after the tests above because their hosts remove
// themselves. The disk is looked at directly, to show that there is no fallback to native file
// operations.
TEST(HostFileOperationsTest, WithoutAHostTheyAnswerFalseAndTouchNothing) {
    TempDir root;
    const std::string directory = root / "d";
    CZFileUtils* files = CZFileUtils::shareFileUtils();
    EXPECT_FALSE(files->createDirectory(directory.c_str()));
    EXPECT_FALSE(exists(directory));
    writeFileBytes(root / "f.txt", "kept");
    EXPECT_FALSE(files->deleteFile((root / "f.txt").c_str()));
    EXPECT_EQ(readFileBytes(root / "f.txt"), "kept");
    // The directory does exist on disk, so false here means that nobody was asked, not that it is
    // absent.
    EXPECT_FALSE(files->isDirectoryExists(root.path().c_str())) << "no host, no answer";
}

}  // namespace
