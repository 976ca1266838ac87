/*
 * Exercises file lookup and reading against real files in a temporary folder. A name goes through
 * the search paths in order, then the resource root, and the path found is cached; reading and
 * property-list parsing build on that same lookup. The file utilities are a single shared
 * instance, so the fixture points them at its own folders before each test and clears them
 * afterwards. Changing the search paths or purging drops cached answers, and several tests depend
 * on doing a lookup before such a change. Parsed lists belong to the autorelease pool that is
 * current when they are read.
 */
#include "engine/platform/FileUtils.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/base/Assert.h"
#include "engine/base/AutoreleasePool.h"

namespace {

using engine::FileUtils;
using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

// Built from pointer and size, so zero bytes inside the data survive the comparison.
std::string asText(const engine::Data& data) {
    return std::string(reinterpret_cast<const char*>(data.bytes()), data.size());
}

// Layout below the temporary folder:
//   assets/            the resource root
//   assets/patch/      a relative search path
//   first/, second/    absolute search paths
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops here if no temporary folder was made; otherwise the paths below would be built on
        // an empty prefix.
        ASSERT_FALSE(dir_.path().empty());
        root_ = dir_ / "assets/";
        first_ = dir_ / "first/";
        second_ = dir_ / "second/";
        for (const std::string& folder : {root_, first_, second_}) {
            std::filesystem::create_directories(folder);
        }
        files_ = FileUtils::getInstance();
        files_->setResourceRoot(root_);
        files_->setSearchPaths({});
        // Collects assertion messages so a test can compare them. The handler captures this
        // fixture, so it must be removed before the fixture is destroyed.
        engine::setAssertHandler([this](const char* message) {
            asserts_.push_back(message);
            return true;
        });
    }
    // Undoes what SetUp put into shared state. The folders of this test must not stay registered
    // for the next user of the instance.
    void TearDown() override {
        engine::setAssertHandler(nullptr);
        files_->setSearchPaths({});
        files_->setResourceRoot("");
    }

    TempDir dir_;
    std::string root_, first_, second_;
    FileUtils* files_ = nullptr;
    std::vector<std::string> asserts_;
    // Declared last and so destroyed first: objects autoreleased outside an inner pool are
    // released while the other members still exist.
    engine::AutoreleasePool pool_;
};

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderThenTheResourceRoot) {
    writeFileBytes(first_ + "both.txt", "first");
    writeFileBytes(second_ + "both.txt", "second");
    writeFileBytes(root_ + "both.txt", "root");
    writeFileBytes(second_ + "later.txt", "second");
    writeFileBytes(root_ + "later.txt", "root");
    writeFileBytes(root_ + "img/only-root.png", "root");

    // "both.txt" lies in all three folders and comes from the first. "later.txt" is missing there,
    // so the second folder answers before the root does. The image is found nowhere but in the
    // root.
    files_->setSearchPaths({first_, second_});
    EXPECT_EQ(files_->fullPathForFilename("both.txt"), first_ + "both.txt");
    EXPECT_EQ(asText(files_->getFileData("both.txt", "rb")), "first");
    EXPECT_EQ(files_->fullPathForFilename("later.txt"), second_ + "later.txt");
    EXPECT_EQ(files_->fullPathForFilename("img/only-root.png"), root_ + "img/only-root.png");

    // A new order answers at once: changing the paths drops the cached answers.
    files_->setSearchPaths({second_, first_});
    EXPECT_EQ(asText(files_->getFileData("both.txt", "rb")), "second");
    files_->setSearchPaths({});
    EXPECT_EQ(asText(files_->getFileData("both.txt", "rb")), "root");
}

TEST_F(FileUtilsTest, EntriesEndWithASlashAndRelativeOnesLieBelowTheRoot) {
    writeFileBytes(root_ + "patch/a.txt", "patched");
    writeFileBytes(root_ + "a.txt", "plain");

    // The first entry is relative and the second has lost its final slash. The stored list shows
    // "patch/" still relative, with the slash restored on both; the root is joined on only when a
    // name is looked up.
    files_->setSearchPaths({"patch", first_.substr(0, first_.size() - 1)});
    files_->addSearchPath(second_);
    EXPECT_EQ(files_->getSearchPaths(), (std::vector<std::string>{"patch/", first_, second_}));
    EXPECT_EQ(files_->getResourceRoot(), root_);
    EXPECT_EQ(files_->fullPathForFilename("a.txt"), root_ + "patch/a.txt");
}

