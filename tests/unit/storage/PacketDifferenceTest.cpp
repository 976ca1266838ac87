/*
 * Tests the byte format and the list rules of PacketDifference, the record list of an update
 * package. The format tests push records, turn the list into a string with saved() and compare
 * bytes; the loading tests pass such a string, sometimes altered by hand, to loaded() and query
 * the result. Both helpers use a little-endian CMemoryStream, so expected numbers are written low
 * byte first. The last test takes the list from a FilePacker entry instead of a bare stream.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qev/BuildSettings.h"
#include "storage/FilePacker.h"
#include "storage/MemoryStream.h"
#include "storage/PacketDifference.h"

namespace {

std::string saved(const PacketDifference& list) {
    // 64 is only the starting size: the list in roundTripInNameOrder takes 87 bytes, so saving has
    // to be able to grow the block.
    DataBlock block(64);
    CMemoryStream stream(&block, CMemoryStream::LittleEndian);
    list.SaveToStream(stream);
    return std::string(block.rd_ptr(), block.length());
}

PacketDifference loaded(const std::string& bytes) {
    // One byte more than the input keeps the block from having size zero when bytes is empty. The
    // expectation on the load applies to all callers, so even the cut-off list further down has to
    // load with true.
    DataBlock block(bytes.size() + 1);
    block.copy(bytes.data(), bytes.size());
    CMemoryStream stream(&block, CMemoryStream::LittleEndian);
    PacketDifference list;
    EXPECT_TRUE(list.LoadFromStream(stream));
    return list;
}

const std::string kMd5(32, 'f');

TEST(PacketDifference, deletedRecordLayout) {
    PacketDifference list;
    list.pushFileDeleted("img/a.png", 4, kMd5, false, false);
    // The lengths are spelled out because the pieces contain NUL bytes. In order: count 1, name
    // length 9 in two bytes, the name, size 4 in four bytes, type 2, md5 length 0x20 = 32, the md5
    // and two zero flags.
    const std::string expected = std::string("\x01\x00\x00\x00", 4) + std::string("\x09\x00", 2) +
                                 "img/a.png" + std::string("\x04\x00\x00\x00", 4) + "\x02" +
                                 std::string("\x20\x00", 2) + kMd5 + std::string("\x00\x00", 2);
    EXPECT_EQ(saved(list), expected);
}

// The push call takes isDir before encrypt, while the stream holds them the other way round. Only
// opposite values make a swap visible.
TEST(PacketDifference, flagsAreStoredEncryptFirst) {
    PacketDifference list;
    list.pushFileAdded("d", 0, "", /*isDir=*/true, /*encrypt=*/false);
    const std::string bytes = saved(list);
    // count, name, size, type, md5 length: then encrypt 0, isDir 1.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x00\x01", 2));
}

TEST(PacketDifference, onlyModifiedRecordsCarryTheSecondPair) {
    PacketDifference added, modified;
    added.pushFileAdded("n", 1, "m1", false, true);
    modified.pushFileModified("n", 1, "m1", 9, "m2", false, true);
    const std::string a = saved(added), m = saved(modified);
    // This is offset 11. The added record's list has 18 bytes, so the 6 after the type are md5
    // length, md5 and flags; they are the same in both lists, and the modified one goes on at 18
    // with size2 and a length-prefixed md5_2.
    const size_t typeAt = 4 + 2 + 1 + 4;  // count, name "n", size
    EXPECT_EQ(a[typeAt], 1);
    EXPECT_EQ(m[typeAt], 3);
    EXPECT_EQ(m.substr(0, typeAt), a.substr(0, typeAt));
    EXPECT_EQ(m.substr(typeAt + 1, a.size() - typeAt - 1), a.substr(typeAt + 1));
    EXPECT_EQ(m.substr(a.size()), std::string("\x09\x00\x00\x00\x02\x00", 6) + "m2");
}

TEST(PacketDifference, roundTripInNameOrder) {
    PacketDifference list;
    list.pushFileAdded("luaScript/main.lua", 10, "a", false, true);
    list.pushFileModified("img/a.png", 1, "b", 2, "c", false, false);
    list.pushFileDeleted("config/a.json", 3, "d", false, true);
    PacketDifference back = loaded(saved(list));
    std::vector<std::string> names;
    back.getFileNames(names);
    // The pushes ran in the reverse of this order, so it cannot come from insertion.
    EXPECT_EQ(names,
              (std::vector<std::string>{"config/a.json", "img/a.png", "luaScript/main.lua"}));
    const auto* img = back.getFileDiff("img/a.png");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->type, PacketDifference::Modified);
    EXPECT_EQ(img->size2, 2u);
    EXPECT_EQ(img->md5_2, "c");
    EXPECT_FALSE(img->encrypt);
    EXPECT_TRUE(back.getFileDiff("config/a.json")->encrypt);
    EXPECT_EQ(back.getFileDiff("nope"), nullptr);
}

