/*
 * Writes log files through CZLogger in a temporary directory and compares their bytes. The tests
 * cover the normal path and three edges: a null line, a line longer than the format buffer, and a
 * file that cannot be opened.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "util/CZLogger.h"

using testing_support::readFileBytes;
using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

TEST(CZLogger, writesLinesAndReplacesEarlierContent) {
    TempDir dir;
    writeFileBytes(dir / "a.log", "old content\n");
    CZLogger logger;
    ASSERT_TRUE(logger.create((dir / "a.log").c_str()));
    logger.writeline("first");
    logger.writelineformat("n=%d s=%s", 7, "x");
    // Flushed at once: readable before the logger closes.
    EXPECT_EQ(readFileBytes(dir / "a.log"), "first\nn=7 s=x\n");
}

TEST(CZLogger, nullTextStopsAllFurtherWriting) {
    TempDir dir;
    CZLogger logger;
    ASSERT_TRUE(logger.create((dir / "b.log").c_str()));
    logger.writeline("kept");
    // Null is not skipped like an empty line: it puts the logger into a failed state, in which
    // plain and formatted lines are both dropped.
    logger.writeline(nullptr);
    logger.writeline("dropped");
    logger.writelineformat("%s", "dropped too");
    EXPECT_TRUE(logger.hasFailed());
    EXPECT_EQ(readFileBytes(dir / "b.log"), "kept\n");
}

TEST(CZLogger, formattedLinesAreCutAtTheBuffer) {
    TempDir dir;
    CZLogger logger;
    ASSERT_TRUE(logger.create((dir / "c.log").c_str()));
    const std::string huge(200000, 'h');
    logger.writelineformat("%s", huge.c_str());
    // 102399 characters remain of 200000, and the newline still follows them, so the cut never
    // joins two lines.
    EXPECT_EQ(readFileBytes(dir / "c.log"), std::string(102399, 'h') + "\n");
}

TEST(CZLogger, failedOpenStaysUsable) {
    TempDir dir;
    CZLogger logger;
    EXPECT_FALSE(logger.create((dir / "missing/dir/d.log").c_str()));
    // Writing without an open file must simply do nothing.
    logger.writeline("nowhere");
    logger.writelineformat("%d", 1);
    EXPECT_FALSE(logger.isOpen());
}

}  // namespace
