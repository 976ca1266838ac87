#include <gtest/gtest.h>

#include "storage/EntryName.h"

namespace {

TEST(EntryName, acceptsRelativeNamesAndRefusesEscapes) {
    struct Case {
        std::string name;
        bool safe;
    } cases[] = {
        {"img/a.png", true},
        {"luaScript/main.lua", true},
        {"a..b/c", true},
        {"img/new/", true},
        {"", false},
        {"/etc/passwd", false},
        {"../x", false},
        {"img/../../x", false},
        {"img/..", false},
        {"img\\..\\x", false},
        {"a//b", false},
        {"./a", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSafeEntryName(c.name), c.safe) << c.name;
}

}  // namespace
