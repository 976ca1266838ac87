// Helpers for signed requests to the XY store's passport service.
#pragma once

#include <string>

class XYPassportMgr {
public:
    // 32 lowercase hexadecimal digits of the MD5 of the text's bytes.
    static std::string GetMD5String(const char* text);
    // Letters, digits and "-._~" stay, a space becomes "+", every other byte
    // "%xx" in lowercase hexadecimal.
    static std::string url_encode(const char* text);
    // The parts between "&" (empty ones too) sorted by bytes, joined with "&",
    // followed by the signing key, as MD5 digits. The input is not encoded.
    static std::string GetSigString(const char* params);
    static std::string GetCurrentIP();
};
