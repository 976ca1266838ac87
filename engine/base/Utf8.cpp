/*
 * Converts between UTF-8, code points and UTF-16, putting U+FFFD where the input is malformed.
 * Decoding catches the library's exceptions and resumes after the bad bytes; encoding replaces
 * invalid code points before the library sees them. The UTF-16 conversions pass through these two
 * steps, so they inherit the same repairs.
 */
#include "engine/base/Utf8.h"

#include <utf8.h>

namespace engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isCharacter(char32_t code) {
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// How many bytes a sequence with this lead takes; 0 for a byte that cannot lead.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms, so they lead nothing.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::u32string decodeUtf8(const char* bytes, std::size_t length) {
    std::u32string out;
    if (!bytes) return out;
    out.reserve(length);
    const char* it = bytes;
    const char* const end = bytes + length;
    while (it < end) {
        const char* start = it;
        try {
            out += static_cast<char32_t>(utf8::next(it, end));
        } catch (const utf8::exception&) {
            // The lead and the continuation bytes it can take make one bad character.
            it = start + 1;
            const int expected = sequenceLength(static_cast<unsigned char>(*start));
            // For E2 82 41, three bytes are expected; 82 is taken, 41 is no continuation byte and
            // stops the loop, so the result is one U+FFFD followed by "A".
            for (int k = 1; k < expected && it < end && utf8::internal::is_trail(*it); ++k) ++it;
            out += kReplacement;
        }
    }
    return out;
}

std::string encodeUtf8(const std::u32string& characters) {
    std::string out;
    out.reserve(characters.size());
    for (char32_t code : characters) {
        utf8::append(isCharacter(code) ? code : kReplacement, std::back_inserter(out));
    }
    return out;
}

std::size_t utf8Length(const std::string& text) {
    return decodeUtf8(text).size();
}

std::u16string utf16FromUtf8(const char* bytes, std::size_t length) {
    // The round trip repairs the bytes first, because utf8to16 throws on malformed input.
    const std::string valid = encodeUtf8(decodeUtf8(bytes, length));
    std::u16string units;
    units.reserve(valid.size());
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(units));
    return units;
}

std::string utf8FromUtf16(const char16_t* units, std::size_t count) {
    std::u32string characters;
    characters.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra increment skips
            // the low half.
            characters += 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else {
            characters += unit;  // a lone surrogate is replaced when encoded
        }
    }
    return encodeUtf8(characters);
}

}  // namespace engine
