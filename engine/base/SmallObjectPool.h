// Memory for the engine's many small objects of a few sizes (nodes, actions).
// Each size has its own chunks, handed out in address order and reused last
// freed first: objects made together lie together, so a frame walks them in
// step with the cache, and a free is one push with no heap bookkeeping. Freed
// blocks stay with their size for reuse; chunks are never given back. The lists
// are per thread (a block freed on another thread joins that thread's lists),
// so no call takes a lock. Sizes above kMaxSize go to the global heap, and so
// does everything under AddressSanitizer, which then still sees each object.
#pragma once

#include <cstddef>

namespace engine {

class SmallObjectPool {
public:
    static constexpr std::size_t kMaxSize = 1024;

    // Never null: throws std::bad_alloc as operator new does.
    static void* allocate(std::size_t size);
    // `size` is the one given to allocate.
    static void release(void* block, std::size_t size);
};

}  // namespace engine
