/*
 * Serves small blocks from per-thread lists, one for each 16-byte size step. An allocation takes
 * the last freed block of its class, else cuts the next piece from the class's chunk, else starts
 * a new chunk. Release finds the class from the size alone, so a wrong size would put the block on
 * the wrong list.
 */
#include "engine/base/SmallObjectPool.h"

#include <new>

namespace engine {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = SmallObjectPool::kMaxSize / kGranule;
constexpr std::size_t kChunkBytes = 64 * 1024;

// The link is written into the freed block itself, overwriting its first bytes; even the smallest
// block, 16 bytes, has room.
struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* next = nullptr;  // unused part of the newest chunk
    char* end = nullptr;
};

// Trivially destructible: a thread's chunks outlive it, since its blocks may
// have been handed to objects that other threads free.
struct ThreadLists {
    SizeClass classes[kClasses];
};

ThreadLists& lists() {
    thread_local ThreadLists threadLists;
    return threadLists;
}

std::size_t classOf(std::size_t size) {
    // Sizes 1 to 16 give class 0, 17 gives 1 and 1024 gives 63, the last.
    return size == 0 ? 0 : (size - 1) / kGranule;
}

}  // namespace

void* SmallObjectPool::allocate(std::size_t size) {
    if (!kPooled || size > kMaxSize) return ::operator new(size);
    SizeClass& sizeClass = lists().classes[classOf(size)];
    if (FreeBlock* block = sizeClass.free) {
        sizeClass.free = block->next;
        return block;
    }
    const std::size_t blockBytes = (classOf(size) + 1) * kGranule;
    // A new class has two null pointers, so its room is 0 and the first allocation fetches a
    // chunk.
    if (static_cast<std::size_t>(sizeClass.end - sizeClass.next) < blockBytes) {
        sizeClass.next = static_cast<char*>(::operator new(kChunkBytes));
        sizeClass.end = sizeClass.next + kChunkBytes;
    }
    void* block = sizeClass.next;
    sizeClass.next += blockBytes;
    return block;
}

void SmallObjectPool::release(void* block, std::size_t size) {
    if (!block) return;
    if (!kPooled || size > kMaxSize) {
        ::operator delete(block);
        return;
    }
    SizeClass& sizeClass = lists().classes[classOf(size)];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = sizeClass.free;
    sizeClass.free = freed;
}

}  // namespace engine
