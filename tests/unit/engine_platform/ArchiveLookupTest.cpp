// The archive reads through the engine's file utilities, so a relative archive
// name follows the search paths: first the copy in the application package,
// then, once the document directory leads the search, the updated copy.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/platform/FileUtils.h"
#include "storage/FilePacker.h"

namespace {

using engine::FileUtils;

// The length comes from `size`, so the entry needs no terminating zero. An absent entry becomes a
// visible marker, which keeps it distinct from an empty one.
std::string entryText(FilePacker& archive, const std::string& name) {
    unsigned int size = 0;
    unsigned char* bytes = archive.getfiledata(name, &size);
    return bytes ? std::string(reinterpret_cast<char*>(bytes), size) : "<absent>";
}

// Returns void because the ASSERT macros need that. A failed one leaves this helper only, and the
// calling test runs on.
void saveArchive(const std::string& path, const std::string& script) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FilePacker archive("archive-key-text", "");
    ASSERT_TRUE(archive.AddFile("luaScript/main.lua",
                                reinterpret_cast<const unsigned char*>(script.data()),
                                static_cast<unsigned int>(script.size())));
    ASSERT_TRUE(archive.Save(path));
}

TEST(ArchiveLookup, ARelativeArchiveNameFollowsTheSearchPaths) {
    testing_support::TempDir dir;
    std::string assets = dir / "assets/";
    std::string document = dir / "writable//1001/";
    saveArchive(assets + "rvqapzd.bat", "print('shipped')");
    saveArchive(document + "rvqapzd.bat", "print('updated')");

    FileUtils* files = FileUtils::getInstance();
    files->setResourceRoot(assets);
    // The file utilities are one shared instance, so paths left by earlier code are cleared before
    // the first lookup.
    files->setSearchPaths({});
    FilePacker archive("archive-key-text", "");
    ASSERT_TRUE(archive.Load("rvqapzd.bat"));
    EXPECT_EQ(entryText(archive, "luaScript/main.lua"), "print('shipped')");

    files->setSearchPaths({dir / "writable//1001"});
    // Loading again into the same object replaces its entries: the script now reads "updated"
    // although the shipped copy is still below the resource root.
    ASSERT_TRUE(archive.Load("rvqapzd.bat"));
    EXPECT_EQ(entryText(archive, "luaScript/main.lua"), "print('updated')");

    files->setSearchPaths({});
    files->setResourceRoot(dir / "nowhere");
    EXPECT_FALSE(archive.Load("rvqapzd.bat"));
    // A failed load leaves the archive empty. Entries from the previous load don't survive it.
    EXPECT_EQ(archive.GetFileCount(), 0);
    files->setResourceRoot("");
}

}  // namespace
