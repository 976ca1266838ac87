// The JSON reader that never throws: texts of the wrong shape give the file's
// named error, never one of jsoncpp's exceptions.
#include <string>

#include <gtest/gtest.h>

#include "update/JsonText.h"
#include "update/PlatformConfig.h"

namespace {

// 2000 arrays, one inside the other, with every bracket closed. The text is valid JSON, so only
// the limit on depth can turn it down.
const std::string kDeep = std::string(2000, '[') + std::string(2000, ']');

// Reads the fields a fixed-shape file holds, as the update screen and the
// environment do: a text, a whole number, a number, a flag, an object and a list.
std::string errorOfReading(const std::string& text) {
    // The name serves only as the prefix of the error; the text comes from the argument and no
    // file is opened.
    JsonFile file("config/Effects.json");
    // The result is ignored on purpose: the reads below must be harmless after a failed parse too,
    // and must leave the parser's error in place.
    file.parse(text);
    const JsonField loading = file.root()["loading"];
    // The values are dropped, as only the error counts. Since the first fault is the one kept, the
    // order of these reads would decide which is named if a text had several.
    loading["name"].text();
    loading["frameCount"].integer(0);
    loading["interval"].number(0);
    loading["loop"].boolean(false);
    loading["frames"].elements();
    return file.error();
}

TEST(JsonFileTest, aValueOfTheWrongTypeIsTheFilesErrorNamingThePath) {
    struct Case {
        std::string text;
        std::string error;  // "" : the file reads cleanly
    };
    // A null or absent field is not a fault and leaves the error empty. 8.5 fails as it is not
    // whole, and 1e12 as it is beyond a 32-bit int, whose largest value is 2147483647. When
    // loading itself is a string, all five reads go through it, yet the one error names loading
    // and not a field below it. The cut-off text is 12 characters long, so its error points at
    // column 13, just past the end.
    const Case cases[] = {
        {R"({"loading": {"frameCount": 8, "interval": 0.08, "name": "a", "loop": true,
             "frames": [1]}})",
         ""},
        {R"({"loading": {"frameCount": "eight"}})",
         "config/Effects.json: loading.frameCount is a string; a number expected"},
        {R"({"loading": {"frameCount": 8.5}})",
         "config/Effects.json: loading.frameCount is 8.5; a whole number in range expected"},
        {R"({"loading": {"frameCount": 1e12}})",
         "config/Effects.json: loading.frameCount is 1e+12; a whole number in range expected"},
        {R"({"loading": {"interval": [0.1]}})",
         "config/Effects.json: loading.interval is an array; a number expected"},
        {R"({"loading": {"name": 3}})",
         "config/Effects.json: loading.name is a number; a string expected"},
        {R"({"loading": {"loop": "yes"}})",
         "config/Effects.json: loading.loop is a string; true or false expected"},
        {R"({"loading": {"frames": {}}})",
         "config/Effects.json: loading.frames is an object; an array expected"},
        {R"({"loading": "oops"})", "config/Effects.json: loading is a string; an object expected"},
        {R"({"loading": {"frameCount": null}})", ""},
        {R"({})", ""},
        {"[1, 2]", "config/Effects.json: the whole text is an array; an object expected"},
        {"\"text\"", "config/Effects.json: the whole text is a string; an object expected"},
        {"{\"loading\": " + kDeep + "}", "config/Effects.json: nested deeper than " +
                                             std::to_string(kJsonNestingLimit) + " levels"},
        {kDeep, "config/Effects.json: nested deeper than " + std::to_string(kJsonNestingLimit) +
                    " levels"},
        {"{\"loading\": ",
         "config/Effects.json: Line 1, Column 13: Syntax error: value, object or array expected."},
    };
    for (const Case& c : cases) {
        // Declared outside the macro so that the result can still be compared after the check for
        // exceptions.
        std::string error;
        EXPECT_NO_THROW(error = errorOfReading(c.text)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(JsonFileTest, theFirstFaultIsKeptAndTheFallbackServesEveryBadValue) {
    JsonFile file("a.json");
    // Succeeds although n and t will be read as the wrong types: the text is well formed, and such
    // faults appear only when a field is read.
    ASSERT_TRUE(file.parse(R"({"n": "x", "t": 5, "list": [1, "two", 3]})"));
    EXPECT_EQ(file.root()["n"].integer(7), 7);
    // The second fault still gives its fallback but does not replace the error about n. The absent
    // field next gives its fallback without being a fault at all.
    EXPECT_EQ(file.root()["t"].text("fallback"), "fallback");
    EXPECT_EQ(file.root()["absent"].text("fallback"), "fallback");
    EXPECT_EQ(file.error(), "a.json: n is a string; a number expected");

    // A new reader, because the first one already holds an error and would not take another.
    JsonFile list("b.json");
    ASSERT_TRUE(list.parse(R"({"list": [1, "two", 3]})"));
    int sum = 0;
    // The bad element counts as its fallback of 0 and the loop goes on, so the sum is 1 + 0 + 3 =
    // 4. The error names it by its index from zero, list[1].
    for (const JsonField& element : list.root()["list"].elements()) sum += element.integer(0);
    EXPECT_EQ(sum, 4);
    EXPECT_EQ(list.error(), "b.json: list[1] is a string; a number expected");
}

// Each reader of the platform file: values of the wrong type are its error, an
// absent id or entry is left to the caller.
TEST(PlatformConfigTest, readsTheEntryOfItsIdAndNamesEveryValueOfTheWrongType) {
    struct Case {
        const char* text;
        const char* error;  // "" : reads
        const char* id;
        bool hasEntry;
        const char* server;
        const char* scheme;
    };
    // The entry is looked up under "platform_" plus the id, so id "d" leads to params.platform_d.
    // The scheme is "http" unless the file gives a valid one, and a refused value such as "ftp"
    // leaves it so. hasEntry tells a missing entry, which is no error, from one that is there but
    // holds a bad value.
    const Case cases[] = {
        {R"({"id": "d", "params": {"platform_d": {"upgradeserver": "h:1", "upgradepath": "/p"}}})",
         "", "d", true, "h:1", "http"},
        {R"({"id": "d", "scheme": "https", "params": {"platform_d": {}}})", "", "d", true, "",
         "https"},
        {R"({"id": "d"})", "", "d", false, "", "http"},
        {R"({"params": {}})", "", "", false, "", "http"},
        {R"({"id": "d", "params": "oops"})",
         "config/platform.json: params is a string; an object expected", "d", false, "", "http"},
        {R"({"id": 5, "params": {}})", "config/platform.json: id is a number; a string expected",
         "", false, "", "http"},
        {R"({"id": "d", "params": {"platform_d": [1]}})",
         "config/platform.json: params.platform_d is an array; an object expected", "d", false, "",
         "http"},
        {R"({"id": "d", "params": {"platform_d": {"upgradeserver": 8080}}})",
         "config/platform.json: params.platform_d.upgradeserver is a number; a string expected",
         "d", true, "", "http"},
        {R"({"id": "d", "params": {"platform_d": {"scheme": true}}})",
         "config/platform.json: params.platform_d.scheme is a boolean; a string expected", "d",
         true, "", "http"},
        {R"({"id": "d", "params": {"platform_d": {"scheme": "ftp"}}})",
         R"(config/platform.json: "scheme" is "ftp"; use "http" or "https")", "d", true, "",
         "http"},
        {"[]", "config/platform.json: the whole text is an array; an object expected", "", false,
         "", "http"},
        // Would be requested as http://http://...
        {R"({"id": "d", "params": {"platform_d": {"upgradeserver": "http://h:8000"}}})",
         "config/platform.json: params.platform_d.upgradeserver is \"http://h:8000\": scheme in "
         "upgradeserver (write host[:port] only)",
         "d", true, "http://h:8000", "http"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that no field from an earlier text can pass for one just
        // read.
        PlatformConfig config;
        std::string error;
        // read must return true exactly when no error is expected. The fields are checked after a
        // failure as well: the server with a scheme in it is still stored, so a caller has to look
        // at the result before using them.
        EXPECT_EQ(config.read(c.text, error), std::string(c.error).empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(config.id, c.id) << c.text;
        EXPECT_EQ(config.hasEntry, c.hasEntry) << c.text;
        EXPECT_EQ(config.server, c.server) << c.text;
        EXPECT_EQ(config.scheme, c.scheme) << c.text;
    }
    PlatformConfig deep;
    std::string error;
    // Only the start of the message is compared; the limit's number is checked with the JsonFile
    // cases above.
    EXPECT_FALSE(deep.read("{\"id\": " + kDeep + "}", error));
    EXPECT_NE(error.find("config/platform.json: nested deeper than"), std::string::npos) << error;
}

}  // namespace
