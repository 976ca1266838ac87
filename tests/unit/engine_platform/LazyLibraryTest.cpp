/*
 * Checks a wrapper that loads a shared library on demand and looks up functions by name.
 * Construction only stores candidate file names; the first symbol request tries them in order and
 * keeps the outcome, and the error text is empty after success or says what failed.
 */
#include "engine/platform/LazyLibrary.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::LazyLibrary;

TEST(LazyLibrary, OpensAtTheFirstSymbolAndGivesARealFunction) {
    LazyLibrary library{"libm.so.6"};
    EXPECT_FALSE(library.isOpen());
    // The address arrives untyped, so the caller must supply the exact signature. Calling through
    // it proves that it is the real function.
    auto cosine = reinterpret_cast<double (*)(double)>(library.symbol("cos"));
    ASSERT_NE(cosine, nullptr) << library.error();
    EXPECT_TRUE(library.isOpen());
    EXPECT_DOUBLE_EQ(cosine(0.5), std::cos(0.5));
    EXPECT_EQ(library.error(), "");
}

TEST(LazyLibrary, TriesTheNamesInOrder) {
    LazyLibrary library{"libqev-no-such-library.so.9", "libm.so.6"};
    EXPECT_NE(library.symbol("sqrt"), nullptr);
    // The failure of the first name leaves no error behind once a later name loads.
    EXPECT_EQ(library.error(), "");
}

struct Missing {
    const char* what;
    std::vector<std::string> files;
    const char* symbol;
    // A fragment only, because the rest of the text comes from the system's loader.
    const char* errorHolds;
};

class LazyLibraryMissing : public testing::TestWithParam<Missing> {};

TEST_P(LazyLibraryMissing, AnswersNullAndSaysWhy) {
    LazyLibrary library(GetParam().files);
    EXPECT_EQ(library.symbol(GetParam().symbol), nullptr);
    EXPECT_NE(library.error().find(GetParam().errorHolds), std::string::npos) << library.error();
    // A second call finds the same, without trying again.
    EXPECT_EQ(library.symbol(GetParam().symbol), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LazyLibraryMissing,
    testing::Values(
        Missing{
            "no library",
            {"libqev-no-such-library.so.9"},
            "cos",
            "cannot load libqev-no-such-library.so.9 (libqev-no-such-library.so.9: cannot open"},
        Missing{"no library of any name",
                {"libqev-none-a.so", "libqev-none-b.so"},
                "cos",
                "libqev-none-b.so: cannot open"},
        Missing{"no such symbol",
                {"libm.so.6"},
                "qev_no_such_function",
                "the loaded libm.so.6 has no qev_no_such_function"}),
    [](const testing::TestParamInfo<Missing>& info) {
        // Test names allow only letters, digits and underscores, so "no such symbol" becomes
        // "no_such_symbol". The descriptions must stay distinct.
        std::string name = info.param.what;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

}  // namespace
