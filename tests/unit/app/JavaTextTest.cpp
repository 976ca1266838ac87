// Text between UTF-8 and the UTF-16 of Java strings.
#include <gtest/gtest.h>

#include <string>

#include "app/JavaText.h"

// Checks both directions of the conversion between UTF-8 bytes and UTF-16 code units. A table of
// pairs drives the decoder, where malformed input must come out as U+FFFD instead of failing, and
// the encoder is checked on a surrogate pair, a lone surrogate and ordinary characters. Lengths
// are passed explicitly both ways, so an embedded zero does not end the text.
struct TextCase {
    std::string utf8;
    std::u16string utf16;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.utf8);
}

class Utf8ToUtf16Test : public ::testing::TestWithParam<TextCase> {};

TEST_P(Utf8ToUtf16Test, DecodesAndReplacesWhatIsMalformed) {
    const TextCase& c = GetParam();
    EXPECT_TRUE(utf16FromUtf8(c.utf8.data(), c.utf8.size()) == c.utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    ::testing::Values(TextCase{"", u""}, TextCase{"abc", u"abc"},
                      TextCase{std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                      TextCase{"\xC3\xA9\xE4\xB8\xAD", u"\u00E9\u4E2D"},
                      TextCase{"\xF0\x9F\x98\x80", u"\xD83D\xDE00"}, TextCase{"\xFF", u"\xFFFD"},
                      TextCase{"x\xE4\xB8", u"x\xFFFD"},
                      // Overlong forms and encoded surrogates are not characters.
                      TextCase{"\xC0\x80", u"\xFFFD\xFFFD"}, TextCase{"\xED\xA0\x80", u"\xFFFD"},
                      TextCase{"\xE4\x41", u"\xFFFD\x41"}));

TEST(Utf16ToUtf8Test, JoinsSurrogatePairsAndReplacesLoneOnes) {
    const char16_t pair[] = u"\xD83D\xDE00";
    EXPECT_EQ(utf8FromUtf16(pair, 2), "\xF0\x9F\x98\x80");
    const char16_t lone[] =
        u"a\xD800"
        "b";
    // Both literals are split before the b because it is a hex digit and would otherwise be read
    // as part of the escape.
    EXPECT_EQ(utf8FromUtf16(lone, 3),
              "a\xEF\xBF\xBD"
              "b");
    const char16_t mixed[] = u"\u00E9\u4E2D";
    EXPECT_EQ(utf8FromUtf16(mixed, 2), "\xC3\xA9\xE4\xB8\xAD");
}
