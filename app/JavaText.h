// Text between the native side's UTF-8 and Java strings.
//
// Java's own "modified UTF-8" differs from UTF-8 for zero bytes and for
// characters beyond U+FFFF, so both directions go through UTF-16 here.
#pragma once

#include <jni.h>

#include <string>

// A new local reference, or null when text is null. Malformed UTF-8 bytes
// become U+FFFD.
jstring newJavaString(JNIEnv* env, const char* text);
// Empty for a null string.
std::string utf8FromJava(JNIEnv* env, jstring text);

// The UTF-16 units of UTF-8 bytes (no terminator), and back.
std::u16string utf16FromUtf8(const char* bytes, size_t length);
std::string utf8FromUtf16(const char16_t* units, size_t count);
