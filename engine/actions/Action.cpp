/*
 * Keeps an action's node pointers over start and stop, and narrows a script's array to finite-time
 * actions.
 */
#include "engine/actions/Action.h"

#include "engine/base/Dictionary.h"

namespace engine {

void Action::startWithTarget(Node* target) {
    originalTarget_ = target_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

bool finiteTimeActionsOf(const Array* actions, std::vector<FiniteTimeAction*>& out) {
    if (!actions) return false;
    for (Ref* object : actions->objects()) {
        auto* action = dynamic_cast<FiniteTimeAction*>(object);
        if (!action) return false;
        // Actions before a wrong element stay in out.
        out.push_back(action);
    }
    return true;
}

}  // namespace engine
