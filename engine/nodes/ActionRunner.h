// What a node asks of the one that runs its actions. Actions act on nodes, so
// they sit above this area: the action manager implements this, and a node
// knows an action only by its address. Main thread only.
#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Action;
class Node;

class ActionRunner : public Ref {
public:
    // Retains the action and starts it on the target.
    virtual void addAction(Action* action, Node* target, bool paused) = 0;
    virtual void removeAction(Action* action) = 0;
    virtual void removeAllActionsFromTarget(Node* target) = 0;
    virtual void removeActionByTag(int tag, Node* target) = 0;
    virtual Action* getActionByTag(int tag, const Node* target) const = 0;
    virtual unsigned int numberOfRunningActionsInTarget(const Node* target) const = 0;
    virtual void pauseTarget(Node* target) = 0;
    virtual void resumeTarget(Node* target) = 0;

protected:
    ActionRunner() = default;
};

}  // namespace engine
