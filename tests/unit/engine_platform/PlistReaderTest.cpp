/*
 * Feeds property list XML to PlistReader and checks the engine containers that come back, or the
 * null pointer for input it refuses. Bodies are mostly wrapped in the usual XML header, parsed by
 * one helper and then looked up by key or index. The results are autoreleased, so a pool must be
 * alive before the parse and for as long as the raw pointers are used. Scalars arrive as String
 * objects whatever their element was, which is why numbers and booleans are read through
 * conversions.
 */
#include "engine/platform/PlistReader.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"

namespace {

using engine::Array;
using engine::Dictionary;
using engine::PlistReader;
using engine::String;

// Returns nullptr when the reader refuses the text. The caller must not release the result: the
// innermost autorelease pool holds it.
Dictionary* parseDictionary(const std::string& xml) {
    return PlistReader::dictionaryFromBytes(xml.data(), xml.size());
}

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// A null value and an object of another class both fail the cast and give the marker text, so a
// missing key can be told from a string that is present but empty.
std::string text(const Dictionary* dictionary, const std::string& key) {
    const auto* value = dynamic_cast<const String*>(dictionary->objectForKey(key));
    return value ? value->bytes() : std::string("<not a string>");
}

class PlistReaderTest : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, so dictionaries parsed in the body stay
    // valid to its end.
    engine::AutoreleasePool pool_;
};

TEST_F(PlistReaderTest, KeepsEveryScalarKindAsText) {
    Dictionary* d =
        parseDictionary(wrap("<dict>"
                             "<key>name</key><string>a &amp; b &lt;c&gt;</string>"
                             "<key>empty</key><string></string>"
                             "<key>spaces</key><string>  </string>"
                             "<key>cdata</key><string><![CDATA[<raw>]]></string>"
                             "<key>split</key><string>ab<!-- note -->cd</string>"
                             "<key>count</key><integer>-42</integer>"
                             "<key>ratio</key><real>0.25</real>"
                             "<key>yes</key><true/>"
                             "<key>no</key><false/>"
                             "<key>when</key><date>2013-05-01T12:00:00Z</date>"
                             "<key>blob</key><data>AAEC</data>"
                             "</dict>"));
    ASSERT_NE(d, nullptr);
    // One entry for each key: the empty string and the one of two spaces count as values and are
    // not skipped as blank markup.
    EXPECT_EQ(d->count(), 11u);
    EXPECT_EQ(text(d, "name"), "a & b <c>");
    EXPECT_EQ(text(d, "empty"), "");
    EXPECT_EQ(text(d, "spaces"), "  ");
    EXPECT_EQ(text(d, "cdata"), "<raw>");
    // The XML comment cuts the text into two runs, "ab" and "cd", which must be joined rather than
    // the second replacing the first.
    EXPECT_EQ(text(d, "split"), "abcd");
    EXPECT_EQ(d->valueForKey("count")->intValue(), -42);
    EXPECT_FLOAT_EQ(d->valueForKey("ratio")->floatValue(), 0.25f);
    EXPECT_TRUE(d->valueForKey("yes")->boolValue());
    EXPECT_FALSE(d->valueForKey("no")->boolValue());
    // Dates and data are not decoded: they keep the characters written between their tags.
    EXPECT_EQ(text(d, "when"), "2013-05-01T12:00:00Z");
    EXPECT_EQ(text(d, "blob"), "AAEC");
}

TEST_F(PlistReaderTest, NestsDictionariesAndArrays) {
    Dictionary* d =
        parseDictionary(wrap("<dict>\n"
                             "  <key>outer</key>\n"
                             "  <dict>\n"
                             "    <key>list</key>\n"
                             "    <array>\n"
                             "      <integer>1</integer>\n"
                             "      <dict><key>deep</key><string>x</string></dict>\n"
                             "      <array/>\n"
                             "    </array>\n"
                             "  </dict>\n"
                             "</dict>"));
    ASSERT_NE(d, nullptr);
    Dictionary* outer = d->dictionaryForKey("outer");
    ASSERT_NE(outer, nullptr);
    auto* list = dynamic_cast<Array*>(outer->objectForKey("list"));
    ASSERT_NE(list, nullptr);
    // The line breaks and indentation between the elements must not become entries, while the
    // empty array must, which makes three.
    ASSERT_EQ(list->count(), 3u);
    // The unchecked cast relies on an integer being stored as a String, as the scalar test shows.
    EXPECT_EQ(static_cast<String*>(list->objectAtIndex(0))->intValue(), 1);
    auto* deep = dynamic_cast<Dictionary*>(list->objectAtIndex(1));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(text(deep, "deep"), "x");
    auto* empty = dynamic_cast<Array*>(list->objectAtIndex(2));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0u);
}

