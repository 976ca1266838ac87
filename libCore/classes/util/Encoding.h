// Base64 with the standard alphabet, "=" padding and no line breaks.
#pragma once

class Encoding {
public:
    // Null for null input; else a new[]-allocated, zero-terminated text the
    // caller delete[]s.
    static char* base64Encode(const unsigned char* bytes, unsigned int length);
    // Whole groups of four characters only; characters outside the alphabet and
    // "=" count as 0, so padding yields zero bytes that are counted in length.
    // A new[]-allocated array the caller delete[]s (never null).
    static unsigned char* base64Decode(const char* text, unsigned int& length, bool unused = false);
};
