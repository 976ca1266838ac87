/*
 * Converts text between UTF-8 and Java strings, passing through UTF-16 in both directions and
 * leaving the decoding to the engine's converters.
 */
#include "app/JavaText.h"

#include <cstring>
#include <vector>

#include "engine/base/Utf8.h"

std::u16string utf16FromUtf8(const char* text, size_t length) {
    return engine::utf16FromUtf8(text, length);
}

std::string utf8FromUtf16(const char16_t* units, size_t count) {
    return engine::utf8FromUtf16(units, count);
}

jstring newJavaString(JNIEnv* env, const char* text) {
    if (!text) return nullptr;
    std::u16string units = utf16FromUtf8(text, std::strlen(text));
    static_assert(sizeof(jchar) == sizeof(char16_t), "jchar is a UTF-16 unit");
    // NewString takes a count of units, so no terminator is needed. The count is of UTF-16 units:
    // one character beyond U+FFFF counts as 2.
    return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                          static_cast<jsize>(units.size()));
}

std::string utf8FromJava(JNIEnv* env, jstring text) {
    if (!text) return std::string();
    jsize count = env->GetStringLength(text);
    std::vector<jchar> units(static_cast<size_t>(count));
    // An empty string has nothing to copy and gives an empty result.
    if (count > 0) env->GetStringRegion(text, 0, count, units.data());
    return utf8FromUtf16(reinterpret_cast<const char16_t*>(units.data()), units.size());
}
