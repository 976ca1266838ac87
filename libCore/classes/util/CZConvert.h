// The conversions scripts call by name. This platform's scripts already hold
// UTF-8, so both return their argument unchanged.
#pragma once

#include <string>

class CZConvert {
public:
    static std::string g2u(const char* text) { return text ? text : ""; }
    static std::string u2g(const char* text) { return text ? text : ""; }
};
