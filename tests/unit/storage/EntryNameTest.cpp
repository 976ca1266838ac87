/*
 * Checks the two functions that deal with archive entry names: one decides whether a name may be
 * used, the other makes any name fit to print. Both work on bytes and treat control characters and
 * marks of text direction specially, while other UTF-8 passes.
 */
#include <gtest/gtest.h>

#include "storage/EntryName.h"

namespace {

TEST(EntryName, acceptsRelativeNamesAndRefusesEscapes) {
    struct Case {
        std::string name;
        // The expected verdict. ".." is refused only as a whole path part, so "a..b/c" passes
        // while "img/.." does not; a backslash counts as a separator here.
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
        {"img/a\nb.png", false},
        {"img/\x1b[31ma.png", false},
        {"img/\x01.png", false},
        {"img/\x1f.png", false},
        {"img/\x7f.png", false},
        {"img/\xe2\x80\x8e.png", false},  // U+200E
        {"img/\xe2\x80\x8f.png", false},  // U+200F
        {"img/\xe2\x80\xaa.png", false},  // U+202A
        {"img/\xe2\x80\xae.png", false},  // U+202E
        {"img/\xe2\x81\xa6.png", false},  // U+2066
        {"img/\xe2\x81\xa9.png", false},  // U+2069
        {"img/\xe2\x80\x8d.png", true},   // U+200D, no mark of direction
        {"img/\xe2\x80\xaf.png", true},   // U+202F
        {"img/\xe2\x81\xaa.png", true},   // U+206A
        {"img/\xe4\xb8\xad.png", true},   // a Chinese name
        {"img/\xe2", true},
    };
    for (const Case& c : cases) EXPECT_EQ(isSafeEntryName(c.name), c.safe) << c.name;
}

// Each escaped byte becomes \x and two lowercase digits, so a direction mark of three bytes gives
// three escapes. Backslashes already in the name are not doubled, so the text cannot be turned
// back into the name with certainty.
TEST(EntryName, printsControlBytesAndBidiMarksEscapedAndTheRestAsItIs) {
    struct Case {
        std::string name;
        std::string shown;
    } cases[] = {
        {"img/a.png", "img/a.png"},
        {"a\nb", "a\\x0ab"},
        {"\x1b[2K", "\\x1b[2K"},
        {"a\x7f", "a\\x7f"},
        {"a\xe2\x80\xae"
         "b",
         "a\\xe2\\x80\\xaeb"},
        {"\xe4\xb8\xad/x", "\xe4\xb8\xad/x"},
        {"img\\win.png", "img\\win.png"},
        {"a\xe2", "a\xe2"},
    };
    for (const Case& c : cases) EXPECT_EQ(printableEntryName(c.name), c.shown) << c.shown;
}

}  // namespace
