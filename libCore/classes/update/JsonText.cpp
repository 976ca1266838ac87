#include "update/JsonText.h"

#include <exception>
#include <memory>

#include <json/reader.h>

bool parseJsonText(const char* begin, const char* end, Json::Value& value, std::string* errors) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::string reason;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (reader->parse(begin, end, &value, &reason)) return true;
    } catch (const std::exception& error) {
        // jsoncpp throws past its nesting limit instead of reporting it.
        reason = error.what();
    }
    value = Json::Value();
    if (errors) *errors = reason;
    return false;
}

std::string jsonStringMember(const Json::Value& object, const char* key) {
    if (!object.isObject()) return std::string();
    const Json::Value& member = object[key];
    return member.isString() ? member.asString() : std::string();
}
