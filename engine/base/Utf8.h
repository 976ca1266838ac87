// UTF-8 text as characters, through utfcpp: the one place that knows the
// encoding. Malformed bytes never raise: each becomes U+FFFD (a lead byte and
// the continuation bytes it took count as one). Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

std::u32string decodeUtf8(const char* bytes, std::size_t length);
inline std::u32string decodeUtf8(const std::string& text) {
    return decodeUtf8(text.data(), text.size());
}
// Code points that are not characters (surrogates, beyond U+10FFFF) become U+FFFD.
std::string encodeUtf8(const std::u32string& characters);
// The number of characters decodeUtf8 finds.
std::size_t utf8Length(const std::string& text);

// The UTF-16 of Java strings; a lone surrogate becomes U+FFFD.
std::u16string utf16FromUtf8(const char* bytes, std::size_t length);
std::string utf8FromUtf16(const char16_t* units, std::size_t count);

}  // namespace engine
