/*
 * Checks how a version is found in free text, printed, compared and copied. Two tables of texts
 * run through the same parameterised body, which parses each text both into an existing object and
 * through the factory. The ordering and copying tests make their values with the helper v(), so
 * they depend on the parser being right and are best read after a parse failure has been ruled
 * out.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "update/CZVersion.h"

namespace {

// One text with the expected result of parsing it and the version printed afterwards; a failed
// parse must print as 0.0.0.0.
struct ParseCase {
    const char* text;
    bool parsed;
    const char* printed;
};

class CZVersionParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CZVersionParse, findsTheFirstFourPartVersionAnywhereInTheText) {
    const ParseCase& c = GetParam();
    CZVersion version;
    version.fromString("9.9.9.9");  // a failed parse must clear what was there
    EXPECT_EQ(version.fromString(c.text), c.parsed) << c.text;
    EXPECT_EQ(version.toString(), c.printed) << c.text;
    EXPECT_EQ(version.empty(), !c.parsed) << c.text;
    // The factory hands over an object that the caller must delete, or null when the text holds no
    // version.
    std::unique_ptr<CZVersion> created(CZVersion::createWithString(c.text));
    EXPECT_EQ(created != nullptr, c.parsed) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, CZVersionParse,
                         testing::Values(ParseCase{"1.2.3.4", true, "1.2.3.4"},
                                         ParseCase{"build 2.0.1.15 beta", true, "2.0.1.15"},
                                         ParseCase{"1.2.3.4.5", true, "1.2.3.4"},
                                         ParseCase{"007.0.0.1", true, "7.0.0.1"},
                                         ParseCase{"01.002.3.4", true, "1.2.3.4"},
                                         ParseCase{"v1.2.3 then 4.5.6.7", true, "4.5.6.7"},
                                         ParseCase{"1.2.3", false, "0.0.0.0"},
                                         ParseCase{"a.b.c.d", false, "0.0.0.0"},
                                         ParseCase{"", false, "0.0.0.0"}));

// Server texts: a long digit run must neither exhaust the stack nor wrap around.
const std::string kLongNines = "1.0.0." + std::string(4000, '9');
// The long run has only three parts, so the search must get past all its digits to reach 5.6.7.8.
// These strings live at namespace scope because the table rows keep bare pointers into them.
const std::string kLongTail = std::string(100000, '1') + ".2.3 and then 5.6.7.8";
const std::string kManyDots = std::string(50000, '.') + "1.2.3.4";

INSTANTIATE_TEST_SUITE_P(ServerTexts, CZVersionParse,
                         testing::Values(ParseCase{kLongNines.c_str(), false, "0.0.0.0"},
                                         ParseCase{"1.0.0.99999999999", false, "0.0.0.0"},
                                         ParseCase{"1.0.0.2147483648", false, "0.0.0.0"},
                                         ParseCase{"1.0.0.2147483647", true, "1.0.0.2147483647"},
                                         ParseCase{"0002147483647.0.0.1", true, "2147483647.0.0.1"},
                                         ParseCase{"99999999999.1.2.3 4.5.6.7", true, "4.5.6.7"},
                                         ParseCase{kLongTail.c_str(), true, "5.6.7.8"},
                                         ParseCase{kManyDots.c_str(), true, "1.2.3.4"},
                                         ParseCase{"1..2.3.4 1.2.3..4 1.2.3.x", false, "0.0.0.0"},
                                         ParseCase{"12.34.56.78", true, "12.34.56.78"}));

// Drops the parse result on purpose: a text without a version gives an empty CZVersion, which the
// test of unparsed versions relies on.
CZVersion v(const char* text) {
    CZVersion version;
    version.fromString(text);
    return version;
}

TEST(CZVersion, ordersComponentsNumericallyFirstDifferenceDeciding) {
    struct Case {
        const char* greater;
        const char* lesser;
    };
    const Case cases[] = {{"1.10.0.0", "1.9.0.0"},   {"1.2.3.10", "1.2.3.9"},
                          {"2.0.0.0", "1.99.99.99"}, {"0.0.0.1", "0.0.0.0"},
                          {"1.0.0.0", "0.9.9.9"},    {"99999999.0.0.0", "1.0.0.0"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(v(c.greater) > v(c.lesser)) << c.greater << " > " << c.lesser;
        EXPECT_TRUE(v(c.lesser) < v(c.greater)) << c.lesser << " < " << c.greater;
        EXPECT_FALSE(v(c.lesser) > v(c.greater)) << c.lesser << " > " << c.greater;
        EXPECT_FALSE(v(c.greater) < v(c.lesser)) << c.greater << " < " << c.lesser;
        EXPECT_FALSE(v(c.greater) == v(c.lesser));
    }
}

TEST(CZVersion, equalVersionsAreNeitherGreaterNorLess) {
    const CZVersion a = v("1.2.3.4");
    // The leading word and the zeros vanish in parsing, so both values hold 1, 2, 3, 4.
    const CZVersion b = v("text 001.2.03.4");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.equal(b));
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(b > a);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
}

TEST(CZVersion, anUnparsedVersionIsEmptyAndBelowEveryPositiveOne) {
    const CZVersion none = v("no version here");
    EXPECT_TRUE(none.empty());
    // A single 1 in each position in turn, so a comparison that skipped any one part would fail.
    for (const char* text : {"0.0.0.1", "0.0.1.0", "0.1.0.0", "1.0.0.0"}) {
        EXPECT_TRUE(none < v(text)) << text;
        EXPECT_FALSE(none > v(text)) << text;
    }
}

TEST(CZVersion, copiesCarryAllFourFields) {
    CZVersion original = v("4.3.2.1");
    CZVersion copy(original);
    CZVersion assigned;
    assigned = original;
    // Changing the source after both copies were made shows that neither of them shares its
    // fields.
    original.m_build = 7;
    EXPECT_EQ(copy.toString(), "4.3.2.1");
    EXPECT_EQ(assigned.toString(), "4.3.2.1");
    EXPECT_EQ(copy.m_major, 4);
    EXPECT_EQ(copy.m_minor, 3);
    EXPECT_EQ(copy.m_revision, 2);
}

}  // namespace
