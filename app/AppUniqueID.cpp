#include "app/AppUniqueID.h"

#include <memory>

#include "app/MutualJava.h"
#include "engine/base/Log.h"
#include "util/Encoding.h"

engine::String* AppUniqueID::GetAppUniqueID() {
    std::string id = MutualJava::shareMutualJava()->getDeviceID();
    engine::log("GetAppUniqueID str %s", id.c_str());
    // The id ends at its first zero byte, as the Java side's text does.
    std::unique_ptr<char[]> encoded(
        Encoding::base64Encode(reinterpret_cast<const unsigned char*>(id.c_str()),
                               std::char_traits<char>::length(id.c_str())));
    engine::String* result = engine::String::createWithFormat("%s", encoded.get());
    engine::log("GetAppUniqueID %s", result->getCString());
    return result;
}
