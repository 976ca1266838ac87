// Reference-counted engine object.
//
// A new object has one reference, owned by its creator. Engine creators return
// autoreleased objects: the reference belongs to the thread's current
// autorelease pool until it is drained (on the main thread, at the end of the
// frame). Reference counts are not atomic: an object stays on one thread.
#pragma once

#include <atomic>

namespace engine {

class Ref {
public:
    virtual ~Ref();

    void retain();
    // Destroys the object when the last reference goes.
    void release();
    // Hands one reference to the thread's current autorelease pool.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return referenceCount_; }

    // Script identity: non-zero once the object has been pushed to a script.
    // The script support keeps it and is told when the object dies.
    int scriptObjectId() const { return scriptObjectId_; }
    void setScriptObjectId(int id) { scriptObjectId_ = id; }
    using DestroyHook = void (*)(Ref* object);
    static void setScriptDestroyHook(DestroyHook hook);

    // Objects alive in the process, for leak checks in tests.
    static long liveObjectCount() { return liveCount_.load(std::memory_order_relaxed); }

protected:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

private:
    unsigned int referenceCount_ = 1;
    int scriptObjectId_ = 0;
    static std::atomic<long> liveCount_;
};

// Releases the old value, retains the new one.
template <class T>
void assignRetained(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

// A creator's last step: the new object autoreleased when its initialiser
// succeeded; otherwise the half-built object destroyed and null.
template <class T>
T* autoreleasedIfInitialised(T* object, bool initialised) {
    if (!initialised) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace engine
