/*
 * Small free helpers for packed colours, tolerant float comparison, bounded C strings and GB2312
 * text. The C string helpers check for null before touching the text, and those that allocate hand
 * the memory to the caller.
 */
#include "util/CommonFunctions.h"

#include <iconv.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

// Reads 0xAARRGGBB: 0x80FF4000 gives red 255, green 64, blue 0 and alpha 128. A value without the
// top byte has alpha 0.
engine::Color4B ccc4Fromcolorref(unsigned int value) {
    return engine::Color4B(static_cast<uint8_t>((value >> 16) & 0xFF),
                           static_cast<uint8_t>((value >> 8) & 0xFF),
                           static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 24));
}

int compareFloat(float a, float b) {
    float difference = a - b;
    if (difference < -0.0001f) return -1;
    if (difference > 0.0001f) return 1;
    return 0;
}

bool isEqualFloat(float a, float b) {
    float difference = a - b;
    return difference > -0.0001f && difference < 0.0001f;
}

// A longer src is cut and still answers true: size 4 and "abcdef" leave "abc". strncpy adds no
// zero in that case, so the last byte is set by hand.
bool SafeStrcpy(char* dst, int size, const char* src) {
    if (!dst || !src || size < 1) return false;
    std::strncpy(dst, src, static_cast<size_t>(size - 1));
    dst[size - 1] = 0;
    return true;
}

bool SafeSprintf(char* buf, int size, const char* format, ...) {
    if (!buf || !format || size < 1) return false;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, static_cast<size_t>(size), format, args);
    va_end(args);
    buf[size - 1] = 0;
    return true;
}

// The result is not the caller's to delete: it lies in text or in this thread's buffer, which the
// next call overwrites.
const char* GBKToUTF8(const char* text) {
    constexpr size_t kResultSize = 5000;
    // Per thread, so the upgrade thread and the main thread never share it.
    thread_local char result[kResultSize];
    if (!text || !*text) {
        result[0] = 0;
        return result;
    }
    iconv_t converter = iconv_open("utf-8", "gb2312");
    if (converter == reinterpret_cast<iconv_t>(-1)) return text;
    size_t length = std::strlen(text);
    std::vector<char> buffer(length * 4, 0);
    char* input = const_cast<char*>(text);
    size_t inLeft = length;
    char* output = buffer.data();
    size_t outLeft = buffer.size();
    size_t status = iconv(converter, &input, &inLeft, &output, &outLeft);
    iconv_close(converter);
    if (status == static_cast<size_t>(-1)) return input;
    size_t produced = buffer.size() - outLeft;
    // With 2000 three-byte characters 6000 bytes are produced; 4999 falls inside one, so the loop
    // steps back to 4998, the start of the first one dropped.
    if (produced > kResultSize - 1) {
        produced = kResultSize - 1;
        // Never cut a character in half.
        while (produced > 0 && (static_cast<unsigned char>(buffer[produced]) & 0xC0) == 0x80) {
            --produced;
        }
    }
    std::memcpy(result, buffer.data(), produced);
    result[produced] = 0;
    return result;
}

// The caller frees the copy with delete[].
char* strDup(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Allocates room for text and its zero but copies nothing: the caller fills it and frees it with
// delete[].
char* strDupSize(const char* text) {
    if (!text) return nullptr;
    return new char[std::strlen(text) + 1];
}
