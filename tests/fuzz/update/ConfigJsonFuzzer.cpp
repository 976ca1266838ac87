// Arbitrary bytes as the JSON files of a release that the update screen reads
// (an update replaces them): the parts between zero bytes are the text table
// config/language/chinese.json, then config/language/lang.json and
// config/platform.json, each a good file when the input has no such part.
// Parsing them through JsonText and LanguageLib never throws or crashes, and
// every key of the table looks up.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "storage/CZFileUtils.h"
#include "update/JsonText.h"
#include "update/LanguageLib.h"

namespace {

const std::filesystem::path& releaseFolder() {
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string made = std::string(tmp && *tmp ? tmp : "/tmp") + "/qev-json-fuzz-XXXXXX";
        if (!mkdtemp(made.data())) std::abort();
        std::filesystem::create_directories(made + "/config/language");
        std::atexit([] { std::filesystem::remove_all(releaseFolder()); });
        return std::filesystem::path(made);
    }();
    return folder;
}

void writeEntry(const char* name, const std::string& bytes) {
    std::ofstream(releaseFolder() / name, std::ios::binary) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = {"", R"({"id": "chinese"})",
                                      R"({"id": "360", "params": {"platform_360": {}}})"};
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t from = 0;
    for (std::size_t part = 0; part < parts.size() && from <= input.size(); ++part) {
        std::size_t end = input.find('\0', from);
        if (end == std::string::npos) end = input.size();
        parts[part] = input.substr(from, end - from);
        from = end + 1;
    }
    writeEntry("config/language/chinese.json", parts[0]);
    writeEntry("config/language/lang.json", parts[1]);
    writeEntry("config/platform.json", parts[2]);
    CZFileUtils::shareFileUtils()->setLooseFolder(releaseFolder().string());

    LanguageLib* texts = LanguageLib::getInstance();
    texts->init();
    Json::Value table;
    if (parseJsonText(parts[0].data(), parts[0].data() + parts[0].size(), table) &&
        table.isObject()) {
        for (const std::string& key : table.getMemberNames()) {
            texts->getString(key.c_str(), nullptr);
            texts->getString(key.c_str(), "360");
            texts->getStringWithPlatform(key.c_str());
            jsonStringMember(table, key.c_str());
        }
    }
    engine::AutoreleasePool::current()->clear();
    return 0;
}
