// The update screen's stand-ins without their images and fonts: the language
// table falls back to these English texts when a release has none.
#include "update/UpdateScreenDefaults.h"

const char* UpdateScreenDefaults::englishTexts() {
    return R"({"Upgrade_Checking": "Checking for updates", "Upgrade_Retry": {"default": "Retry"}})";
}

void UpdateScreenDefaults::substituted(const std::string&) {}
