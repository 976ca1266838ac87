// UTF-8, wide text, GB2312 conversion and the string helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "util/CGameUtility.h"
#include "util/CZConvert.h"
#include "util/CommonFunctions.h"

namespace {

// "中文" in GB2312 and in UTF-8.
const std::string kGbChinese = "\xD6\xD0\xCE\xC4";
// The same two characters take four bytes in GB2312 and six here. Written as escapes, both
// constants keep their bytes whatever encoding the source file is read in.
const std::string kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87";

}  // namespace

struct Utf8Case {
    std::string bytes;
    bool valid;
};

// The bytes are often not valid text, so they are printed in escaped form.
void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.bytes);
}

class IsUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(IsUtf8Test, ChecksLeadAndContinuationBytes) {
    const std::string& bytes = GetParam().bytes;
    // A copy of exactly the given length, so that a read past it is caught by
    // the sanitizer builds.
    std::vector<unsigned char> exact(bytes.begin(), bytes.end());
    EXPECT_EQ(CGameUtility::IsUTF8(exact.data(), static_cast<long>(exact.size())),
              GetParam().valid);
}

// A character cut off by the end still counts as valid, as "\xE4\xB8" and "\xC3" show. A lead byte
// followed by something else fails, and so does a continuation byte without a lead. The four-byte
// character is refused here although the converters below read it, so a false answer does not mean
// that u2w would fail.
INSTANTIATE_TEST_SUITE_P(Cases, IsUtf8Test,
                         ::testing::Values(Utf8Case{"\xE4\xB8", true}, Utf8Case{"\x80", false},
                                           Utf8Case{"\xF0\x9F\x98\x80", false},
                                           Utf8Case{"abc", true}, Utf8Case{kUtf8Chinese, true},
                                           Utf8Case{"\xC3", true}, Utf8Case{"\xC3\x41", false},
                                           Utf8Case{"\xE4\x41\x80", false},
                                           Utf8Case{"a\xBF", false}, Utf8Case{"", true},
                                           Utf8Case{kGbChinese, false}));

// Both positions count characters, not bytes, start from 0 and are included in the result.
struct SubCase {
    std::string text;
    int first, last;
    std::string expected;
};

void PrintTo(const SubCase& c, std::ostream* out) {
    *out << c.text << " [" << c.first << "," << c.last << "]";
}

class StringSubUtf8Test : public ::testing::TestWithParam<SubCase> {};

TEST_P(StringSubUtf8Test, TakesCharactersFirstToLast) {
    const SubCase& c = GetParam();
    EXPECT_EQ(CGameUtility::stringSubUTF8(c.text, c.first, c.last), c.expected);
}

// A last position of 0 behind a later first one means "to the end": [2,0] gives "cdef", while
// [2,1] is empty. A negative first position, or one past the last character, gives nothing; 6 is
// already past it in "abcdef". A last position that is too large is cut to the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringSubUtf8Test,
    ::testing::Values(SubCase{"abcdef", 1, 3, "bcd"}, SubCase{"abcdef", 2, 1, ""},
                      SubCase{"abcdef", 2, 0, "cdef"}, SubCase{"abcdef", 9, 10, ""},
                      SubCase{"abcdef", -1, 2, ""}, SubCase{"abcdef", 6, 8, ""},
                      SubCase{"abcdef", 4, 100, "ef"}, SubCase{"中文字符", 1, 2, "文字"},
                      SubCase{"a中b", 1, 1, "中"}));

TEST(WideTextTest, CountsAndRoundTripsCharacters) {
    // Has to exist before w2u is called, which hands back an object pointer that the test does not
    // release.
    engine::AutoreleasePool pool;
    EXPECT_EQ(CGameUtility::getUTF8Length("中文字"), 3);
    // One, two and three bytes: six bytes counted as three characters.
    EXPECT_EQ(CGameUtility::getUTF8Length("aé中"), 3);
    WideString wide = CGameUtility::u2w(std::string("aé中"));
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], U'a');
    EXPECT_EQ(wide[1], U'é');
    EXPECT_EQ(wide[2], U'中');
    EXPECT_EQ(CGameUtility::w2u(wide)->bytes(), "aé中");
    EXPECT_EQ(CGameUtility::g2w(kGbChinese), U"中文");
    EXPECT_EQ(CGameUtility::w2g(U"中文"), kGbChinese);
}