TEST_F(FileUtilsTest, AnAddedSearchPathShadowsWhatTheRootAnsweredBefore) {
    writeFileBytes(root_ + "a.txt", "root");
    // This lookup puts the root's answer in the cache. Without it, the test would pass even if
    // adding a path kept stale answers.
    EXPECT_EQ(files_->fullPathForFilename("a.txt"), root_ + "a.txt");
    writeFileBytes(first_ + "a.txt", "first");
    files_->addSearchPath(first_);
    EXPECT_EQ(files_->fullPathForFilename("a.txt"), first_ + "a.txt");
}

TEST_F(FileUtilsTest, ACachedAnswerHoldsUntilTheCacheIsPurged) {
    files_->setSearchPaths({first_, second_});
    writeFileBytes(second_ + "version.txt", "1.0.0.1");
    EXPECT_EQ(files_->fullPathForFilename("version.txt"), second_ + "version.txt");

    // A better placed copy appears after the answer was cached. Lookup and read both stay with the
    // second folder, so code that writes new files into a search path has to purge before it can
    // see them.
    writeFileBytes(first_ + "version.txt", "1.0.0.2");
    EXPECT_EQ(files_->fullPathForFilename("version.txt"), second_ + "version.txt");
    EXPECT_EQ(asText(files_->getFileData("version.txt", "rb")), "1.0.0.1");

    files_->purgeCachedEntries();
    EXPECT_EQ(files_->fullPathForFilename("version.txt"), first_ + "version.txt");
    EXPECT_EQ(asText(files_->getFileData("version.txt", "rb")), "1.0.0.2");
}

TEST_F(FileUtilsTest, MissesAndDeletedFilesAreLookedUpAfresh) {
    files_->setSearchPaths({first_, second_});
    // A miss returns the name unchanged, so the result alone doesn't prove that a file exists;
    // `isFileExist` does.
    EXPECT_EQ(files_->fullPathForFilename("late.txt"), "late.txt");
    EXPECT_FALSE(files_->isFileExist("late.txt"));

    writeFileBytes(second_ + "late.txt", "late");
    // Found without a purge, so the earlier miss wasn't remembered. Only hits are cached.
    EXPECT_TRUE(files_->isFileExist("late.txt"));
    EXPECT_EQ(files_->fullPathForFilename("late.txt"), second_ + "late.txt");

    writeFileBytes(root_ + "late.txt", "root");
    // The cached path now points to a deleted file. The lookup notices this and searches again,
    // reaching the root's copy.
    std::filesystem::remove(second_ + "late.txt");
    EXPECT_EQ(files_->fullPathForFilename("late.txt"), root_ + "late.txt");
    std::filesystem::remove(root_ + "late.txt");
    EXPECT_FALSE(files_->isFileExist("late.txt"));
    EXPECT_TRUE(files_->getFileData("late.txt", "rb").isNull());
}

TEST_F(FileUtilsTest, AbsoluteNamesAreUsedAsGiven) {
    const struct {
        const char* path;
        bool absolute;
    } cases[] = {{"/", true},        {"/data/x.png", true}, {"x.png", false},
                 {"./x.png", false}, {"../x.png", false},   {"", false}};
    // A leading slash decides it. Dot forms and the empty name count as relative.
    for (const auto& c : cases) EXPECT_EQ(files_->isAbsolutePath(c.path), c.absolute) << c.path;

    writeFileBytes(root_ + "x.txt", "relative");
    std::string outside = dir_ / "x.txt";
    writeFileBytes(outside, "absolute");
    // A search path is set, and the root holds its own "x.txt", to show that neither is put in
    // front of an absolute name.
    files_->setSearchPaths({first_});
    EXPECT_EQ(files_->fullPathForFilename(outside), outside);
    EXPECT_EQ(asText(files_->getFileData(outside, "rb")), "absolute");
    EXPECT_TRUE(files_->isFileExist(outside));

    std::string missing = dir_ / "missing.txt";
    // A missing absolute path also comes back as given; the existence check and the null data
    // reveal the miss.
    EXPECT_EQ(files_->fullPathForFilename(missing), missing);
    EXPECT_FALSE(files_->isFileExist(missing));
    EXPECT_TRUE(files_->getFileData(missing, "rb").isNull());
}

