// JSON reading for texts from the archive and from the update server. Nothing
// here throws: jsoncpp's parser and its typed getters do, so every read of a
// JSON text goes through this unit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <json/value.h>

// Deeper nesting than this is refused; it bounds the parser's recursion.
constexpr unsigned kJsonNestingLimit = 256;

// Parses [begin, end) with comments allowed. Bad bytes, nesting past the limit
// and every other fault of the text give false, with the reason in errors.
bool parseJsonText(const char* begin, const char* end, Json::Value& value,
                   std::string* errors = nullptr);
// The member's text when object is an object and the member a string; else empty.
std::string jsonStringMember(const Json::Value& object, const char* key);

class JsonField;

// A JSON file of a fixed shape, read by typed getters. A member that is absent
// or null reads as the getter's fallback; a value of another type also does,
// and is the file's error ("NAME: a.b is a string; a number expected"). Only the
// first error is kept. Fields point into the file, which must outlive them.
class JsonFile {
public:
    explicit JsonFile(std::string name) : m_name(std::move(name)) {}

    // False when the text does not parse or is not an object; error() says why.
    bool parse(const char* begin, const char* end);
    bool parse(const std::string& text) { return parse(text.data(), text.data() + text.size()); }

    JsonField root() const;
    const std::string& name() const { return m_name; }
    // Empty while nothing is wrong.
    const std::string& error() const { return m_error; }
    bool ok() const { return m_error.empty(); }

private:
    friend class JsonField;
    void fail(const std::string& reason) const;

    std::string m_name;
    Json::Value m_root;
    mutable std::string m_error;
};

class JsonField {
public:
    // An object's member; on a value that is present and no object, an error.
    JsonField operator[](const std::string& key) const;
    // Neither absent nor null.
    bool present() const { return m_value && !m_value->isNull(); }
    // True for an object; false when absent, and an error when of another type.
    bool object() const;
    std::string text(const std::string& fallback = std::string()) const;
    // A number that is not whole, or outside int, is an error too.
    int integer(int fallback) const;
    double number(double fallback) const;
    bool boolean(bool fallback) const;
    // An array's elements; none when absent, and an error when not an array.
    std::vector<JsonField> elements() const;
    // The value itself (null when absent), for callers that walk it freely.
    const Json::Value& value() const;
    // The members' dotted path ("loading.frameCount", "h[2].s"); "" for the root.
    const std::string& path() const { return m_path; }

private:
    friend class JsonFile;
    JsonField(const JsonFile* file, const Json::Value* value, std::string path)
        : m_file(file), m_value(value), m_path(std::move(path)) {}
    bool expect(bool matches, const char* expected) const;

    const JsonFile* m_file;
    const Json::Value* m_value;  // null: absent
    std::string m_path;
};
