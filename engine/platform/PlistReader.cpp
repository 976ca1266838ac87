/*
 * Parses an XML property list with pugixml and builds engine objects from it. rootValue checks the
 * root element's name, then makeValue hands containers to makeDictionary and makeArray, which call
 * it again for their children one level deeper. Scalars become String objects holding their text,
 * so numbers are not converted and data is not decoded. An element with an unknown name or nested
 * too deeply yields null and is left out of its container.
 */
#include "engine/platform/PlistReader.h"

#include <cstring>

#include <pugixml.hpp>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Every text and CDATA piece of the element, so that comments inside do not cut it.
std::string elementText(const pugi::xml_node& element) {
    std::string text;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

Ref* makeValue(const pugi::xml_node& element, int depth);

// Pairs each key with the next element that is not a key. Of two keys in a row the later one
// counts, and a value without a key is skipped.
Dictionary* makeDictionary(const pugi::xml_node& element, int depth) {
    Dictionary* dictionary = Dictionary::create();
    bool haveKey = false;
    std::string key;
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        if (std::strcmp(child.name(), "key") == 0) {
            key = elementText(child);
            haveKey = true;
            continue;
        }
        if (!haveKey) continue;
        if (Ref* value = makeValue(child, depth + 1)) dictionary->setObject(value, key);
        // The key is spent even when its value was dropped, so that the following element is not
        // stored under the wrong name.
        haveKey = false;
    }
    return dictionary;
}

Array* makeArray(const pugi::xml_node& element, int depth) {
    Array* array = Array::create();
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        // A dropped element leaves no gap: the items after it move up by one index.
        if (Ref* value = makeValue(child, depth + 1)) array->addObject(value);
    }
    return array;
}

Ref* makeValue(const pugi::xml_node& element, int depth) {
    // Bounds the recursion. The root has depth 0, and an element at exactly kMaximumDepth is still
    // built.
    if (depth > PlistReader::kMaximumDepth) return nullptr;
    const char* name = element.name();
    if (std::strcmp(name, "dict") == 0) return makeDictionary(element, depth);
    if (std::strcmp(name, "array") == 0) return makeArray(element, depth);
    if (std::strcmp(name, "true") == 0) return String::create("true");
    if (std::strcmp(name, "false") == 0) return String::create("false");
    for (const char* textual : {"string", "integer", "real", "date", "data"}) {
        if (std::strcmp(name, textual) == 0) return String::create(elementText(element));
    }
    return nullptr;
}

Ref* rootValue(const void* bytes, std::size_t length, const char* rootName) {
    if (!bytes || length == 0) return nullptr;
    pugi::xml_document document;
    // Whitespace-only text is kept where it is an element's whole content: <string> </string>.
    pugi::xml_parse_result parsed =
        document.load_buffer(bytes, length, pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) {
        log("property list: %s at offset %ld", parsed.description(),
            static_cast<long>(parsed.offset));
        return nullptr;
    }
    pugi::xml_node top = document.document_element();
    // The plist wrapper is optional, and comments before its first element are passed over. An
    // empty wrapper leaves top null.
    if (std::strcmp(top.name(), "plist") == 0)
        top =
            top.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    // The casts in the two callers rely on this check, since makeValue returns a Dictionary for
    // "dict" and an Array for "array".
    if (!top || std::strcmp(top.name(), rootName) != 0) return nullptr;
    return makeValue(top, 0);
}

}  // namespace

Dictionary* PlistReader::dictionaryFromBytes(const void* bytes, std::size_t length) {
    return static_cast<Dictionary*>(rootValue(bytes, length, "dict"));
}

Array* PlistReader::arrayFromBytes(const void* bytes, std::size_t length) {
    return static_cast<Array*>(rootValue(bytes, length, "array"));
}

}  // namespace engine