TEST_F(FileUtilsTest, ARelativeNameIsNotLookedUpInTheWorkingDirectory) {
    std::string cwd = std::filesystem::current_path().string();
    // The working directory belongs to the whole process. Results are therefore stored first and
    // the old directory restored before they are judged.
    std::filesystem::current_path(first_);
    writeFileBytes(first_ + "cwd-only.txt", "cwd");
    bool found = files_->isFileExist("cwd-only.txt");
    std::size_t size = files_->getFileData("cwd-only.txt", "rb").size();
    std::filesystem::current_path(cwd);
    EXPECT_FALSE(found);
    EXPECT_EQ(size, 0u);
}

TEST_F(FileUtilsTest, ReadsTheExactBytesInEveryReadMode) {
    // The explicit length of 17 keeps the text after the embedded zero, where a plain C string
    // would end at 10 bytes. The samples cover a CR LF pair, a zero, a lone newline and a byte
    // that isn't valid UTF-8.
    const std::string bytes("line\r\nzero\0byte\n\xff", 17);
    writeFileBytes(root_ + "raw.bin", bytes);
    // The text modes must return the same bytes as "rb", with no newline translation.
    for (const char* mode : {"rb", "r", "rt"}) {
        EXPECT_EQ(asText(files_->getFileData("raw.bin", mode)), bytes) << mode;
    }
    EXPECT_TRUE(asserts_.empty());
}

TEST_F(FileUtilsTest, RefusesModesThatWriteAndLeavesTheFileAlone) {
    writeFileBytes(root_ + "keep.txt", "keep me");
    // The cast gives the null entry the same type as the literals, which the braced list needs to
    // deduce one element type.
    for (const char* mode :
         {"w", "wb", "a", "r+", "rb+", "w+", "", static_cast<const char*>(nullptr)}) {
        EXPECT_TRUE(files_->getFileData("keep.txt", mode).isNull()) << (mode ? mode : "null");
    }
    // Opening with "w" would have emptied the file, so unchanged content shows that the mode was
    // rejected before any open.
    EXPECT_EQ(readFileBytes(root_ + "keep.txt"), "keep me");
    // One message for each of the eight modes, the empty and the null one included.
    EXPECT_EQ(asserts_, std::vector<std::string>(8, "Invalid parameters."));
}

TEST_F(FileUtilsTest, ReadsNothingFromWhatIsNotAReadableFile) {
    writeFileBytes(root_ + "empty.txt", "");
    std::filesystem::create_directories(root_ + "folder");
    for (const char* name : {"missing.txt", "empty.txt", "folder", "", "folder/"}) {
        // An empty file gives null data just as a missing one does, so callers can't tell them
        // apart by reading. The existence checks below separate them: the empty file exists, while
        // a folder doesn't count as a file.
        EXPECT_TRUE(files_->getFileData(name, "rb").isNull()) << name;
    }
    EXPECT_FALSE(files_->isFileExist("folder"));
    EXPECT_TRUE(files_->isFileExist("empty.txt"));
    EXPECT_EQ(files_->fullPathForFilename(""), "");
}

TEST_F(FileUtilsTest, WritablePathAlwaysEndsWithASlashAndExists) {
    // Kept for the last line of the test, because TearDown doesn't restore the writable path.
    std::string previous = files_->getWritablePath();
    ASSERT_FALSE(previous.empty());
    EXPECT_EQ(previous.back(), '/');

    std::string fresh = dir_ / "writable/deeper";
    // Two missing levels are created by this one call. Passing the path with its slash later must
    // not add a second one.
    files_->setWritablePath(fresh);
    EXPECT_EQ(files_->getWritablePath(), fresh + "/");
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
    files_->setWritablePath(fresh + "/");
    EXPECT_EQ(files_->getWritablePath(), fresh + "/");
    files_->setWritablePath(previous);
}

