// A map from object addresses to small values in one flat table (open addressing,
// linear probing, removal by shifting back, so no tombstones): a lookup touches
// one or two cache lines and an insert allocates only when the table grows. For
// the per-object records of the frame loop, which are looked up by address
// thousands of times a frame. The null address is a key like any other.
// Pointers to values stay valid until the next insert or erase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

template <class Value>
class PointerMap {
public:
    std::size_t size() const { return size_ + (hasNull_ ? 1 : 0); }
    bool empty() const { return size() == 0; }

    Value* find(const void* key) {
        if (!key) return hasNull_ ? &nullValue_ : nullptr;
        if (slots_.empty()) return nullptr;
        for (std::size_t i = home(key);; i = next(i)) {
            Slot& slot = slots_[i];
            if (slot.key == key) return &slot.value;
            if (!slot.key) return nullptr;
        }
    }
    const Value* find(const void* key) const { return const_cast<PointerMap*>(this)->find(key); }
    bool contains(const void* key) const { return find(key) != nullptr; }

    // The value of the key, and whether it was inserted now (with `value`).
    std::pair<Value*, bool> insert(const void* key, Value value) {
        if (!key) {
            if (hasNull_) return {&nullValue_, false};
            hasNull_ = true;
            nullValue_ = std::move(value);
            return {&nullValue_, true};
        }
        if ((size_ + 1) * 4 > slots_.size() * 3) grow();
        std::size_t i = home(key);
        for (; slots_[i].key; i = next(i)) {
            if (slots_[i].key == key) return {&slots_[i].value, false};
        }
        slots_[i].key = key;
        slots_[i].value = std::move(value);
        ++size_;
        return {&slots_[i].value, true};
    }

    bool erase(const void* key) {
        if (!key) {
            bool had = hasNull_;
            hasNull_ = false;
            nullValue_ = Value();
            return had;
        }
        if (slots_.empty()) return false;
        std::size_t hole = home(key);
        for (; slots_[hole].key != key; hole = next(hole)) {
            if (!slots_[hole].key) return false;
        }
        // Keys after the hole that would no longer be reachable move into it.
        for (std::size_t i = next(hole); slots_[i].key; i = next(i)) {
            std::size_t want = home(slots_[i].key);
            bool reachable = hole <= i ? (want > hole && want <= i) : (want > hole || want <= i);
            if (reachable) continue;
            slots_[hole] = std::move(slots_[i]);
            hole = i;
        }
        slots_[hole] = Slot();
        --size_;
        return true;
    }

    void clear() {
        slots_.clear();
        size_ = 0;
        hasNull_ = false;
        nullValue_ = Value();
    }

    // Calls f(key, value&) for every entry, in no particular order; f must not
    // insert or erase.
    template <class F>
    void forEach(F f) {
        if (hasNull_) f(static_cast<const void*>(nullptr), nullValue_);
        for (Slot& slot : slots_) {
            if (slot.key) f(slot.key, slot.value);
        }
    }

private:
    struct Slot {
        const void* key = nullptr;
        Value value{};
    };

    std::size_t home(const void* key) const {
        // Fibonacci hashing: addresses differ mostly in their middle bits.
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }

    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        std::size_t capacity = old.empty() ? 16 : old.size() * 2;
        slots_.resize(capacity);
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
        size_ = 0;
        for (Slot& slot : old) {
            if (!slot.key) continue;
            std::size_t i = home(slot.key);
            while (slots_[i].key) i = next(i);
            slots_[i] = std::move(slot);
            ++size_;
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    unsigned int shift_ = 64;
    bool hasNull_ = false;
    Value nullValue_{};
};

}  // namespace engine
