// Actions change a node over time. The action manager steps every running
// action once a frame with the frame's dt. An action runs on one node at a time;
// copy() gives a fresh action with the same settings to run elsewhere. Main thread only.
#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/SmallObjectPool.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // From the small-object pool: a scene's actions lie together in memory.
    static void* operator new(std::size_t size) { return SmallObjectPool::allocate(size); }
    static void operator delete(void* block, std::size_t size) {
        SmallObjectPool::release(block, size);
    }

    // A new action with the same settings, autoreleased.
    virtual Action* copy() const = 0;
    // The action that undoes this one, autoreleased; null when there is none.
    virtual Action* reverse() const { return nullptr; }

    virtual bool isDone() const { return true; }
    // True for an action that never ends by itself (a looping animation).
    virtual bool isEndless() const { return false; }
    // Called by the action manager when the action starts on the node.
    virtual void startWithTarget(Node* target);
    // Called when the action is done or removed; it leaves the node.
    virtual void stop();
    // One frame of dt seconds.
    virtual void step(float dt) {}
    // t is the progress from 0 to 1.
    virtual void update(float t) {}

    // Not retained: the action manager holds the node while the action runs.
    Node* getTarget() const { return target_; }
    void setTarget(Node* target) { target_ = target; }
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // The action inside this one that the next step reaches first, or null: the
    // manager fetches it a few targets ahead, so that a large scene's nested
    // actions are in cache when stepped.
    const Action* getLead() const { return lead_; }

protected:
    Action() = default;

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    const Action* lead_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a known length in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }
    FiniteTimeAction* copy() const override = 0;
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;
    float duration_ = 0;
};

class Array;

// The actions of a script's table for Sequence and Spawn; false when an element
// is not a finite-time action (or there is no array).
bool finiteTimeActionsOf(const Array* actions, std::vector<FiniteTimeAction*>& out);

}  // namespace engine
