// Engine string object: exact bytes (zero bytes included), reference-counted.
#pragma once

#include <cstddef>
#include <string>

#include "engine/base/Ref.h"

namespace engine {

class String : public Ref {
public:
    // Autoreleased.
    static String* create(const std::string& bytes);
    static String* createWithData(const void* bytes, std::size_t length);
    static String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const std::string& bytes() const { return bytes_; }
    // Zero-terminated; the bytes may hold zeros before the end.
    const char* getCString() const { return bytes_.c_str(); }
    std::size_t length() const { return bytes_.size(); }
    void setBytes(std::string bytes) { bytes_ = std::move(bytes); }

    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // "true", "yes" or a non-zero number.
    bool boolValue() const;
    bool isEqual(const String* other) const { return other && other->bytes_ == bytes_; }

private:
    explicit String(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string bytes_;
};

}  // namespace engine
