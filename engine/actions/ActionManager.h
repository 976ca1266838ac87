// Runs actions: each frame it steps the actions of every target that is not
// paused, in the order the targets got their first action and, per target, in
// the order the actions were added; finished actions are stopped and dropped.
// A target is retained while it has actions. Actions may be added or removed
// from inside a step: a removed action is not stepped again, an added one is
// stepped from the next frame. Main thread only.
#pragma once

#include <list>
#include <unordered_map>
#include <vector>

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
    struct Element {
        Node* target;
        std::vector<Action*> actions;  // retained; null once removed
        bool paused;
        bool hasRemoved = false;
    };
    using ElementList = std::list<Element>;

    Element* find(const Node* target) const;
    void removeAt(Element* element, std::size_t index);
    // Drops removed slots of the element, and the element once it has no actions;
    // while updating, after the update.
    void tidy(Element* element);
    void tidyNow(Element* element);

    // Removal is by iterator, so that tearing down many targets stays linear.
    ElementList elements_;
    std::unordered_map<const Node*, ElementList::iterator> byTarget_;
    std::vector<Action*> removedDuringUpdate_;
    std::vector<Node*> untidyTargets_;
    bool updating_ = false;
};

}  // namespace engine
