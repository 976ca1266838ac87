// The update environment and the text tables, over a real main archive built
// from a table of entries, real files in a temporary writable path, and the
// desktop Java side in a real JVM for the network figures.
#include <map>
#include <string>

#include <gtest/gtest.h>
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "DesktopJavaSide.h"
#include "TempDir.h"
#include "engine/base/Assert.h"
#include "engine/platform/FileUtils.h"
#include "qev/BuildSettings.h"
#include "storage/CZFileUtils.h"
#include "storage/FilePacker.h"
#include "script/CZLuaEngine.h"
#include "update/GameAutoUpdateEnvironment.h"
#include "update/GameStartReport.h"
#include "update/LanguageLib.h"

using testing_support::TempDir;
using testing_support::writeFileBytes;

namespace {

// The app's main archive, as the file access layer serves it, made of these entries.
class MainArchive {
public:
    // Entry name inside the archive to its bytes. Changes have no effect on the served archive
    // until install() is called.
    std::map<std::string, std::string> entries;

    // Call after changing the entries.
    void install() {
        // A new packer is filled each time, so an entry erased from the map is gone from the
        // archive too.
        FilePacker archive(qev::settings::kMainArchiveKey, std::string());
        for (const auto& [name, bytes] : entries) {
            archive.AddFile(name, reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<unsigned int>(bytes.size()));
        }
        // Each install overwrites the same file. It lies in this object's temporary folder, so it
        // exists only as long as the MainArchive does.
        const std::string path = folder / "rvqapzd.bat";
        ASSERT_TRUE(archive.Save(path));
        const bool loaded = CZFileUtils::shareFileUtils()->reloadFilePacker(path.c_str());
        // A file without entries does not load, which leaves the archive empty all the same.
        if (!entries.empty()) {
            // In a helper a failed ASSERT leaves only the helper. The test is marked as failed,
            // but the caller carries on with whatever archive is loaded.
            ASSERT_TRUE(loaded);
        }
    }

private:
    TempDir folder;
};

// Deeper than the JSON reader's nesting limit, which it reports by throwing.
const std::string kDeepJson = "{\"id\": " + std::string(1001, '[') + std::string(1001, ']') + "}";

// The section under params is named "platform_" followed by the id, so the id "demo" selects
// platform_demo. The comment inside the text is part of the test, as the reader has to accept it.
const char kPlatformJson[] = R"({
    // comments are allowed
    "id": "demo",
    "params": {"platform_demo": {"upgradeserver": "127.0.0.1:8080", "upgradepath": "/qev/demo"}}
})";

class EnvironmentTest : public testing::Test {
protected:
    // Prepares the files but does not call init(), so a test can change them first. The file
    // utilities are one object for the whole process, so their paths are all set anew here.
    void SetUp() override {
        auto* files = engine::FileUtils::getInstance();
        files->setWritablePath(writable.path());
        files->setResourceRoot(resources.path());
        files->setSearchPaths({});
        // Paths found earlier are remembered. Without this, a lookup could answer with a path in
        // another test's deleted folder.
        files->purgeCachedEntries();
        archive.entries["config/platform.json"] = kPlatformJson;
        archive.install();
        // The word before the number and the line end show that the version is searched for in the
        // text, giving 1.0.0.3.
        writeFileBytes(resources / "version.txt", "client 1.0.0.3\n");
    }
    void TearDown() override { engine::FileUtils::getInstance()->purgeCachedEntries(); }

    TempDir writable;
    TempDir resources;
    MainArchive archive;
    GameAutoUpdateEnvironment environment;
};

TEST_F(EnvironmentTest, initReadsThePlatformFileAndTheBuiltInVersion) {
    ASSERT_TRUE(environment.init());
    EXPECT_EQ(environment.getPlatformID(), "demo");
    EXPECT_EQ(environment.getUpgradeServer(), "127.0.0.1:8080");
    EXPECT_EQ(environment.getUpgradePath(), "/qev/demo");
    EXPECT_EQ(environment.getClientVersion().toString(), "1.0.0.3");
    EXPECT_FALSE(environment.isInTestMode());
    // No document version file has been written, so this version is still empty after init().
    EXPECT_TRUE(environment.getDocumentVersion().empty());
}

