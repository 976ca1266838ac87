// The retry waits and the kept manifest copies, as plain values and files.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "update/ManifestFetch.h"
#include "update/PartialDownload.h"
#include "update/RetryPolicy.h"

using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

TEST(RetryPolicy, growsWithJitterInItsUpperHalfAndHonoursRetryAfterWithinBounds) {
    const RetryPolicy policy;  // 2 s doubling to 120 s; Retry-After up to 600 s
    struct Case {
        int attempt;
        int retryAfter;
        double random;
        double seconds;
    };
    for (const Case& c : {Case{0, -1, 0.0, 1.0}, Case{0, -1, 0.999, 1.999}, Case{1, -1, 0.5, 3.0},
                          Case{3, -1, 0.0, 8.0}, Case{6, -1, 1.0, 120.0}, Case{40, -1, 0.0, 60.0},
                          Case{0, 30, 0.0, 30.0}, Case{0, 30, 1.0, 31.0}, Case{2, 0, 0.5, 2.0},
                          Case{0, 100000, 0.5, 600.0}, Case{-3, -1, 0.0, 1.0}}) {
        EXPECT_DOUBLE_EQ(policy.delaySeconds(c.attempt, c.retryAfter, c.random), c.seconds)
            << "attempt " << c.attempt << ", Retry-After " << c.retryAfter << ", random "
            << c.random;
    }
}

TEST(PartialDownload, prefersAStrongETagAndRefusesValuesThatWouldSplitHeaders) {
    EXPECT_EQ(PartialDownload::validatorOf("\"abc\"", "Mon, 01 Jan 2024 00:00:00 GMT"), "\"abc\"");
    EXPECT_EQ(PartialDownload::validatorOf("W/\"abc\"", "Mon, 01 Jan 2024 00:00:00 GMT"),
              "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(PartialDownload::validatorOf("", ""), "");
    TempDir dir;
    const std::string local = dir / "p.dat";
    writeFileBytes(local, "part");
    EXPECT_FALSE(PartialDownload::save(local, "\"a\"\r\nX-Evil: 1"));
    EXPECT_EQ(PartialDownload::inspect(local, -1, std::time(nullptr)).offset, 0);
    ASSERT_TRUE(PartialDownload::save(local, "\"a\""));
    EXPECT_EQ(PartialDownload::inspect(local, -1, std::time(nullptr)).offset, 4);
    // A partial dated in the future (a clock set back) is not trusted either.
    EXPECT_EQ(PartialDownload::inspect(local, -1, std::time(nullptr) - 3600).offset, 0);
    EXPECT_FALSE(std::filesystem::exists(PartialDownload::sideFileOf(local)))
        << "what is not resumed loses its side file";
}

TEST(ManifestStore, asksConditionallyOnlyForABodyKeptFromTheSameAddress) {
    TempDir dir;
    const ManifestStore store(dir.path() + "/manifests/");
    const std::string url = "http://h/rel/ver.txt";
    EXPECT_TRUE(store.conditionalHeaders("ver.txt", url).empty()) << "nothing kept yet";
    ASSERT_TRUE(store.keep("ver.txt", url + "?t=1", "\"e\"", "Mon, 01 Jan 2024 00:00:00 GMT",
                           "{\"ver\": \"1.0.0.1\"}"));
    EXPECT_EQ(store.conditionalHeaders("ver.txt", url + "?t=2"),
              (std::vector<std::string>{"If-None-Match: \"e\"",
                                        "If-Modified-Since: Mon, 01 Jan 2024 00:00:00 GMT"}));
    EXPECT_TRUE(store.conditionalHeaders("ver.txt", "http://other/rel/ver.txt").empty());
    std::string body;
    ASSERT_TRUE(store.kept("ver.txt", body));
    EXPECT_EQ(body, "{\"ver\": \"1.0.0.1\"}");
    // A body with no validator replaces nothing it could be asked against.
    EXPECT_FALSE(store.keep("ver.txt", url, "", "", "{}"));
    EXPECT_TRUE(store.conditionalHeaders("ver.txt", url).empty());
    EXPECT_FALSE(store.kept("ver.txt", body));
    EXPECT_FALSE(store.keep("ver.txt", url, "\"a\"\nX: y", "", "{}")) << "no header splitting";
}

}  // namespace