TEST(WideTextTest, DecodingNeverReadsPastTheGivenLength) {
    // The byte after the length would complete the character: cut off, it is
    // one replacement character.
    const char bytes[] = "\xE4\xB8\xAD";
    // Filled with ones so that the zero written behind the last character can be seen in out[1].
    char32_t out[4] = {1, 1, 1, 1};
    // The length argument counts bytes, while the result counts characters without the closing
    // zero.
    EXPECT_EQ(CGameUtility::myUTF8_to_UNICODE(out, bytes, 2), 1);
    EXPECT_EQ(out[0], char32_t{0xFFFD});
    EXPECT_EQ(out[1], char32_t{0});
    EXPECT_EQ(CGameUtility::myUTF8_to_UNICODE(out, bytes, 3), 1);
    EXPECT_EQ(out[0], char32_t{0x4E2D});
}

// Guards against characters beyond U+FFFF read or written as three bytes: the
// emoji came out as bytes that are not UTF-8 and swallowed the next character.
TEST(WideTextTest, CharactersOfFourBytesStayWhole) {
    // These lie at the edges of the encoded lengths: 'A' takes one byte, 0x7FF is the last value
    // with two, 0x800 the first with three, and 0x1F600 takes four.
    const char32_t units[] = {U'A', 0x7FF, 0x800, 0x1F600};
    // Four bytes at most for each of the four characters, and one for the closing zero. The call
    // returns 4, the number of characters, although ten bytes are written.
    char out[4 * 4 + 1];
    EXPECT_EQ(CGameUtility::myUNICODE_to_UTF8(out, units, 4), 4);
    EXPECT_EQ(std::string(out), "A\xDF\xBF\xE0\xA0\x80\xF0\x9F\x98\x80");

    // The literal is split because a hex escape takes in all the hex digits that follow, and 'b'
    // is one.
    const std::string emoji =
        "a\xF0\x9F\x98\x80"
        "b";
    char32_t decoded[8];
    EXPECT_EQ(
        CGameUtility::myUTF8_to_UNICODE(decoded, emoji.data(), static_cast<int>(emoji.size())), 3);
    EXPECT_EQ(decoded[1], char32_t{0x1F600});
    EXPECT_EQ(decoded[2], U'b');
    EXPECT_EQ(CGameUtility::getUTF8Length(emoji), 3);
    EXPECT_EQ(CGameUtility::stringSubUTF8(emoji, 1, 1), "\xF0\x9F\x98\x80");
    EXPECT_EQ(CGameUtility::stringSubUTF8(emoji, 2, 2), "b");
    engine::AutoreleasePool pool;
    EXPECT_EQ(CGameUtility::w2u(CGameUtility::u2w(emoji))->bytes(), emoji);
}

struct MalformedCase {
    std::string bytes;
    std::u32string characters;
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.bytes);
}

class MalformedUtf8Test : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedUtf8Test, BecomesReplacementCharactersAndKeepsWhatFollows) {
    EXPECT_EQ(CGameUtility::u2w(GetParam().bytes), GetParam().characters);
}

// How many bytes one replacement character stands for depends on the mistake. A lead byte without
// its continuation is replaced alone, and the 'A' behind it is kept. The two bytes of the overlong
// zero give one each. A character cut off after three bytes gives one in all, and so do the three
// bytes that spell the surrogate 0xD800.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedUtf8Test,
                         ::testing::Values(MalformedCase{"\xFF"
                                                         "a",
                                                         U"\uFFFDa"},
                                           MalformedCase{"\xE4\x41", U"\uFFFDA"},
                                           MalformedCase{"\xC0\x80", U"\uFFFD\uFFFD"},
                                           MalformedCase{"\xF0\x9F\x98", U"\uFFFD"},
                                           MalformedCase{"x\xED\xA0\x80y", U"x\uFFFDy"}));

TEST(CharsetTest, ConvertsBetweenGb2312AndUtf8) {
    EXPECT_EQ(CGameUtility::g2u(kGbChinese), kUtf8Chinese);
    EXPECT_EQ(CGameUtility::u2g(kUtf8Chinese), kGbChinese);
    EXPECT_EQ(CGameUtility::u2g("ascii"), "ascii");
    EXPECT_EQ(CGameUtility::g2u(""), "");
}

// GB2312 has no emoji, and conversion ends there instead of skipping it, so the "cd" behind it is
// lost too. The string form returns the converted beginning with no sign of the failure; a caller
// who needs to know must use the buffer form, which returns -1.
TEST(CharsetTest, StopsAtACharacterTheTargetLacksKeepingWhatWentBefore) {
    EXPECT_EQ(CGameUtility::u2g("ab\xF0\x9F\x98\x80"
                                "cd"),
              "ab");
    EXPECT_EQ(CGameUtility::g2u(kGbChinese.substr(0, 2) + "\xFF\xFF"), "\xE4\xB8\xAD");

    char out[16];
    std::memset(out, 'x', sizeof out);
    std::string input = "\xE4\xB8\xAD\xF0\x9F\x98\x80";
    EXPECT_EQ(CGameUtility::u2g(input.data(), input.size(), out, sizeof out), -1);
    // The first character was written before the failure, and the zero behind it makes the partial
    // result a proper C string.
    EXPECT_EQ(std::string(out, 3), "\xD6\xD0" + std::string(1, '\0'));
    EXPECT_EQ(out[15], 0) << "the whole output buffer is zeroed first";
}

