// Deferred release. Each thread has a stack of pools; autorelease() adds to the
// innermost one. The main thread's bottom pool is drained by the director at the
// end of every frame. A worker that makes engine objects opens a pool of its own
// for the scope of its work (an AutoreleasePool on its stack).
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
public:
    // Becomes the calling thread's current pool until destroyed (then drained).
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    // Releases every object added so far, once per time it was added.
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return objects_.size(); }

    // The calling thread's innermost pool; a thread's bottom pool is made on first use.
    static AutoreleasePool* current();

private:
    struct BottomTag {};
    explicit AutoreleasePool(BottomTag);
    std::vector<Ref*> objects_;
    bool isBottom_ = false;
};

}  // namespace engine