TEST_F(FileUtilsTest, PathsRelativeToAFileTakeItsDirectory) {
    const struct {
        const char* name;
        const char* relativeTo;
        const char* expected;
    } cases[] = {
        {"main_0.png", "img/ui/main.plist", "img/ui/main_0.png"},
        {"fire.png", "fire.plist", "fire.png"},
        {"b.png", "/abs/dir/", "/abs/dir/b.png"},
        {"/abs/b.png", "img/ui/main.plist", "/abs/b.png"},
        {"sub/c.png", "a/b.plist", "a/sub/c.png"},
    };
    for (const auto& c : cases) {
        // The part of the second name up to its last slash is put before the first: "a/b.plist"
        // gives "a/", and "sub/c.png" becomes "a/sub/c.png". With no slash nothing is added, and
        // an absolute first name is left alone. The test creates none of these files, so the
        // result doesn't depend on their existence.
        EXPECT_EQ(files_->fullPathFromRelativeFile(c.name, c.relativeTo), c.expected)
            << c.name << " beside " << c.relativeTo;
    }
}

// A sprite-frame list as the texture packer writes it: frames and metadata.
const char kFrameList[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
    <dict>
        <key>frames</key>
        <dict>
            <key>loading0001.png</key>
            <dict>
                <key>frame</key>
                <string>{{2,2},{64,32}}</string>
                <key>offset</key>
                <string>{0,-1}</string>
                <key>rotated</key>
                <true/>
                <key>sourceColorRect</key>
                <string>{{0,1},{64,32}}</string>
                <key>sourceSize</key>
                <string>{64,34}</string>
            </dict>
            <key>loading0002.png</key>
            <dict>
                <key>frame</key>
                <string>{{68,2},{64,32}}</string>
                <key>rotated</key>
                <false/>
                <key>aliases</key>
                <array>
                    <string>spin.png</string>
                    <string>wait.png</string>
                </array>
            </dict>
        </dict>
        <key>metadata</key>
        <dict>
            <key>format</key>
            <integer>2</integer>
            <key>realTextureFileName</key>
            <string>loading.png</string>
            <key>size</key>
            <string>{256,128}</string>
            <key>textureFileName</key>
            <string>loading.png</string>
            <key>premultiplyAlpha</key>
            <false/>
            <key>scale</key>
            <real>1.5</real>
        </dict>
    </dict>
</plist>
)";