TEST(CharsetTest, CodeConvertReportsAnUnknownCharset) {
    char out[8] = "keepme";
    EXPECT_EQ(CGameUtility::code_convert("no-such-charset", "utf-8", "a", 1, out, sizeof out), -1);
    // Zero means success; it is not the number of bytes written, which is six here.
    EXPECT_EQ(CGameUtility::code_convert("gb2312", "utf-8", kGbChinese.data(), kGbChinese.size(),
                                         out, sizeof out),
              0);
    EXPECT_EQ(std::string(out), kUtf8Chinese);
}

// These share their names with the CGameUtility functions but return the bytes unchanged, so
// exchanging one class for the other changes the text.
TEST(CharsetTest, CZConvertLeavesTextAlone) {
    EXPECT_EQ(CZConvert::g2u(kGbChinese.c_str()), kGbChinese);
    EXPECT_EQ(CZConvert::u2g(kUtf8Chinese.c_str()), kUtf8Chinese);
}

TEST(GbkToUtf8Test, ConvertsEmptyAndFailingText) {
    EXPECT_STREQ(GBKToUTF8(kGbChinese.c_str()), kUtf8Chinese.c_str());
    EXPECT_STREQ(GBKToUTF8(""), "");
    // The last check compares addresses, not text. On failure the returned pointer leads into the
    // caller's own string, so it is valid only as long as that string is, and the first character
    // is missing from it.
    std::string broken = kGbChinese.substr(0, 2) +
                         "\xFF\xFE"
                         "abc";
    // The input from the failing character on.
    EXPECT_EQ(GBKToUTF8(broken.c_str()), broken.c_str() + 2);
}

TEST(GbkToUtf8Test, CutsLongOutputAtACharacterBoundary) {
    std::string longText;
    for (int i = 0; i < 3000; ++i) longText += kGbChinese.substr(0, 2);
    std::string converted = GBKToUTF8(longText.c_str());
    // The 3000 characters would need 9000 bytes. What is returned is 1666 whole characters of
    // three bytes, so none is split at the cut.
    EXPECT_EQ(converted.size(), 4998u);
    EXPECT_TRUE(CGameUtility::IsUTF8(converted.data(), static_cast<long>(converted.size())));
    EXPECT_EQ(converted.substr(0, 3), "\xE4\xB8\xAD");
}

TEST(StringHelpersTest, SafeCopiesAlwaysTerminate) {
    // Holds no zero, so the one that ends the text must come from the copy.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // Cutting the text is not a failure: three characters and the zero fill the four bytes, and
    // the result is true. False is kept for a null pointer or a size of zero.
    EXPECT_TRUE(SafeStrcpy(buffer, 4, "hello"));
    EXPECT_STREQ(buffer, "hel");
    EXPECT_FALSE(SafeStrcpy(nullptr, 4, "a"));
    EXPECT_FALSE(SafeStrcpy(buffer, 4, nullptr));
    EXPECT_FALSE(SafeStrcpy(buffer, 0, "a"));

    char formatted[5];
    EXPECT_TRUE(SafeSprintf(formatted, 5, "%d-%s", 12, "abc"));
    // The full text "12-abc" has six characters; five bytes hold four of them and the zero.
    EXPECT_STREQ(formatted, "12-a");
    EXPECT_FALSE(SafeSprintf(formatted, 0, "%d", 1));
    EXPECT_FALSE(SafeSprintf(nullptr, 5, "%d", 1));
}

// Null in gives null out. Otherwise the caller owns the new array and has to free it with
// delete[].
TEST(StringHelpersTest, DuplicatesOwnTheirBytes) {
    EXPECT_EQ(strDup(nullptr), nullptr);
    EXPECT_EQ(strDupSize(nullptr), nullptr);
    const char source[] = "copy me";
    char* copy = strDup(source);
    ASSERT_NE(copy, nullptr);
    // Needed beside the text comparison, which would also pass if the source pointer itself came
    // back.
    EXPECT_NE(copy, source);
    EXPECT_STREQ(copy, source);
    delete[] copy;
    // Only the room is promised here, so the text is copied in before it is read. It must hold
    // eight bytes, seven characters and the zero, because sizeof source counts both.
    char* room = strDupSize(source);
    ASSERT_NE(room, nullptr);
    SafeStrcpy(room, sizeof source, source);
    EXPECT_STREQ(room, source);
    delete[] room;
}
