#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/PointerMap.h"

using engine::PointerMap;

namespace {

const void* address(std::uintptr_t value) {
    return reinterpret_cast<const void*>(value);
}

// Each case draws its keys from a pool of addresses laid out one way, then runs
// the same random mix of inserts, erases and lookups against the map and a
// std::map; they must agree after every step.
struct KeyLayout {
    const char* name;
    std::uintptr_t base;
    std::uintptr_t stride;
    int count;
};

class PointerMapAgreesWithStdMap : public ::testing::TestWithParam<KeyLayout> {};

TEST_P(PointerMapAgreesWithStdMap, UnderRandomInsertsErasesAndLookups) {
    const KeyLayout& layout = GetParam();
    std::vector<const void*> keys;
    for (int i = 0; i < layout.count; ++i) keys.push_back(address(layout.base + layout.stride * i));
    keys.push_back(nullptr);
    std::mt19937 random(12345);
    PointerMap<int> map;
    std::map<const void*, int> model;
    for (int step = 0; step < 20000; ++step) {
        const void* key = keys[random() % keys.size()];
        switch (random() % 3) {
            case 0: {
                auto inserted = map.insert(key, step);
                bool fresh = model.emplace(key, step).second;
                ASSERT_EQ(inserted.second, fresh) << "step " << step;
                ASSERT_EQ(*inserted.first, model[key]) << "step " << step;
                break;
            }
            case 1:
                ASSERT_EQ(map.erase(key), model.erase(key) == 1) << "step " << step;
                break;
            default: {
                const int* found = map.find(key);
                auto it = model.find(key);
                ASSERT_EQ(found != nullptr, it != model.end()) << "step " << step;
                if (found) {
                    ASSERT_EQ(*found, it->second) << "step " << step;
                }
            }
        }
        ASSERT_EQ(map.size(), model.size()) << "step " << step;
    }
    std::map<const void*, int> seen;
    map.forEach([&](const void* key, int& value) { seen.emplace(key, value); });
    EXPECT_EQ(seen, model);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PointerMapAgreesWithStdMap,
                         ::testing::Values(
                             // Heap objects side by side.
                             KeyLayout{"adjacent", 0x55550000, 48, 300},
                             // Page-aligned objects: the low bits say nothing, so homes collide
                             // unless the hash mixes the high bits in.
                             KeyLayout{"pageAligned", 0x7f0000000000, 4096, 300},
                             // Few keys, so clusters wrap around the end of a small table.
                             KeyLayout{"fewKeys", 0x1000, 16, 12}),
                         [](const ::testing::TestParamInfo<KeyLayout>& info) {
                             return info.param.name;
                         });

TEST(PointerMapTest, ValuesCanBeChangedInPlaceAndTheMapCleared) {
    PointerMap<int> map;
    int a = 0, b = 0;
    map.insert(&a, 1);
    map.insert(&b, 2);
    *map.find(&a) = 10;
    EXPECT_EQ(*map.find(&a), 10);
    EXPECT_EQ(*map.insert(&a, 99).first, 10) << "an insert of a present key keeps its value";
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(&b), nullptr);
    map.insert(&b, 3);
    EXPECT_EQ(*map.find(&b), 3);
}

}  // namespace
