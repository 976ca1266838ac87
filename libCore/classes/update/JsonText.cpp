/*
 * Parses JSON text into a jsoncpp tree and reads it through typed getters that return a fallback
 * where the value doesn't fit. JsonFile::parse runs parseJsonText and also insists on an object at
 * the top. From root(), indexing and elements() hand out fields holding a pointer into that tree
 * and the path walked so far. Getters test types through expect, which reports a mismatch to the
 * file's shared error, so a caller can read everything and check ok() once at the end. Parsing
 * again replaces the tree, so fields taken earlier must not be used afterwards.
 */
#include "update/JsonText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <sstream>

#include <json/reader.h>

namespace {

// jsoncpp's "* Line 3, Column 5\n  Missing ',' ...\n" on one line.
std::string oneLine(const std::string& errors) {
    std::string line;
    std::istringstream in(errors);
    std::string part;
    while (std::getline(in, part)) {
        const size_t begin = part.find_first_not_of(" *");
        if (begin == std::string::npos) continue;
        if (!line.empty()) line += ": ";
        line += part.substr(begin);
    }
    return line;
}

const char* kindOf(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return "null";
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            return "a number";
        case Json::stringValue:
            return "a string";
        case Json::booleanValue:
            return "a boolean";
        case Json::arrayValue:
            return "an array";
        case Json::objectValue:
            return "an object";
    }
    return "of an unknown type";
}

// Static, because value() returns a reference that must outlive the call.
const Json::Value& nullValue() {
    static const Json::Value none;
    return none;
}

}  // namespace

bool parseJsonText(const char* begin, const char* end, Json::Value& value, std::string* errors) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["stackLimit"] = kJsonNestingLimit;
    std::string reason;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (reader->parse(begin, end, &value, &reason)) return true;
        reason = oneLine(reason);
    } catch (const std::exception& error) {
        // jsoncpp throws past its nesting limit instead of reporting it.
        reason = std::strstr(error.what(), "stackLimit")
                     ? "nested deeper than " + std::to_string(kJsonNestingLimit) + " levels"
                     : std::string(error.what());
    }
    // Both kinds of failure end here; a parse that stopped midway may have filled part of the
    // tree, so the caller gets null instead.
    value = Json::Value();
    if (errors) *errors = reason;
    return false;
}

std::string jsonStringMember(const Json::Value& object, const char* key) {
    if (!object.isObject()) return std::string();
    // find throws on a value that is neither object nor null, hence the check above; a missing key
    // gives a null pointer.
    const Json::Value* member = object.find(key, key + std::strlen(key));
    return member && member->isString() ? member->asString() : std::string();
}

bool JsonFile::parse(const char* begin, const char* end) {
    m_error.clear();
    std::string reason;
    if (!parseJsonText(begin, end, m_root, &reason)) {
        fail(reason);
        return false;
    }
    if (!m_root.isObject()) {
        fail(std::string("the whole text is ") + kindOf(m_root) + "; an object expected");
        // With a null root, later reads find their members absent and return fallbacks.
        m_root = Json::Value();
        return false;
    }
    return true;
}

JsonField JsonFile::root() const {
    return JsonField(this, &m_root, std::string());
}

// Const because getters reach the file through a const pointer; even reading fields can therefore
// write m_error, so threads must not share a file unguarded.
void JsonFile::fail(const std::string& reason) const {
    if (m_error.empty()) m_error = m_name + ": " + reason;
}

// Callers compute matches before this runs, so they must test present() themselves before touching
// m_value.
bool JsonField::expect(bool matches, const char* expected) const {
    if (!present()) return false;
    if (matches) return true;
    const std::string what = m_path.empty() ? std::string("the whole text") : m_path;
    m_file->fail(what + " is " + kindOf(*m_value) + "; " + expected + " expected");
    return false;
}

JsonField JsonField::operator[](const std::string& key) const {
    const std::string path = m_path.empty() ? key : m_path + "." + key;
    // The absent field keeps its path, so chained lookups stay valid: if a is a string, ["a"]["b"]
    // reports a once and b silently reads as absent.
    if (!expect(present() && m_value->isObject(), "an object")) {
        return JsonField(m_file, nullptr, path);
    }
    return JsonField(m_file, m_value->find(key.data(), key.data() + key.size()), path);
}

bool JsonField::object() const {
    return expect(present() && m_value->isObject(), "an object");
}

std::string JsonField::text(const std::string& fallback) const {
    return expect(present() && m_value->isString(), "a string") ? m_value->asString() : fallback;
}

int JsonField::integer(int fallback) const {
    if (!expect(present() && m_value->isNumeric(), "a number")) return fallback;
    if (m_value->isInt()) return m_value->asInt();
    const double number = m_value->asDouble();
    // 2.5 fails the whole-number test and 3000000000 the range, shown as 3e+09. The range is
    // tested before the cast, which is undefined for a double outside int.
    if (std::floor(number) == number && number >= INT32_MIN && number <= INT32_MAX) {
        return static_cast<int>(number);
    }
    std::ostringstream shown;
    shown << number;
    m_file->fail(m_path + " is " + shown.str() + "; a whole number in range expected");
    return fallback;
}

double JsonField::number(double fallback) const {
    return expect(present() && m_value->isNumeric(), "a number") ? m_value->asDouble() : fallback;
}

bool JsonField::boolean(bool fallback) const {
    return expect(present() && m_value->isBool(), "true or false") ? m_value->asBool() : fallback;
}

std::vector<JsonField> JsonField::elements() const {
    std::vector<JsonField> list;
    if (!expect(present() && m_value->isArray(), "an array")) return list;
    for (Json::ArrayIndex i = 0; i < m_value->size(); ++i) {
        // Null elements are kept, so list positions match the array's indexes.
        list.push_back(JsonField(m_file, &(*m_value)[i], m_path + "[" + std::to_string(i) + "]"));
    }
    return list;
}

// Unlike the getters, this checks no type and records no error.
const Json::Value& JsonField::value() const {
    return m_value ? *m_value : nullValue();
}
