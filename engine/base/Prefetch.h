// Asking the cache ahead for objects a loop is about to read, where the
// hardware cannot guess the next address (objects reached through pointers).
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Every cache line of [object, object + bytes), without waiting for any.
inline void prefetchBytes(const void* object, std::size_t bytes) {
    constexpr std::uintptr_t kLine = 64;
    const auto first = reinterpret_cast<std::uintptr_t>(object) & ~(kLine - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(object) + bytes - 1) & ~(kLine - 1);
    for (std::uintptr_t line = first; line <= last; line += kLine) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}

}  // namespace engine
