// JSON reading for texts from the archive and from the update server.
#pragma once

#include <cstddef>
#include <string>

#include <json/value.h>

// Parses [begin, end) with comments allowed. Never throws: nesting too deep, bad
// bytes and every other fault of the text give false, with the reason in errors.
bool parseJsonText(const char* begin, const char* end, Json::Value& value,
                   std::string* errors = nullptr);
// The member's text when object is an object and the member a string; else empty.
std::string jsonStringMember(const Json::Value& object, const char* key);
