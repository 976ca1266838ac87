// Guards against URLs and paths with doubled separators ("host//folder/1_0_0_1.dat").
#include <gtest/gtest.h>

#include <string>

#include "update/UpdatePaths.h"

namespace {

// Runs the three joining helpers and the web address check over tables of literal inputs. The
// joining suites share one case shape, two parts and the exact text expected, but use separate
// fixture classes, because a table is bound to its fixture by name and the helpers treat the
// leading slash differently. The address check loops over a table of its own inside a single test.
struct JoinCase {
    const char* first;
    const char* second;
    const char* expected;
};

class JoinUrlTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinUrlTest, PutsOneSlashBetweenTheParts) {
    EXPECT_EQ(GetParam().expected, joinUrl(GetParam().first, GetParam().second));
}

// Doubled slashes go inside a part as well as at the seam: the second row has five slashes and
// keeps two. The pair after "http:" has to survive that, and a space comes out as %20.
INSTANTIATE_TEST_SUITE_P(
    Urls, JoinUrlTest,
    ::testing::Values(
        JoinCase{"127.0.0.1:8080", "/qevdemo/1_0_0_1.dat", "127.0.0.1:8080/qevdemo/1_0_0_1.dat"},
        JoinCase{"127.0.0.1:8080/", "//qevdemo//1_0_0_1.dat", "127.0.0.1:8080/qevdemo/1_0_0_1.dat"},
        JoinCase{"http://example.com/base/", "/x.dat", "http://example.com/base/x.dat"},
        JoinCase{"http://example.com", "a b.dat", "http://example.com/a%20b.dat"},
        JoinCase{"example.com:81/up", "pkg/1.dat", "example.com:81/up/pkg/1.dat"}));

class JoinUrlPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinUrlPathTest, BeginsWithOneSlashAndHasNoEmptySegment) {
    EXPECT_EQ(GetParam().expected, joinUrlPath(GetParam().first, GetParam().second));
}

// The result starts with a slash even if the first part has none. An empty second part adds no
// slash at the end, and two empty parts still give "/".
INSTANTIATE_TEST_SUITE_P(
    Paths, JoinUrlPathTest,
    ::testing::Values(JoinCase{"/qevdemo", "1_0_0_1.dat", "/qevdemo/1_0_0_1.dat"},
                      JoinCase{"/qevdemo/", "/1_0_0_1.dat", "/qevdemo/1_0_0_1.dat"},
                      JoinCase{"qevdemo", "", "/qevdemo"}, JoinCase{"", "", "/"}));

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, KeepsTheSecondPartBelowTheFirst) {
    EXPECT_EQ(GetParam().expected, joinPath(GetParam().first, GetParam().second));
}

// A slash at the start of the second part does not lead back to the root: "/w" with
// "/qevdemo/version.txt" stays below /w.
INSTANTIATE_TEST_SUITE_P(Files, JoinPathTest,
                         ::testing::Values(JoinCase{"/w/", "qevdemo", "/w/qevdemo"},
                                           JoinCase{"/w", "/qevdemo/version.txt",
                                                    "/w/qevdemo/version.txt"},
                                           JoinCase{"/w//", "logs//x.log", "/w/logs/x.log"}));

// The new app's page comes from the server and is handed to the device's browser:
// only web addresses may go there.
TEST(IsWebUrlTest, AcceptsOnlyHttpAndHttpsAddressesWithAHost) {
    struct Case {
        const char* url;
        bool web;
    };
    // The scheme is matched in either case, and a port cannot replace the host. A space, a line
    // break or an escape byte rejects an address whose beginning is good.
    const Case cases[] = {
        {"http://example.invalid/app", true},
        {"https://example.invalid:8443/app?x=1", true},
        {"HTTPS://example.invalid/", true},
        {"file:///etc/passwd", false},
        {"ftp://example.invalid/app.apk", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"example.invalid/app", false},
        {"http://", false},
        {"http://:80/app", false},
        {"http://exa mple.invalid/", false},
        {"http://example.invalid/\nfake line", false},
        {"http://example.invalid/\x1b[2J", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isWebUrl(c.url), c.web) << c.url;
}

}  // namespace
