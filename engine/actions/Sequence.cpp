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
    for (FiniteTimeAction* action : actions_) action->release();
}

bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return false;
    float total = 0;
    for (FiniteTimeAction* action : actions) {
        if (!action) return false;
    }
    for (FiniteTimeAction* action : actions) {
        action->retain();
        actions_.push_back(action);
        starts_.push_back(total);
        total += action->getDuration();
    }
    lead_ = actions_.front();
    return initWithDuration(total);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentAction_ = nullptr;
    currentStarted_ = false;
    lead_ = actions_.front();
}

void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    const float now = t * duration_;
    while (current_ < actions_.size()) {
        if (!currentAction_) {
            currentAction_ = actions_[current_];
            currentStart_ = starts_[current_];
        }
        FiniteTimeAction* action = currentAction_;
        if (!currentStarted_) {
            action->startWithTarget(target_);
            currentStarted_ = true;
        }
        const float start = currentStart_;
        const float length = action->getDuration();
        if (t < 1 && now < start + length) {
            action->update(length > 0 ? (now - start) / length : 1);
            return;
        }
        action->update(1);
        action->stop();
        currentStarted_ = false;
        currentAction_ = nullptr;
        ++current_;
        lead_ = current_ < actions_.size() ? actions_[current_] : nullptr;
    }
}

Sequence* Sequence::copy() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* action : actions_) copies.push_back(action->copy());
    return create(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        FiniteTimeAction* action = (*it)->reverse();
        if (!action) return nullptr;
        reversed.push_back(action);
    }
    return create(reversed);
}

}  // namespace engine
