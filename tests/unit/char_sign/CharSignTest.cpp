// The sources beside this test were compiled with the other signedness of
// plain char; if the flag did not take, every test here repeats the usual build.
#include <gtest/gtest.h>

#include <type_traits>

TEST(CharSignTest, PlainCharHasTheFlippedSignedness) {
    EXPECT_EQ(std::is_signed_v<char>, QEV_CHAR_SIGNED != 0);
}
