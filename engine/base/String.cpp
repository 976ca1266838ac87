/*
 * Builds autoreleased strings from raw bytes or a printf format, and reads numbers and truth
 * values out of them. The numeric readers parse a leading number and give 0 when there is none.
 */
#include "engine/base/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {

String* String::create(const std::string& bytes) {
    String* s = new String(bytes);
    s->autorelease();
    return s;
}

String* String::createWithData(const void* bytes, std::size_t length) {
    return create(std::string(static_cast<const char*>(bytes), length));
}

String* String::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the real
    // formatting.
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        // One extra byte for the terminator, which is then left out of the text: "abc" needs 3,
        // the buffer holds 4.
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    return create(text);
}

int String::intValue() const {
    return std::atoi(bytes_.c_str());
}
unsigned int String::uintValue() const {
    return static_cast<unsigned int>(std::strtoul(bytes_.c_str(), nullptr, 10));
}
float String::floatValue() const {
    return std::strtof(bytes_.c_str(), nullptr);
}
double String::doubleValue() const {
    return std::strtod(bytes_.c_str(), nullptr);
}

bool String::boolValue() const {
    if (bytes_ == "true" || bytes_ == "yes") return true;
    if (bytes_.empty() || bytes_ == "false" || bytes_ == "no") return false;
    // "0.0" and text without a leading number, such as "abc", both give false.
    return std::strtod(bytes_.c_str(), nullptr) != 0.0;
}

}  // namespace engine