TEST_F(EnvironmentTest, theMarkerFileSwitchesTestModeOn) {
    // An empty file is enough: its presence counts, not its content.
    writeFileBytes(writable / "upgradetest.dat", "");
    ASSERT_TRUE(environment.init());
    EXPECT_TRUE(environment.isInTestMode());
    environment.SetInTestMode(false);
    EXPECT_FALSE(environment.isInTestMode());
}

TEST_F(EnvironmentTest, theBuiltInVersionIsFoundThroughTheSearchPaths) {
    TempDir first;
    writeFileBytes(first / "version.txt", "2.3.4.5");
    engine::FileUtils::getInstance()->setSearchPaths({first.path()});
    ASSERT_TRUE(environment.init());
    EXPECT_EQ(environment.getClientVersion().toString(), "2.3.4.5");
}

TEST_F(EnvironmentTest, initFailsOnEveryMissingPiece) {
    struct Case {
        const char* what;
        const char* platformJson;  // null: absent from the archive
        const char* versionText;   // null: no built-in version.txt
        // Shows how far init() got before failing: empty when it stopped before it had a usable
        // id, "demo" when the id was read and a later step failed.
        const char* expectedId;
    };
    const Case cases[] = {
        {"no platform file", nullptr, "1.0.0.0", ""},
        {"platform file not JSON", "{ id: ", "1.0.0.0", ""},
        {"platform file nested too deep", kDeepJson.c_str(), "1.0.0.0", ""},
        {"empty id", R"({"id": "", "params": {}})", "1.0.0.0", ""},
        {"no params", R"({"id": "demo"})", "1.0.0.0", "demo"},
        {"no entry for the platform", R"({"id": "demo", "params": {"platform_other": {}}})",
         "1.0.0.0", "demo"},
        {"no built-in version.txt", kPlatformJson, nullptr, "demo"},
        {"built-in version.txt without a version", kPlatformJson, "one point oh", "demo"},
    };
    for (const Case& c : cases) {
        if (c.platformJson) {
            archive.entries["config/platform.json"] = c.platformJson;
        } else {
            archive.entries.erase("config/platform.json");
        }
        archive.install();
        // Removed in every round, so a case with a null text really has no file. Removing a file
        // that isn't there is no error.
        std::filesystem::remove(resources / "version.txt");
        if (c.versionText) writeFileBytes(resources / "version.txt", c.versionText);
        // Needed after the file came or went, since the remembered path of the previous round
        // could hide the change.
        engine::FileUtils::getInstance()->purgeCachedEntries();
        // A new object per case; a reused one could still show the id of the round before.
        GameAutoUpdateEnvironment fresh;
        EXPECT_FALSE(fresh.init()) << c.what;
        EXPECT_EQ(fresh.getPlatformID(), c.expectedId) << c.what;
        // The one case where the id is good and only its section is missing: server and path must
        // then be empty. The std::string makes this a comparison of texts, where two char pointers
        // would be compared by address.
        if (std::string(c.what) == "no entry for the platform") {
            EXPECT_EQ(fresh.getUpgradeServer(), "") << c.what;
            EXPECT_EQ(fresh.getUpgradePath(), "") << c.what;
        }
    }
}

// Guards against jsoncpp's exception on a value of the wrong type, which ended
// the app with an abort: the platform file's fault is the start's named reason.
TEST_F(EnvironmentTest, aPlatformFileOfTheWrongShapeIsNamedInsteadOfAborting) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Each reason names the file, the dotted path to the value, the type found and the type
    // expected. A bad platform section, for example, is reported as params.platform_demo, and a
    // wrong outermost value as "the whole text".
    const Case cases[] = {
        {R"({"id": "demo", "params": "oops"})",
         "config/platform.json: params is a string; an object expected"},
        {R"({"id": ["demo"], "params": {}})",
         "config/platform.json: id is an array; a string expected"},
        {R"({"id": "demo", "params": {"platform_demo": "127.0.0.1"}})",
         "config/platform.json: params.platform_demo is a string; an object expected"},
        {R"({"id": "demo", "params": {"platform_demo": {"upgradepath": {"a": 1}}}})",
         "config/platform.json: params.platform_demo.upgradepath is an object; a string expected"},
        {"[\"demo\"]", "config/platform.json: the whole text is an array; an object expected"},
    };
    for (const Case& c : cases) {
        archive.entries["config/platform.json"] = c.json;
        archive.install();
        // The report is shared by the whole process. Without clearing it, a case that gave no
        // reason of its own could pass or fail on the previous one's.
        GameStartReport::clear();
        GameAutoUpdateEnvironment fresh;
        EXPECT_FALSE(fresh.init()) << c.json;
        EXPECT_EQ(GameStartReport::reason(), c.reason) << c.json;
    }
    // Leaves no reason behind for the tests that follow.
    GameStartReport::clear();
}

