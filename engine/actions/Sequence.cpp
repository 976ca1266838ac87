/*
 * Plays a list of actions on one timeline. initWithActions lays out the start time of each part,
 * and update turns the overall progress into the part that is due. startWithTarget just resets the
 * position in the list; a part is started within update when its turn comes, so it sees the node
 * as the parts before it left it. lead_ moves along with the current part.
 */
#include "engine/actions/Sequence.h"

#include "engine/base/Dictionary.h"

namespace engine {

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* sequence = new Sequence();
    if (!sequence->initWithActions(actions)) {
        delete sequence;
        return nullptr;
    }
    sequence->autorelease();
    return sequence;
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create(std::vector<FiniteTimeAction*>{first, second});
}

Sequence* Sequence::create(Array* actions) {
    std::vector<FiniteTimeAction*> list;
    return finiteTimeActionsOf(actions, list) ? create(list) : nullptr;
}

Sequence::~Sequence() {
    // After a refused initWithActions count_ is 0 and parts_ null, so nothing is released. The
    // size handed back to the pool must match the one allocated, so count_ has to stay as it was
    // set.
    for (std::uint32_t i = 0; i < count_; ++i) parts_[i].action->release();
    if (parts_) SmallObjectPool::release(parts_, count_ * sizeof(Part));
}

bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty() || parts_) return false;
    // The whole list is checked before anything is retained or allocated, so a refusal leaves
    // nothing to undo.
    for (FiniteTimeAction* action : actions) {
        if (!action) return false;
    }
    count_ = static_cast<std::uint32_t>(actions.size());
    parts_ = static_cast<Part*>(SmallObjectPool::allocate(count_ * sizeof(Part)));
    float total = 0;
    for (std::uint32_t i = 0; i < count_; ++i) {
        actions[i]->retain();
        // Durations 1, 2 and 0.5 give the starts 0, 1 and 3 and a total of 3.5.
        parts_[i] = Part{actions[i], total};
        total += actions[i]->getDuration();
    }
    lead_ = parts_[0].action;
    return initWithDuration(total);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentAction_ = nullptr;
    currentStarted_ = false;
    lead_ = parts_[0].action;
}

void Sequence::stop() {
    if (currentStarted_ && current_ < count_) parts_[current_].action->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    const float now = t * duration_;
    while (current_ < count_) {
        if (!currentAction_) {
            currentAction_ = parts_[current_].action;
            currentStart_ = parts_[current_].start;
        }
        FiniteTimeAction* action = currentAction_;
        if (!currentStarted_) {
            action->startWithTarget(target_);
            currentStarted_ = true;
        }
        const float start = currentStart_;
        const float length = action->getDuration();
        // With durations 1 and 2, t 0.5 makes now 1.5: the first part is finished and the second
        // gets 0.25. At t 1 the remaining parts are finished even if rounding leaves now just
        // short of the end.
        if (t < 1 && now < start + length) {
            action->update(length > 0 ? (now - start) / length : 1);
            return;
        }
        action->update(1);
        action->stop();
        currentStarted_ = false;
        currentAction_ = nullptr;
        ++current_;
        lead_ = current_ < count_ ? parts_[current_].action : nullptr;
    }
}

Sequence* Sequence::copy() const {
    std::vector<FiniteTimeAction*> copies;
    for (std::uint32_t i = 0; i < count_; ++i) copies.push_back(parts_[i].action->copy());
    return create(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    // The test comes before the decrement, so the unsigned index ends after 0 without wrapping
    // into the loop.
    for (std::uint32_t i = count_; i-- > 0;) {
        FiniteTimeAction* action = parts_[i].action->reverse();
        if (!action) return nullptr;
        reversed.push_back(action);
    }
    return create(reversed);
}

}  // namespace engine