TEST(PacketDifference, emptyStreamAndZeroCountLoadEmpty) {
    EXPECT_EQ(loaded("").count(), 0);
    EXPECT_EQ(loaded(std::string(4, '\0')).count(), 0);
}

TEST(PacketDifference, duplicateNamesKeepTheFirstRecord) {
    PacketDifference first, second;
    first.pushFileAdded("same", 1, "first", false, true);
    second.pushFileDeleted("same", 2, "second", false, false);
    std::string a = saved(first), b = saved(second);
    // Two records under one count.
    std::string both = std::string("\x02\x00\x00\x00", 4) + a.substr(4) + b.substr(4);
    PacketDifference list = loaded(both);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.getFileDiff("same")->md5, "first");
    // A push of a known name still returns true, so the return value does not tell whether the
    // record was stored.
    EXPECT_TRUE(list.pushFileDeleted("same", 0, "x", false, false));
    EXPECT_EQ(list.getFileDiff("same")->md5, "first");  // push keeps the existing entry
}

TEST(PacketDifference, truncatedListYieldsDamagedRecordsAndStops) {
    PacketDifference list;
    list.pushFileAdded("abc", 1, "m", false, true);
    std::string bytes = saved(list);
    bytes.replace(0, 4, std::string("\xff\xff\xff\x7f", 4));  // a count of two billion
    // Cut inside the record's md5: the record keeps its name and type, loses its md5;
    // everything after the end collapses into one empty-named record of type 0.
    PacketDifference damaged = loaded(bytes.substr(0, bytes.size() - 3));
    // The full list is 19 bytes; without the last 3 it ends right after the md5 length, which
    // still promises one character. Whatever the count claims, only abc and the empty-named record
    // may result.
    EXPECT_EQ(damaged.count(), 2);
    ASSERT_NE(damaged.getFileDiff("abc"), nullptr);
    EXPECT_EQ(damaged.getFileDiff("abc")->type, 1);
    EXPECT_EQ(damaged.getFileDiff("abc")->md5, "");
    const auto* empty = damaged.getFileDiff("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->type, 0);
}

TEST(PacketDifference, removeAndClear) {
    PacketDifference list;
    list.pushFileAdded("a", 0, "", false, false);
    list.pushFileAdded("b", 0, "", false, false);
    EXPECT_TRUE(list.removeWithFileName("a"));
    EXPECT_FALSE(list.removeWithFileName("a"));
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

}  // namespace

// The list of an update package comes from its index entry; a package without
// one has an empty list, also when the object held an earlier list.
TEST(PacketDifference, loadsThePackageIndexEntryOrAnEmptyList) {
    PacketDifference written;
    written.pushFileAdded("img/a.png", 3, kMd5, false, false);
    written.pushFileDeleted("luaScript/old.lua", 2, kMd5, false, true);
    const std::string index = saved(written);
    struct Case {
        const char* label;
        bool withIndex;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"with an index", true, {"img/a.png", "luaScript/old.lua"}},
        {"without an index", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FilePacker package(qev::settings::kPackageKey, std::string());
        // Both cases hold this ordinary entry, so the second one covers a package that has files
        // but no list, not an empty package.
        ASSERT_TRUE(package.AddFile("img/a.png", reinterpret_cast<const unsigned char*>("png"), 3));
        if (c.withIndex) {
            ASSERT_TRUE(package.AddFile(PacketDifference::kIndexEntryName,
                                        reinterpret_cast<const unsigned char*>(index.data()),
                                        static_cast<unsigned int>(index.size())));
        }
        PacketDifference list;
        list.pushFileModified("stale", 1, kMd5, 1, kMd5, false, false);
        EXPECT_TRUE(list.LoadFromPackage(package));
        std::vector<std::string> names;
        list.getFileNames(names);
        EXPECT_EQ(names, c.names);
        if (c.withIndex) {
            ASSERT_NE(list.getFileDiff("luaScript/old.lua"), nullptr);
            EXPECT_EQ(list.getFileDiff("luaScript/old.lua")->type, PacketDifference::Deleted);
            EXPECT_TRUE(list.getFileDiff("luaScript/old.lua")->encrypt);
        }
    }
}
