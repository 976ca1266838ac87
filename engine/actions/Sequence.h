// Runs actions one after the other; its duration is the sum of theirs. An
// action whose time has passed within one frame is still started and brought to
// its end (update(1)) before the next one starts, so no call or position is skipped.
#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"

namespace engine {

class Array;

class Sequence : public ActionInterval {
public:
    // Autoreleased; null when the list is empty or holds a null.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // From an array of finite-time actions (the script form).
    static Sequence* create(Array* actions);
    ~Sequence() override;

    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* copy() const override;
    // The reversed actions in reverse order; null when one has no reverse.
    Sequence* reverse() const override;
    const std::vector<FiniteTimeAction*>& getActions() const { return actions_; }

protected:
    Sequence() = default;

private:
    std::vector<FiniteTimeAction*> actions_;  // retained
    std::vector<float> starts_;
    std::size_t current_ = 0;
    // The lists live apart from the sequence; a frame reads only these.
    FiniteTimeAction* currentAction_ = nullptr;
    float currentStart_ = 0;
    bool currentStarted_ = false;
};

}  // namespace engine
