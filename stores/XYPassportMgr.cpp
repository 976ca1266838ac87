/*
 * Builds the digests and the encoded text that a signed request needs. Both digests go through
 * md5Hex over raw bytes. The signature covers the parameters exactly as passed in, so encoding
 * them is a separate step left to the caller. Nothing is kept between calls, and a null text
 * counts as an empty one.
 */
#include "stores/XYPassportMgr.h"

#include <cstring>
#include <utility>
#include <vector>

#include "qev/BuildSettings.h"
#include "storage/Md5.h"

std::string XYPassportMgr::GetMD5String(const char* text) {
    if (!text) text = "";
    return md5Hex(text, std::strlen(text));
}

std::string XYPassportMgr::url_encode(const char* text) {
    static const char kHex[] = "0123456789abcdef";
    std::string encoded;
    if (!text) return encoded;
    // Read as unsigned so that bytes from 0x80 up still index kHex within 0 to 15: 0xE4 becomes
    // "%e4".
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string XYPassportMgr::GetSigString(const char* params) {
    const std::string input = params ? params : "";
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t amp; (amp = input.find('&', start)) != std::string::npos; start = amp + 1) {
        parts.push_back(input.substr(start, amp - start));
    }
    // The last part has no "&" after it. An empty input adds one empty part here.
    parts.push_back(input.substr(start));
    // Selection sort, the first of equal parts winning: the service signs this order.
    for (size_t i = 0; i < parts.size(); ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < parts.size(); ++j) {
            if (std::strcmp(parts[j].c_str(), parts[smallest].c_str()) < 0) smallest = j;
        }
        if (smallest != i) std::swap(parts[i], parts[smallest]);
    }
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) joined += '&';
        joined += parts[i];
    }
    // The key follows without a separator: "b=2&a=1" is hashed as "a=1&b=2" plus the key.
    joined += qev::settings::kXYSignKey;
    return md5Hex(joined.data(), joined.size());
}

std::string XYPassportMgr::GetCurrentIP() {
    return "127.0.0.1";
}