// Guards against two departures scripts met: the const version a getter gives
// refused its const methods, and the server setters gave the native bool.
TEST_F(EnvironmentTest, scriptsUseConstVersionsAndGetTheServerTextsBack) {
    ASSERT_TRUE(environment.init());
    lua_State* state = CZLuaEngine::defaultEngine()->getLuaState();
    // tolua keeps a bare pointer along with the type name, so the pointer must be of exactly the
    // named type. The cast to the base class ensures that even where the two addresses differ. Lua
    // only borrows the object.
    tolua_pushusertype(state, static_cast<AutoUpdateEnvironment*>(&environment),
                       "AutoUpdateEnvironment");
    lua_setglobal(state, "env");
    // Each row holds a name, the value got and the value expected. Mismatches are gathered into
    // one string, so a single run reports them all and an empty result means success. A setter
    // gives its text back even when it holds no version: "no version" is returned, while the
    // minimum version reads 0.0.0.0.
    const char* chunk = R"(
        local client = env:getClientVersion()
        local checks = {
            {"empty", client:empty(), false},
            {"toString", client:toString(), "1.0.0.3"},
            {"equal", client:equal(env:getClientVersion()), true},
            {"gretthan", client:gretthan(CZVersion:new_local()), true},
            {"a plain version against a const one", CZVersion:new_local():gretthan(client), false},
            {"setServerVersion", env:setServerVersion("server 2.0.0.1"), "server 2.0.0.1"},
            {"setServerMinVersion", env:setServerMinVersion("no version"), "no version"},
            {"server version", env:getServerVersion():toString(), "2.0.0.1"},
            {"minimum version", env:getServerMinVersion():toString(), "0.0.0.0"},
        }
        local failed = {}
        for _, c in ipairs(checks) do
            if c[2] ~= c[3] then
                failed[#failed + 1] = c[1] .. ": " .. tostring(c[2]) .. " ~= " .. tostring(c[3])
            end
        end
        return table.concat(failed, "; ")
    )";
    ASSERT_EQ(luaL_dostring(state, chunk), 0) << lua_tostring(state, -1);
    EXPECT_STREQ(lua_tostring(state, -1), "");
    // The state belongs to the shared script engine, so the stack is emptied and the global
    // removed. Otherwise env would go on pointing at an object that dies with this test.
    lua_settop(state, 0);
    lua_pushnil(state);
    lua_setglobal(state, "env");
}

TEST_F(EnvironmentTest, theDocumentVersionIsTheFirstWordOfTheDocumentVersionFile) {
    ASSERT_TRUE(environment.init());
    // The folder is named after the platform id, so init() has to come first.
    const std::string file = writable / "demo/version.txt";
    environment.refreshDocumentVersion();
    EXPECT_TRUE(environment.getDocumentVersion().empty()) << "missing file";

    writeFileBytes(file, "1.0.2.7\n");
    environment.refreshDocumentVersion();
    EXPECT_EQ(environment.getDocumentVersion().toString(), "1.0.2.7");

    // With the file gone, a refresh keeps the version read before. This differs from a file that
    // is present but unreadable as a version, tested next.
    std::filesystem::remove(file);
    environment.refreshDocumentVersion();
    EXPECT_EQ(environment.getDocumentVersion().toString(), "1.0.2.7")
        << "a missing file changes nothing";

    // Searching the whole line would find 1.0.2.8. Only "garbage" is handed to the parser, which
    // fails and clears the earlier 1.0.2.7.
    writeFileBytes(file, "garbage 1.0.2.8");
    environment.refreshDocumentVersion();
    EXPECT_TRUE(environment.getDocumentVersion().empty()) << "only the first word counts";
}

