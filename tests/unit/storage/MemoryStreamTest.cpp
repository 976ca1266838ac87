/*
 * Pins down the byte format that CMemoryStream writes into a DataBlock and how both classes behave
 * at their limits. A table of encodings checks exact output bytes, and a round trip and a set of
 * short or odd inputs check the readers. Stream and block share one state: writes append at the
 * block's end, reads advance its read position, so the tests judge a stream by what stays unread
 * in the block. The last tests drive DataBlock directly for growth, shared storage and empty
 * blocks. Tests that provoke an assertion install a process-wide handler and must clear it again.
 */
#include <gtest/gtest.h>

#include <cctype>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Assert.h"
#include "storage/MemoryStream.h"

namespace {

// Copies the bytes without consuming them. The length check matters because rd_ptr() on a block
// without storage reports an assertion.
std::vector<unsigned char> unread(const DataBlock& block) {
    std::vector<unsigned char> bytes;
    if (block.length()) {
        const auto* p = reinterpret_cast<const unsigned char*>(block.rd_ptr());
        bytes.assign(p, p + block.length());
    }
    return bytes;
}

struct EncodingCase {
    const char* what;
    CMemoryStream::Endian endian;
    std::function<void(CMemoryStream&)> write;
    std::vector<unsigned char> bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the label when a case fails,
// instead of a raw dump of the struct.
void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.what;
}

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, writesExactBytes) {
    const EncodingCase& c = GetParam();
    DataBlock block(16);
    CMemoryStream stream(&block, c.endian);
    c.write(stream);
    EXPECT_EQ(unread(block), c.bytes) << c.what;
}

constexpr auto LE = CMemoryStream::LittleEndian;
constexpr auto BE = CMemoryStream::BigEndian;

// The tack case below takes two of these characters and the pure case three; neither writes the
// terminator.
char kRaw[] = "xyz";

