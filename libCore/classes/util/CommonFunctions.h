// Small free functions shared by the core.
#pragma once

#include <cstddef>

#include "engine/base/Color.h"

// A colour written 0xAARRGGBB.
engine::Color4B ccc4Fromcolorref(unsigned int value);

// Within 0.0001 counts as equal.
int compareFloat(float a, float b);
bool isEqualFloat(float a, float b);

// Both always zero-terminate within size bytes; false for null arguments (and
// for size < 1).
bool SafeStrcpy(char* dst, int size, const char* src);
bool SafeSprintf(char* buf, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// GB2312 to UTF-8 in a buffer of 5000 bytes per thread, valid until the thread's
// next call; longer output is cut at a character boundary. When the converter
// cannot be opened the input comes back; when the conversion stops on an error,
// the input from the failing character on.
const char* GBKToUTF8(const char* text);

// new[]-allocated (length + 1 bytes) or null for null; the caller delete[]s.
char* strDup(const char* text);
// Uninitialised.
char* strDupSize(const char* text);