TEST_F(EnvironmentTest, manifestUrlsJoinServerPathFileAndTime) {
    ASSERT_TRUE(environment.init());
    // The two addresses differ in their query: "?d=t=" for the version file and "?t=" for the
    // detail file. The first argument alone picks the test names, for the environment itself is
    // not in test mode here.
    EXPECT_EQ(environment.versionUrl(false, 1700000000),
              "http://127.0.0.1:8080/qev/demo/ver.txt?d=t=1700000000");
    EXPECT_EQ(environment.versionUrl(true, 5), "http://127.0.0.1:8080/qev/demo/ver_test.txt?d=t=5");
    EXPECT_EQ(environment.versionDetailUrl(false, 42),
              "http://127.0.0.1:8080/qev/demo/verdetail.txt?t=42");
    EXPECT_EQ(environment.versionDetailUrl(true, 42),
              "http://127.0.0.1:8080/qev/demo/verdetail_test.txt?t=42");
}

TEST_F(EnvironmentTest, theSchemeOfThePlatformFileIsHttpUnlessHttpsIsAsked) {
    struct Case {
        const char* json;
        bool initialises;
        const char* scheme;
    };
    // A scheme in the platform's own section wins over one at the top level, and http is used when
    // neither is given. An unknown scheme such as ftp makes init() fail and leaves http in place.
    const Case cases[] = {
        {R"({"id": "d", "params": {"platform_d": {"upgradeserver": "h", "upgradepath": "/p"}}})",
         true, "http"},
        {R"({"id": "d", "params": {"platform_d": {"upgradeserver": "h", "upgradepath": "/p",
            "scheme": "https"}}})",
         true, "https"},
        {R"({"id": "d", "scheme": "https", "params": {"platform_d": {"upgradeserver": "h",
            "upgradepath": "/p"}}})",
         true, "https"},
        {R"({"id": "d", "scheme": "https", "params": {"platform_d": {"upgradeserver": "h",
            "upgradepath": "/p", "scheme": "http"}}})",
         true, "http"},
        {R"({"id": "d", "params": {"platform_d": {"upgradeserver": "h", "upgradepath": "/p",
            "scheme": "ftp"}}})",
         false, "http"},
    };
    for (const Case& c : cases) {
        archive.entries["config/platform.json"] = c.json;
        archive.install();
        GameAutoUpdateEnvironment fresh;
        EXPECT_EQ(fresh.init(), c.initialises) << c.json;
        EXPECT_EQ(fresh.getUpgradeScheme(), c.scheme) << c.json;
        // A failed init() promises no usable addresses, so the rest applies only to the good
        // cases.
        if (!c.initialises) continue;
        const std::string prefix = std::string(c.scheme) + "://h/p/";
        EXPECT_EQ(fresh.versionUrl(false, 7), prefix + "ver.txt?d=t=7");
        EXPECT_EQ(fresh.versionDetailUrl(true, 7), prefix + "verdetail_test.txt?t=7");
    }
}

TEST_F(EnvironmentTest, serverVersionsAndTestVersions) {
    // These calls need no init(), as they work on the given text alone.
    EXPECT_TRUE(environment.setServerVersion("1.2.0.0"));
    // A text without a version returns false and leaves the minimum version empty.
    EXPECT_FALSE(environment.setServerMinVersion("none"));
    EXPECT_EQ(environment.getServerVersion().toString(), "1.2.0.0");
    EXPECT_TRUE(environment.getServerMinVersion().empty());

    CZVersion listed;
    listed.fromString("1.0.0.9");
    EXPECT_FALSE(environment.isTestVersion(listed));
    EXPECT_TRUE(environment.addTestVersion("1.0.0.9"));
    // Adding a listed version again counts as success; false is kept for texts that hold no
    // version.
    EXPECT_TRUE(environment.addTestVersion("1.0.0.9"));
    EXPECT_FALSE(environment.addTestVersion("not a version"));
    EXPECT_TRUE(environment.isTestVersion(listed));
    CZVersion other;
    other.fromString("1.0.0.8");
    EXPECT_FALSE(environment.isTestVersion(other));
}

