/*
 * Counts references and live objects: the release that brings the count to zero deletes the
 * object, and autorelease leaves that release to the current pool.
 */
#include "engine/base/Ref.h"

#include "engine/base/Assert.h"
#include "engine/base/AutoreleasePool.h"

namespace engine {
namespace {
Ref::DestroyHook g_destroyHook = nullptr;
}

std::atomic<long> Ref::liveCount_{0};

Ref::Ref() {
    liveCount_.fetch_add(1, std::memory_order_relaxed);
}

Ref::~Ref() {
    // Derived destructors have already run here, so the hook may use only the Ref part.
    if (scriptObjectId_ != 0 && g_destroyHook) g_destroyHook(this);
    liveCount_.fetch_sub(1, std::memory_order_relaxed);
}

void Ref::setScriptDestroyHook(DestroyHook hook) {
    g_destroyHook = hook;
}

void Ref::retain() {
    QEV_ASSERT(referenceCount_ > 0, "reference count should be greater than 0");
    ++referenceCount_;
}

void Ref::release() {
    QEV_ASSERT(referenceCount_ > 0, "reference count should be greater than 0");
    if (--referenceCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current()->addObject(this);
    return this;
}

}  // namespace engine
