/*
 * Checks the pool's blocks for alignment, for overlap and for reuse after release. Every block
 * goes back with the size it was requested with, because release takes that size as an argument.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/base/SmallObjectPool.h"

using namespace engine;

namespace {

TEST(SmallObjectPoolTest, LiveBlocksOfEverySizeAreAlignedAndApart) {
    struct Block {
        unsigned char* bytes;
        std::size_t size;
    };
    std::vector<Block> blocks;
    for (std::size_t size : {1u, 8u, 16u, 24u, 200u, 1000u, 1024u, 1025u, 5000u}) {
        for (int i = 0; i < 5000; ++i) {
            auto* bytes = static_cast<unsigned char*>(SmallObjectPool::allocate(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 16, 0u) << size;
            // The fill byte is the block's index modulo 256, so neighbours in allocation order
            // differ: block 255 holds 255 and block 256 holds 0. A write past a block's end would
            // show up in the later comparison.
            std::memset(bytes, static_cast<int>(blocks.size() & 0xff), size);
            blocks.push_back(Block{bytes, size});
        }
    }
    // Each block still holds what was written into it: none overlaps another.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t b = 0; b < blocks[i].size; ++b) {
            ASSERT_EQ(blocks[i].bytes[b], static_cast<unsigned char>(i & 0xff)) << i;
        }
    }
    for (const Block& block : blocks) SmallObjectPool::release(block.bytes, block.size);
}

TEST(SmallObjectPoolTest, AFreedBlockServesTheNextRequestOfItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every block comes from the global heap";
#endif
    void* first = SmallObjectPool::allocate(200);
    SmallObjectPool::release(first, 200);
    void* again = SmallObjectPool::allocate(200);
    EXPECT_EQ(again, first);
    // The 200-byte block is in use again here, so a request of another size must not return it.
    void* other = SmallObjectPool::allocate(40);
    EXPECT_NE(other, first);
    SmallObjectPool::release(other, 40);
    SmallObjectPool::release(again, 200);
}

}  // namespace
