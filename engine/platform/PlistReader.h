// XML property lists as engine containers: dict → Dictionary, array → Array,
// string, integer, real and date → String with the element's text, true and
// false → String "true" / "false", data → String with its base64 text as written.
// A key whose value is missing or of an unknown kind is left out. Any thread;
// the objects made belong to the calling thread.
#pragma once

#include <cstddef>

#include "engine/base/Dictionary.h"

namespace engine {

class PlistReader {
public:
    // Autoreleased; null when the bytes are not a property list with that root.
    static Dictionary* dictionaryFromBytes(const void* bytes, std::size_t length);
    static Array* arrayFromBytes(const void* bytes, std::size_t length);

    // Values nested deeper than this are left out, so that a hostile file cannot
    // exhaust the stack.
    static constexpr int kMaximumDepth = 256;
};

}  // namespace engine
