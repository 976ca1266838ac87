#include "util/Encoding.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned char valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

}  // namespace

char* Encoding::base64Encode(const unsigned char* bytes, unsigned int length) {
    if (!bytes) return nullptr;
    size_t groups = (static_cast<size_t>(length) + 2) / 3;
    char* out = new char[groups * 4 + 1];
    char* p = out;
    for (unsigned int i = 0; i < length; i += 3) {
        unsigned int remaining = length - i;
        unsigned int triple = bytes[i] << 16;
        if (remaining > 1) triple |= bytes[i + 1] << 8;
        if (remaining > 2) triple |= bytes[i + 2];
        *p++ = kAlphabet[(triple >> 18) & 0x3F];
        *p++ = kAlphabet[(triple >> 12) & 0x3F];
        *p++ = remaining > 1 ? kAlphabet[(triple >> 6) & 0x3F] : '=';
        *p++ = remaining > 2 ? kAlphabet[triple & 0x3F] : '=';
    }
    *p = 0;
    return out;
}

unsigned char* Encoding::base64Decode(const char* text, unsigned int& length, bool) {
    size_t characters = text ? std::strlen(text) : 0;
    size_t groups = characters / 4;
    unsigned char* out = new unsigned char[groups * 3 + 1];
    for (size_t g = 0; g < groups; ++g) {
        const char* in = text + g * 4;
        unsigned int quad =
            valueOf(in[0]) << 18 | valueOf(in[1]) << 12 | valueOf(in[2]) << 6 | valueOf(in[3]);
        out[g * 3] = static_cast<unsigned char>(quad >> 16);
        out[g * 3 + 1] = static_cast<unsigned char>(quad >> 8);
        out[g * 3 + 2] = static_cast<unsigned char>(quad);
    }
    out[groups * 3] = 0;
    length = static_cast<unsigned int>(groups * 3);
    return out;
}