TEST_F(FileUtilsTest, ReadsASpriteFrameListThroughTheSearchPaths) {
    writeFileBytes(first_ + "img/effect/loading.plist", kFrameList);
    // A valid but empty list in the root: if the search path were ignored, the parse would succeed
    // and the key check would fail.
    writeFileBytes(root_ + "img/effect/loading.plist", "<plist><dict/></plist>");
    files_->setSearchPaths({first_});

    // Counted before the inner pool opens and compared after it closes, so an object leaked by the
    // parser shows as a difference.
    long before = engine::Ref::liveObjectCount();
    {
        engine::AutoreleasePool frame;
        engine::Dictionary* list = files_->dictionaryWithContentsOfFile("img/effect/loading.plist");
        ASSERT_NE(list, nullptr);
        // The caller receives the list autoreleased and must retain it to use it beyond this pool.
        EXPECT_TRUE(frame.contains(list));
        EXPECT_EQ(list->allKeys(), (std::vector<std::string>{"frames", "metadata"}));

        engine::Dictionary* frames = list->dictionaryForKey("frames");
        ASSERT_NE(frames, nullptr);
        EXPECT_EQ(frames->count(), 2u);
        engine::Dictionary* first = frames->dictionaryForKey("loading0001.png");
        ASSERT_NE(first, nullptr);
        // Rectangles and sizes stay plain text at this level; splitting them into numbers is left
        // to the reader of the list.
        EXPECT_EQ(first->valueForKey("frame")->bytes(), "{{2,2},{64,32}}");
        EXPECT_TRUE(first->valueForKey("rotated")->boolValue());
        EXPECT_EQ(first->valueForKey("sourceSize")->bytes(), "{64,34}");

        engine::Dictionary* second = frames->dictionaryForKey("loading0002.png");
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(second->valueForKey("rotated")->boolValue());
        // The untyped getter is used here, so the cast checks at run time that the element became
        // an array.
        auto* aliases = dynamic_cast<engine::Array*>(second->objectForKey("aliases"));
        ASSERT_NE(aliases, nullptr);
        ASSERT_EQ(aliases->count(), 2u);
        EXPECT_EQ(static_cast<engine::String*>(aliases->objectAtIndex(1))->bytes(), "wait.png");

        engine::Dictionary* metadata = list->dictionaryForKey("metadata");
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->valueForKey("format")->intValue(), 2);
        EXPECT_FLOAT_EQ(metadata->valueForKey("scale")->floatValue(), 1.5f);
        EXPECT_FALSE(metadata->valueForKey("premultiplyAlpha")->boolValue());
        // Joins the texture name with the list's own directory. The result is still a relative
        // name, which has to go through the search paths again.
        EXPECT_EQ(
            files_->fullPathFromRelativeFile(metadata->valueForKey("textureFileName")->bytes(),
                                             "img/effect/loading.plist"),
            "img/effect/loading.png");
    }
    EXPECT_EQ(engine::Ref::liveObjectCount(), before);
}

TEST_F(FileUtilsTest, APropertyListThatCannotBeReadGivesNull) {
    // Ends inside an open dictionary, after a key that has no value.
    writeFileBytes(root_ + "broken.plist", "<plist><dict><key>a</key>");
    writeFileBytes(root_ + "list.plist", "<plist><array><integer>1</integer></array></plist>");
    EXPECT_EQ(files_->dictionaryWithContentsOfFile("missing.plist"), nullptr);
    EXPECT_EQ(files_->dictionaryWithContentsOfFile("broken.plist"), nullptr);
    // The file is well formed, but its top level is an array. The dictionary reader answers null
    // instead of converting, and the array reader accepts the same file.
    EXPECT_EQ(files_->dictionaryWithContentsOfFile("list.plist"), nullptr);
    engine::Array* list = files_->arrayWithContentsOfFile("list.plist");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 1u);
}

// The upgrade thread resolves names while the main thread re-points the search
// paths; every answer must be one of the two real files.
TEST_F(FileUtilsTest, LookupsFromAWorkerSeeOneSearchPathOrderOrTheOther) {
    writeFileBytes(first_ + "shared.txt", "first");
    writeFileBytes(second_ + "shared.txt", "second");
    files_->setSearchPaths({first_, second_});
    // Both are shared between the threads: the worker sets the flag to end the main loop and
    // counts bad answers for the check after the join.
    std::atomic<bool> done{false};
    std::atomic<int> wrongAnswers{0};
    std::thread worker([&] {
        for (int i = 0; i < 5000; ++i) {
            std::string path = files_->fullPathForFilename("shared.txt");
            // The file exists in both folders, so either order finds it. A lookup that saw a
            // half-changed list could return the bare name, which counts as wrong.
            if (path != first_ + "shared.txt" && path != second_ + "shared.txt") ++wrongAnswers;
        }
        done = true;
    });
    // Runs for as long as the worker does. Even rounds put the second folder first, odd rounds the
    // first, and each third round also purges, so lookups meet both filled and emptied caches.
    for (int i = 0; !done; ++i) {
        files_->setSearchPaths(i % 2 ? std::vector<std::string>{first_, second_}
                                     : std::vector<std::string>{second_, first_});
        if (i % 3 == 0) files_->purgeCachedEntries();
    }
    // The worker uses locals by reference, so it has to finish before they go out of scope.
    worker.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    // The loop may have stopped on either order, so a known one is set before the final check.
    files_->setSearchPaths({first_, second_});
    EXPECT_EQ(files_->fullPathForFilename("shared.txt"), first_ + "shared.txt");
}

}  // namespace
