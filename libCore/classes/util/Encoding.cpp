#include "util/Encoding.h"

#include <openssl/evp.h>

#include <cstring>
#include <string>

namespace {

bool inAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

char* Encoding::base64Encode(const unsigned char* bytes, unsigned int length) {
    if (!bytes) return nullptr;
    const size_t groups = (static_cast<size_t>(length) + 2) / 3;
    char* out = new char[groups * 4 + 1];
    // EVP writes the zero byte after the text itself.
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), bytes, static_cast<int>(length));
    out[groups * 4] = 0;
    return out;
}

unsigned char* Encoding::base64Decode(const char* text, unsigned int& length, bool) {
    const size_t characters = text ? std::strlen(text) : 0;
    const size_t groups = characters / 4;
    // Our rules ahead of EVP's: a short tail is dropped, and any character
    // outside the alphabet ("=" too) is the value 0, so EVP never refuses and
    // padding gives counted zero bytes.
    std::string quads(text ? text : "", groups * 4);
    for (char& c : quads) {
        if (!inAlphabet(c)) c = 'A';
    }
    unsigned char* out = new unsigned char[groups * 3 + 1];
    const int decoded =
        groups == 0 ? 0
                    : EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(quads.data()),
                                      static_cast<int>(quads.size()));
    length = decoded > 0 ? static_cast<unsigned int>(decoded) : 0;
    out[length] = 0;
    return out;
}
