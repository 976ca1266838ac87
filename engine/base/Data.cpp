/*
 * Makes an owned block from bytes that stay the caller's.
 */
#include "engine/base/Data.h"

#include <cstring>

namespace engine {

Data Data::copy(const void* bytes, std::size_t size) {
    Data data = allocate(size);
    // A zero size allocates nothing, and memcpy must not be given null.
    if (size) std::memcpy(data.bytes(), bytes, size);
    return data;
}

}  // namespace engine