// Numbers follow the chosen byte order, and so does the two-byte length in front of a string:
// "abc" starts with 3, 0 in little endian and 0, 3 in big endian. A long takes four bytes even
// where the host's long has eight.
INSTANTIATE_TEST_SUITE_P(
    Values, Encodings,
    ::testing::Values(
        EncodingCase{"int 1 little", LE, [](CMemoryStream& s) { s << 1; }, {1, 0, 0, 0}},
        EncodingCase{"int 1 big", BE, [](CMemoryStream& s) { s << 1; }, {0, 0, 0, 1}},
        EncodingCase{"short -2", LE, [](CMemoryStream& s) { s << short(-2); }, {0xFE, 0xFF}},
        EncodingCase{"long is 4 bytes",
                     LE,
                     [](CMemoryStream& s) { s << long(-1); },
                     {0xFF, 0xFF, 0xFF, 0xFF}},
        EncodingCase{"double 1.0 little",
                     LE,
                     [](CMemoryStream& s) { s << 1.0; },
                     {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        EncodingCase{"double 1.0 big",
                     BE,
                     [](CMemoryStream& s) { s << 1.0; },
                     {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        EncodingCase{"bool", LE, [](CMemoryStream& s) { s << true << false; }, {1, 0}},
        EncodingCase{"string abc",
                     LE,
                     [](CMemoryStream& s) { s << std::string("abc"); },
                     {3, 0, 'a', 'b', 'c'}},
        EncodingCase{"string abc big",
                     BE,
                     [](CMemoryStream& s) { s << std::string("abc"); },
                     {0, 3, 'a', 'b', 'c'}},
        EncodingCase{"empty string", LE, [](CMemoryStream& s) { s << std::string(); }, {0, 0}},
        EncodingCase{"string with zero",
                     LE,
                     [](CMemoryStream& s) { s << std::string("a\0b", 3); },
                     {3, 0, 'a', 0, 'b'}},
        EncodingCase{"tack string",
                     LE,
                     [](CMemoryStream& s) {
                         s << CMemoryStream::TackString{2, kRaw, 0};
                     },
                     {2, 0, 'x', 'y'}},
        EncodingCase{"pure string",
                     LE,
                     [](CMemoryStream& s) {
                         s << CMemoryStream::PureString{3, kRaw};
                     },
                     {'x', 'y', 'z'}},
        EncodingCase{"pure string without pointer",
                     LE,
                     [](CMemoryStream& s) {
                         // A null pointer writes nothing, even though the count says 3.
                         s << CMemoryStream::PureString{3, nullptr};
                     },
                     {}},
        EncodingCase{"chained", LE, [](CMemoryStream& s) { s << char(7) << 2; }, {7, 2, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) {
        // Test names may hold only letters, digits and underscores, so "double 1.0 big" becomes
        // "double_1_0_big". Labels must still differ after this replacement, since duplicate names
        // are rejected.
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// The values need 1 + 2 + 4 + 8 + 7 + 1 + 4 = 27 bytes, so the 8-byte block has to grow partway
// through the writes.
TEST(MemoryStream, readsBackWhatItWrote) {
    DataBlock block(8);
    CMemoryStream out(&block, BE);
    out << 'q' << short(-300) << -123456 << 2.5 << std::string("hello") << true << long(77);
    char c = 0;
    short s = 0;
    int i = 0;
    double d = 0;
    std::string text;
    bool b = false;
    long l = 0;
    // The stream carries no type tags, so reads must repeat the types and order of the writes.
    out >> c >> s >> i >> d >> text >> b >> l;
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(s, -300);
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(text, "hello");
    EXPECT_TRUE(b);
    EXPECT_EQ(l, 77);
    EXPECT_TRUE(out.IsDestStoreEnd());
}

TEST(MemoryStream, fixedSizeReadersLeaveTargetAndBytesWhenShort) {
    DataBlock block(8);
    block.copy("\x01\x02\x03", 3);
    CMemoryStream stream(&block, LE);
    int value = 42;
    double real = 1.5;
    // Three bytes are too few for an int or a double, so both reads leave them in place and the
    // short can still take 01 02 as 0x0201.
    stream >> value >> real;
    EXPECT_EQ(value, 42);
    EXPECT_EQ(real, 1.5);
    EXPECT_EQ(block.length(), 3u);
    short pair = 0;
    stream >> pair;
    EXPECT_EQ(pair, 0x0201);
    EXPECT_EQ(block.length(), 1u);
}

TEST(MemoryStream, nonZeroByteReadsAsTrue) {
    DataBlock block(4);
    block.copy("\x07", 1);
    CMemoryStream stream(&block, LE);
    bool value = false;
    stream >> value;
    EXPECT_TRUE(value);
}

TEST(MemoryStream, stringWithMissingBytesEmptiesTargetAndConsumesOnlyTheLength) {
    DataBlock block(16);
    // The literal is split because a hex escape swallows every hex digit after it, and 'a' to 'd'
    // are hex digits.
    block.copy(
        "\x05\x00"
        "abcd",
        6);
    CMemoryStream stream(&block, LE);
    std::string target = "before";
    stream >> target;
    EXPECT_EQ(target, "");
    EXPECT_EQ(unread(block), (std::vector<unsigned char>{'a', 'b', 'c', 'd'}));
}

TEST(MemoryStream, stringReaderKeepsTargetWithoutLengthOrWithNegativeLength) {
    DataBlock one(4);
    one.copy("\x05", 1);
    CMemoryStream a(&one, LE);
    std::string target = "kept";
    a >> target;
    EXPECT_EQ(target, "kept");

    DataBlock negative(8);
    // FF FF reads as length -1: the prefix is consumed, the target is kept and "ab" stays unread.
    negative.copy(
        "\xFF\xFF"
        "ab",
        4);
    CMemoryStream b(&negative, LE);
    b >> target;
    EXPECT_EQ(target, "kept");
    EXPECT_EQ(negative.length(), 2u);
}

// On success the result is the length; if the text exceeds the capacity or the remaining bytes, it
// is the negated length and only the prefix is consumed. Without a full prefix it is -1 and
// nothing is consumed. Here FF FF counts as 65535, unlike in the std::string reader.
TEST(MemoryStream, tackStringReadResults) {
    char buffer[4] = {};
    struct Case {
        const char* what;
        std::string bytes;
        int capacity;
        int result;
        size_t left;
    } cases[] = {
        {"fits",
         std::string("\x03\x00"
                     "abc",
                     5),
         4, 3, 0},
        {"over capacity",
         std::string("\x03\x00"
                     "abc",
                     5),
         2, -3, 3},
        {"too few bytes",
         std::string("\x03\x00"
                     "ab",
                     4),
         4, -3, 2},
        {"no length", std::string("\x03", 1), 4, -1, 1},
        {"unsigned length", std::string("\xFF\xFF", 2), 4, -65535, 0},
    };
    for (const Case& c : cases) {
        DataBlock block(16);
        block.copy(c.bytes.data(), c.bytes.size());
        CMemoryStream stream(&block, LE);
        CMemoryStream::TackString tack{c.capacity, buffer, 0};
        stream >> tack;
        EXPECT_EQ(tack.result, c.result) << c.what;
        EXPECT_EQ(block.length(), c.left) << c.what;
    }
    // All cases share the buffer, so "abc" from the first one must still be there after the four
    // failed reads.
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

// The longest string accepted is 32767 characters, the maximum of a signed 16-bit length. One more
// asserts and writes nothing, not even the prefix.
TEST(MemoryStream, refusesStringsTheLengthPrefixCannotHold) {
    bool asserted = false;
    engine::setAssertHandler([&](const char*) { return asserted = true; });
    DataBlock block(16);
    CMemoryStream stream(&block, LE);
    stream << std::string(32768, 'x');
    // The handler refers to a local variable, so it must be removed before the test returns.
    engine::setAssertHandler(nullptr);
    EXPECT_TRUE(asserted);
    EXPECT_EQ(block.length(), 0u);
    stream << std::string(32767, 'x');
    EXPECT_EQ(block.length(), 32769u);
}

// 4 + 3000 bytes exceed 2048, so the size doubles once to 4096. The read offset of 2 survives the
// move, leaving 3004 - 2 = 3002 unread bytes.
TEST(DataBlock, growsByDoublingAndKeepsPositionsAndBytes) {
    DataBlock block(2048);
    block.copy("head", 4);
    block.rd_ptr(size_t(2));
    std::string payload(3000, 'p');
    block.copy(payload.data(), payload.size());
    EXPECT_EQ(block.size(), 4096u);
    EXPECT_EQ(std::string(block.rd_ptr(), 2), "ad");
    EXPECT_EQ(block.length(), 3002u);
}

TEST(DataBlock, copiesShareStorageUntilOneGrows) {
    DataBlock a(8);
    a.copy("12345678", 8);
    DataBlock b(a);
    a.base()[0] = 'X';
    EXPECT_EQ(b.base()[0], 'X');
    EXPECT_EQ(b.base(), a.base());
    b.rd_ptr(size_t(4));
    EXPECT_EQ(a.length(), 8u);  // positions are the block's own

    // The 'X' written earlier shows in both blocks, the 'Y' written after this only in a.
    a.copy("9", 1);  // no space left: grows and detaches
    a.base()[1] = 'Y';
    EXPECT_NE(b.base(), a.base());
    EXPECT_EQ(b.base()[1], '2');
    EXPECT_EQ(std::string(a.base(), 9), "XY3456789");
}

TEST(DataBlock, emptyBlockGrowsOnFirstWriteAndIgnoresEmptyAppends) {
    DataBlock block;
    EXPECT_EQ(block.base(), nullptr);
    EXPECT_TRUE(block.copy("", size_t(0)));
    EXPECT_EQ(block.base(), nullptr);
    CMemoryStream stream(&block, LE);
    stream << 5;
    // Only a lower bound is checked, so the first allocation may be larger than the int needs.
    EXPECT_GE(block.size(), 4u);
    EXPECT_EQ(unread(block), (std::vector<unsigned char>{5, 0, 0, 0}));
}

TEST(DataBlock, readPointerOfEmptyBlockIsAReportedMisuse) {
    std::string message;
    engine::setAssertHandler([&](const char* m) {
        message = m;
        return true;
    });
    DataBlock block;
    EXPECT_EQ(block.rd_ptr(), nullptr);
    engine::setAssertHandler(nullptr);
    // The text is compared exactly, so changing the message in DataBlock means changing it here
    // too.
    EXPECT_EQ(message, "errer user");
}

// Without a length argument, copy() takes the text plus its zero byte, three bytes for "ab".
TEST(DataBlock, copyOfTextAppendsItsTerminator) {
    DataBlock block(4);
    block.copy("ab");
    EXPECT_EQ(unread(block), (std::vector<unsigned char>{'a', 'b', 0}));
}

}  // namespace