TEST_F(EnvironmentTest, wifiNeedsBothTheSwitchAndTheWifiState) {
    struct Case {
        const char* enabled;
        const char* state;
        bool expected;
    };
    update_testing::startDesktopJava();
    // Only the switch "true" with the state "1" gives true. The rows around it change one of the
    // two at a time, and the states "0" and "2" both count as no wifi.
    for (const Case& c : {Case{"true", "1", true}, Case{"true", "2", false},
                          Case{"false", "1", false}, Case{"true", "0", false}}) {
        update_testing::setJavaProperty("qev.wifi", c.enabled);
        update_testing::setJavaProperty("qev.netstate", c.state);
        EXPECT_EQ(environment.isWifiEnabled(), c.expected) << c.enabled << " " << c.state;
    }
    // Covers all that the VM has reported since it started, so a JNI warning caused by an earlier
    // test in the same process would fail this one as well.
    const std::string messages = update_testing::desktopJavaMessages();
    EXPECT_EQ(messages.find("WARNING"), std::string::npos) << messages;
}

class LanguageLibTest : public testing::Test {
protected:
    // Also called by the tests themselves, inside their loops, to get back to a complete set of
    // files before breaking one. That is why it starts by emptying the map.
    void SetUp() override {
        archive.entries.clear();
        // The language library reads the platform file too, and its init() fails without it.
        archive.entries["config/platform.json"] = kPlatformJson;
        archive.entries["config/language/lang.json"] = R"({"id": "english"})";
        // One entry of each kind: a plain text, a set of variants with a default, and a set
        // without one.
        archive.entries["config/language/english.json"] = R"({
            "Upgrade_ErrorNetwork": "No network",
            "Upgrade_FailedMsg": {"default": "Failed", "91": "Failed on 91"},
            "Upgrade_OnlyVariant": {"91": "only for 91"}
        })";
        archive.entries["config/language/chinese.json"] = R"({"Upgrade_ErrorNetwork": "网络错误"})";
        archive.install();
    }
    MainArchive archive;
};

TEST_F(LanguageLibTest, looksTextsUpInTheNamedLanguage) {
    LanguageLib* texts = LanguageLib::getInstance();
    ASSERT_TRUE(texts->init());
    EXPECT_EQ(texts->getStringWithPlatform("Upgrade_ErrorNetwork"), "No network");
    // An unknown key comes back as the text itself, so a missing entry is visible on the screen
    // instead of blank.
    EXPECT_EQ(texts->getStringWithPlatform("Upgrade_LoadingGame"), "Upgrade_LoadingGame")
        << "missing key";
    EXPECT_EQ(texts->getStringWithPlatform("Upgrade_FailedMsg"), "Failed") << "default variant";
    EXPECT_EQ(texts->getString("Upgrade_FailedMsg", "91"), "Failed on 91");
    // A null variant name selects the default, just as a call without a variant does here.
    EXPECT_EQ(texts->getString("Upgrade_FailedMsg", nullptr), "Failed");

    std::string asserted;
    // The handler writes to a local string of this test, so it has to be taken out again before
    // the test ends.
    engine::setAssertHandler([&asserted](const char* message) {
        asserted = message;
        return true;
    });
    // Here the key exists but has nothing to fall back on, so the answer is an empty text and not
    // the key.
    EXPECT_EQ(texts->getStringWithPlatform("Upgrade_OnlyVariant"), "");
    engine::setAssertHandler(nullptr);
    EXPECT_FALSE(asserted.empty()) << "an entry without default reports an assertion";
}

TEST_F(LanguageLibTest, withoutAnIdTheChineseTableIsRead) {
    // A language file that is valid but names no language is different from a missing one: it
    // leads to the Chinese table, not to the built-in texts.
    archive.entries["config/language/lang.json"] = "{}";
    archive.install();
    ASSERT_TRUE(LanguageLib::getInstance()->init());
    EXPECT_EQ(LanguageLib::getInstance()->getStringWithPlatform("Upgrade_ErrorNetwork"),
              "网络错误");
}

TEST_F(LanguageLibTest, initFailsWhenAnyOfItsThreeFilesIsBrokenOrTheConfigurationIsMissing) {
    struct Case {
        const char* name;
        const char* content;  // null: the entry is missing
    };
    // For the platform file both a broken and a missing entry fail. The two language files appear
    // only as broken, since their absence is allowed and is tested separately below.
    for (const Case& c :
         {Case{"config/language/lang.json", "{ broken"},
          Case{"config/language/english.json", "{ broken"},
          Case{"config/platform.json", "{ broken"}, Case{"config/platform.json", nullptr},
          Case{"config/language/lang.json", kDeepJson.c_str()},
          Case{"config/language/english.json", kDeepJson.c_str()},
          Case{"config/platform.json", kDeepJson.c_str()}}) {
        // Restores the good files, so each round has exactly one fault.
        SetUp();
        if (c.content) {
            archive.entries[c.name] = c.content;
        } else {
            archive.entries.erase(c.name);
        }
        archive.install();
        EXPECT_FALSE(LanguageLib::getInstance()->init())
            << c.name << (c.content ? " broken" : " missing");
    }
}