TEST_F(PlistReaderTest, LeavesOutKeysWithoutAUsableValue) {
    // A key directly followed by another key has no value; an unknown element is no value.
    Dictionary* d =
        parseDictionary(wrap("<dict><key>lonely</key><key>kept</key><string>1</string>"
                             "<key>odd</key><unknown>2</unknown><key>last</key></dict>"));
    ASSERT_NE(d, nullptr);
    // "lonely" is dropped when the next key arrives, "odd" because its element is unknown, and
    // "last" because the dictionary ends before a value.
    EXPECT_EQ(d->allKeys(), std::vector<std::string>{"kept"});
}

TEST_F(PlistReaderTest, ALaterDuplicateKeyWins) {
    Dictionary* d =
        parseDictionary(wrap("<dict><key>k</key><string>first</string>"
                             "<key>k</key><string>second</string></dict>"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text(d, "k"), "second");
}

TEST_F(PlistReaderTest, RefusesWhatIsNotAPropertyListOfTheAskedRoot) {
    // Besides empty and malformed text, this holds well-formed lists whose root is an array, a
    // string or nothing: asking for a dictionary must fail for those too.
    const std::string cases[] = {
        "",
        "not xml at all",
        wrap("<dict><key>a</key><string>unclosed</dict>"),
        wrap("<array><string>a</string></array>"),
        wrap("<string>a</string>"),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"></plist>",
    };
    for (const std::string& xml : cases) {
        EXPECT_EQ(parseDictionary(xml), nullptr) << xml;
    }
}

TEST_F(PlistReaderTest, ReadsAnArrayRootAndABarePlistlessDict) {
    std::string arrayXml = wrap("<array><string>a</string><true/></array>");
    Array* array = PlistReader::arrayFromBytes(arrayXml.data(), arrayXml.size());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 2u);

    // Neither the XML declaration nor the plist element is required around the root.
    Dictionary* bare = parseDictionary("<dict><key>a</key><integer>7</integer></dict>");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->valueForKey("a")->intValue(), 7);
}

TEST_F(PlistReaderTest, DropsValuesNestedTooDeeply) {
    std::string open, close;
    // Ten levels more than the reader keeps. The closing tags still balance, so it must skip the
    // surplus and find its way back to the "shallow" key behind it.
    for (int i = 0; i < PlistReader::kMaximumDepth + 10; ++i) {
        open += "<array>";
        close += "</array>";
    }
    std::string xml = wrap("<dict><key>deep</key>" + open + close +
                           "<key>shallow</key><string>s</string></dict>");
    Dictionary* d = parseDictionary(xml);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text(d, "shallow"), "s");
    // The chain stops at the limit instead of recursing through all of it.
    int depth = 0;
    // Follows the first element of each array until it is no longer an Array. The root dictionary
    // is not counted, so the result is the number of arrays kept.
    engine::Ref* value = d->objectForKey("deep");
    while (auto* level = dynamic_cast<Array*>(value)) {
        ++depth;
        value = level->objectAtIndex(0);
    }
    EXPECT_EQ(depth, PlistReader::kMaximumDepth);
}

TEST_F(PlistReaderTest, ObjectsAreAutoreleasedAndFreedByTheDrain) {
    // Taken before the inner pool exists, so whatever the parse creates shows up as a difference.
    long before = engine::Ref::liveObjectCount();
    {
        engine::AutoreleasePool inner;
        Dictionary* d =
            parseDictionary(wrap("<dict><key>a</key><array><string>x</string></array></dict>"));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(inner.contains(d));
        // A count of 1, with the object in the pool, means the pool's reference is the only one.
        EXPECT_EQ(d->getReferenceCount(), 1u);
    }
    // The inner pool is gone here and so is the dictionary; an equal count shows that the nested
    // array and its string were freed with it.
    EXPECT_EQ(engine::Ref::liveObjectCount(), before);
}

}  // namespace
