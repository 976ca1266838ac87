/*
 * Starts its actions together and works out a progress for each from the shared time. finished_
 * notes which ones have been brought to their end and stopped, so that neither update nor stop
 * touches them again. startWithTarget has to run before update, as it gives finished_ its size.
 */
#include "engine/actions/Spawn.h"

#include <algorithm>

#include "engine/base/Dictionary.h"

namespace engine {

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* spawn = new Spawn();
    if (!spawn->initWithActions(actions)) {
        delete spawn;
        return nullptr;
    }
    spawn->autorelease();
    return spawn;
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create(std::vector<FiniteTimeAction*>{first, second});
}

Spawn* Spawn::create(Array* actions) {
    std::vector<FiniteTimeAction*> list;
    return finiteTimeActionsOf(actions, list) ? create(list) : nullptr;
}

Spawn::~Spawn() {
    for (FiniteTimeAction* action : actions_) action->release();
}

bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return false;
    float longest = 0;
    for (FiniteTimeAction* action : actions) {
        if (!action) return false;
        longest = std::max(longest, action->getDuration());
    }
    // Retaining waits until the whole list has passed the check, so a null entry leaves nothing to
    // release.
    for (FiniteTimeAction* action : actions) {
        action->retain();
        actions_.push_back(action);
    }
    lead_ = actions_.front();
    return initWithDuration(longest);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Clearing the marks lets the same spawn run again, as it does inside a Repeat.
    finished_.assign(actions_.size(), false);
    for (FiniteTimeAction* action : actions_) action->startWithTarget(target);
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        // In a spawn that was never started finished_ is empty, and the size test keeps its
        // actions from being stopped.
        if (i < finished_.size() && !finished_[i]) actions_[i]->stop();
    }
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const float now = t * duration_;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* action = actions_[i];
        const float length = action->getDuration();
        // With durations 1 and 4, t 0.5 makes now 2: the first action is set to its end and
        // stopped, the second gets 0.5. At t 1 whatever is still open is finished, so rounding in
        // now cannot leave an action short of its end.
        if (t < 1 && now < length) {
            action->update(length > 0 ? now / length : 1);
            continue;
        }
        action->update(1);
        action->stop();
        finished_[i] = true;
    }
}

Spawn* Spawn::copy() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* action : actions_) copies.push_back(action->copy());
    return create(copies);
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (FiniteTimeAction* action : actions_) {
        FiniteTimeAction* back = action->reverse();
        if (!back) return nullptr;
        reversed.push_back(back);
    }
    return create(reversed);
}

}  // namespace engine
