// Runs actions: each frame it steps the actions of every target that is not
// paused, in the order the targets got their first action and, per target, in
// the order the actions were added; finished actions are stopped and dropped.
// A target is retained while it has actions. Actions may be added or removed
// from inside a step: a removed action is not stepped again, an added one is
// stepped from the next frame. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/PointerMap.h"
#include "engine/nodes/ActionRunner.h"

namespace engine {

class Action;
class Node;

class ActionManager : public ActionRunner {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Retains the action and starts it on the target. A target new to the manager
    // starts paused or not as asked; a known one keeps its state.
    void addAction(Action* action, Node* target, bool paused) override;
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target) override;
    void removeAction(Action* action) override;
    void removeActionByTag(int tag, Node* target) override;
    Action* getActionByTag(int tag, const Node* target) const override;
    unsigned int numberOfRunningActionsInTarget(const Node* target) const override;
    // Running actions that end by themselves (not the endless ones).
    unsigned int numberOfEndingActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target) override;
    void resumeTarget(Node* target) override;
    bool isTargetPaused(const Node* target) const;
    // Returns the targets it paused (not retained), for resumeTargets.
    std::vector<Node*> pauseAllRunningActions();
    void resumeTargets(const std::vector<Node*>& targets);

    void update(float dt);

private:
    // A target's actions; the first few are kept inline, so that most targets
    // are one small record in one array (what a frame walks).
    class ActionSlots {
    public:
        ActionSlots() = default;
        ActionSlots(ActionSlots&& other) noexcept { take(other); }
        ActionSlots& operator=(ActionSlots&& other) noexcept {
            if (this != &other) {
                clear();
                take(other);
            }
            return *this;
        }
        ~ActionSlots() { clear(); }

        std::size_t size() const { return size_; }
        Action** data() { return capacity_ ? spilled_ : inline_; }
        Action* const* data() const { return capacity_ ? spilled_ : inline_; }
        Action*& operator[](std::size_t i) { return data()[i]; }
        void push_back(Action* action);
        void dropNulls();

    private:
        static constexpr std::uint32_t kInline = 2;
        void take(ActionSlots& other);
        void clear();

        union {
            Action* inline_[kInline] = {};
            Action** spilled_;  // while capacity_ is not 0
        };
        std::uint32_t size_ = 0;
        std::uint32_t capacity_ = 0;
    };
    struct Element {
        Node* target;         // null once the target has left (a hole until compaction)
        ActionSlots actions;  // retained; null once removed
        bool paused;
        bool hasRemoved = false;
    };
    // Holes are squeezed out only when no call is running: inside one, indices
    // stay valid (actions may call back while they stop).
    struct Busy {
        explicit Busy(ActionManager& m) : manager(m) { ++manager.busy_; }
        ~Busy() {
            if (--manager.busy_ == 0) manager.leave();
        }
        ActionManager& manager;
    };

    // The element's index, or -1.
    std::ptrdiff_t find(const Node* target) const;
    void removeAt(std::size_t element, std::size_t index);
    // Drops removed slots of the element, and the element once it has no actions;
    // while updating, after the update.
    void tidy(std::size_t element);
    void tidyNow(std::size_t element);
    void tidyDeferred();
    // Runs when the outermost call returns.
    void leave();
    void compact();
    void prefetchAhead(std::size_t element, std::size_t count) const;

    // Elements in the order their targets got their first action.
    std::vector<Element> elements_;
    std::size_t holes_ = 0;
    // Targets whose own record names another manager.
    PointerMap<std::uint32_t> byTarget_;
    std::vector<Action*> removedDuringUpdate_;
    std::vector<Node*> untidyTargets_;
    int busy_ = 0;
    bool updating_ = false;
};

}  // namespace engine
