/*
 * Collects references that are owed a release and pays them when a pool is cleared or destroyed.
 * Pools opened by callers stack up per thread, and current() gives the newest. With none open it
 * falls back to a bottom pool, which is kept off the stack. Nothing is locked, so a pool must stay
 * on one thread.
 */
#include "engine/base/AutoreleasePool.h"

#include <algorithm>
#include <memory>

#include "engine/base/Ref.h"

namespace engine {
namespace {

struct ThreadPools {
    std::vector<AutoreleasePool*> stack;
    // Owned here, so it is destroyed, and drained, when the thread ends.
    std::unique_ptr<AutoreleasePool> bottom;
};

ThreadPools& threadPools() {
    thread_local ThreadPools pools;
    return pools;
}

}  // namespace

AutoreleasePool::AutoreleasePool() {
    threadPools().stack.push_back(this);
}

AutoreleasePool::AutoreleasePool(BottomTag) : isBottom_(true) {}

AutoreleasePool::~AutoreleasePool() {
    clear();
    if (isBottom_) return;
    auto& stack = threadPools().stack;
    // Searched for rather than popped, so a pool destroyed out of order removes only itself.
    auto it = std::find(stack.begin(), stack.end(), this);
    if (it != stack.end()) stack.erase(it);
}

// Does not retain: the pool takes over a reference that already exists, and each entry costs one
// release.
void AutoreleasePool::addObject(Ref* object) {
    objects_.push_back(object);
}

void AutoreleasePool::clear() {
    // Releasing may autorelease more objects into this pool; those wait for the next drain.
    std::vector<Ref*> draining;
    // Without the swap, an object added during the loop could reallocate the vector being walked.
    draining.swap(objects_);
    for (Ref* object : draining) object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

AutoreleasePool* AutoreleasePool::current() {
    ThreadPools& pools = threadPools();
    if (!pools.stack.empty()) return pools.stack.back();
    if (!pools.bottom) pools.bottom.reset(new AutoreleasePool(BottomTag{}));
    return pools.bottom.get();
}

}  // namespace engine
