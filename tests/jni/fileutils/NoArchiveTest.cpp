// The file access layer in a process whose assets hold no main archive.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "storage/CZFileUtils.h"

TEST(NoArchiveTest, ArchiveLookupsFindNothingWhileFilesStillRead) {
    testing_support::TempDir assets;
    testing_support::TempDir writable;
    testing_support::writeFileBytes(assets / "luaScript/main.lua", "print('disk')");
    engine::FileUtils::getInstance()->setResourceRoot(assets.path());
    engine::FileUtils::getInstance()->setWritablePath(writable.path());
    engine::AutoreleasePool pool;

    CZFileUtils* files = CZFileUtils::shareFileUtils();
    EXPECT_EQ(files->getFilePacker()->GetFileCount(), 0);
    EXPECT_EQ(files->getEncryptedFileData("luaScript/main.lua"), nullptr);
    engine::String* disk = files->getFileData("luaScript/main.lua");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->bytes(), "print('disk')");
    // Without a Java side the directory work answers false.
    EXPECT_FALSE(files->createDirectory((writable / "d").c_str()));
}
