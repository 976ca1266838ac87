// Base64 both ways.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "util/Encoding.h"

namespace {

// Checks Base64 encoding against fixed pairs, decoding against exact bytes, and then both together
// over all 256 byte values. The two helpers take ownership of the returned arrays and turn them
// into strings, so that zero bytes and lengths can be compared. The encoder's text must end in a
// zero, because its helper reads it as a C string; the decoder reports a length instead.
std::string encode(const std::string& bytes) {
    std::unique_ptr<char[]> text(Encoding::base64Encode(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size())));
    return text.get();
}

std::string decode(const char* text) {
    // Starts nonzero to show that the decoder sets it even for empty text; left at 12345, it would
    // make the string read bytes that are not there.
    unsigned int length = 12345;
    std::unique_ptr<unsigned char[]> bytes(Encoding::base64Decode(text, length));
    return std::string(reinterpret_cast<char*>(bytes.get()), length);
}

}  // namespace

struct Base64Case {
    std::string bytes;
    std::string text;
};

void PrintTo(const Base64Case& c, std::ostream* out) {
    *out << c.text;
}

class Base64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Test, EncodesWithPadding) {
    EXPECT_EQ(encode(GetParam().bytes), GetParam().text);
}

// One byte over a group of three gives "==", two give "=". The bytes that begin with zero need an
// explicit length, or the string would be empty.
INSTANTIATE_TEST_SUITE_P(Cases, Base64Test,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"a", "YQ=="},
                                           Base64Case{"ab", "YWI="}, Base64Case{"abc", "YWJj"},
                                           Base64Case{"abcd", "YWJjZA=="},
                                           Base64Case{std::string("\0\xFF\x10", 3), "AP8Q"},
                                           Base64Case{"\xFB\xFF", "+/8="}));

TEST(Base64DecodeTest, CountsPaddingAsZeroBytes) {
    EXPECT_EQ(decode("YWI="), std::string("ab\0", 3));
    EXPECT_EQ(decode("YQ=="), std::string("a\0\0", 3));
    EXPECT_EQ(decode("YWJj"), "abc");
    EXPECT_EQ(decode("+/8="), std::string("\xFB\xFF\0", 3));
}

// Whole groups of four are decoded and the rest is dropped, so "YWJ" gives nothing.
TEST(Base64DecodeTest, IgnoresAShortTailAndReadsStrangeCharactersAsZero) {
    EXPECT_EQ(decode("YWJjYW"), "abc");
    EXPECT_EQ(decode("YWJ"), "");
    EXPECT_EQ(decode(""), "");
    // 'Y' 24, 'W' 22, '!' 0, 'j' 35.
    EXPECT_EQ(decode("YW!j"), "\x61\x60\x23");
}

TEST(Base64DecodeTest, RoundTripsEveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // These lengths leave 1, 0 and 2 bytes over a multiple of three: 256 bytes become 344
    // characters and decode to 258, while 255 and 254 both become 340 and decode to 255.
    for (size_t cut : {size_t{256}, size_t{255}, size_t{254}}) {
        std::string bytes = all.substr(0, cut);
        std::string text = encode(bytes);
        EXPECT_EQ(text.size(), 4 * ((cut + 2) / 3));
        std::string back = decode(text.c_str());
        // Padding decodes to trailing zero bytes.
        EXPECT_EQ(back.substr(0, cut), bytes);
        EXPECT_EQ(back.size(), 3 * ((cut + 2) / 3));
    }
}

TEST(Base64EncodeTest, NullInputGivesNull) {
    EXPECT_EQ(Encoding::base64Encode(nullptr, 3), nullptr);
}