// Guards against jsoncpp's exceptions on files of the wrong shape.
TEST_F(LanguageLibTest, initFailsWithoutAbortingOnFilesOfTheWrongShape) {
    struct Case {
        const char* name;
        const char* content;
    };
    // All of these are valid JSON, so they get past the parser. The fault shows only when a value
    // is used as an object or a text.
    for (const Case& c :
         {Case{"config/language/lang.json", "[\"english\"]"},
          Case{"config/language/english.json", "[1, 2]"},
          Case{"config/language/english.json", "\"No network\""},
          Case{"config/platform.json", R"({"id": "demo", "params": "oops"})"},
          Case{"config/platform.json", R"({"id": 7})"}, Case{"config/platform.json", "[]"}}) {
        SetUp();
        archive.entries[c.name] = c.content;
        archive.install();
        // Starts as true so that a call that throws, and so never assigns it, fails the second
        // check as well.
        bool initialised = true;
        EXPECT_NO_THROW(initialised = LanguageLib::getInstance()->init()) << c.name << c.content;
        EXPECT_FALSE(initialised) << c.name << " " << c.content;
    }
}

// A game without the update screen's texts still starts: it gets the English ones.
TEST_F(LanguageLibTest, aMissingTextTableGivesTheBuiltInEnglishTexts) {
    // Either file may be missing. With lang.json gone, the english.json that is still present
    // isn't used, as the key checked below shows.
    for (const char* name : {"config/language/lang.json", "config/language/english.json"}) {
        SetUp();
        archive.entries.erase(name);
        archive.install();
        ASSERT_TRUE(LanguageLib::getInstance()->init()) << name << " missing";
        // The english.json of this test has no such key and would give the key back. Getting a
        // sentence proves that the built-in table is in use.
        EXPECT_EQ(LanguageLib::getInstance()->getStringWithPlatform("Upgrade_DownaldFileInvalid"),
                  "A downloaded file is damaged.")
            << name << " missing";
        // The built-in table treats unknown keys like a table from the archive.
        EXPECT_EQ(LanguageLib::getInstance()->getStringWithPlatform("Upgrade_NoSuchKey"),
                  "Upgrade_NoSuchKey");
    }
}

TEST_F(LanguageLibTest, entriesOfAnotherTypeGiveNoTextInsteadOfThrowing) {
    archive.entries["config/language/english.json"] = R"({
        "Upgrade_List": [1, 2],
        "Upgrade_Number": 7,
        "Upgrade_VariantList": {"default": "Failed", "": [1]},
        "Upgrade_DefaultObject": {"default": {"a": 1}}
    })";
    archive.install();
    LanguageLib* texts = LanguageLib::getInstance();
    ASSERT_TRUE(texts->init());
    EXPECT_EQ(texts->getStringWithPlatform("Upgrade_List"), "");
    // A number is turned into its text, 7 into "7", whereas a list or an object gives an empty
    // text.
    EXPECT_EQ(texts->getStringWithPlatform("Upgrade_Number"), "7");
    EXPECT_EQ(texts->getStringWithPlatform("Upgrade_VariantList"), "");
    EXPECT_EQ(texts->getStringWithPlatform("Upgrade_DefaultObject"), "");

    // A wrong type for the language id is forgiven, unlike one for the platform id, which makes
    // init() fail. The fallback can be told from english.json by the key it lacks.
    archive.entries["config/language/lang.json"] = R"({"id": ["english"]})";
    archive.install();
    ASSERT_TRUE(texts->init()) << "a language name that is no text names no table";
    EXPECT_EQ(texts->getStringWithPlatform("Upgrade_DownaldFileInvalid"),
              "A downloaded file is damaged.")
        << "so the built-in English texts serve";
}

}  // namespace
