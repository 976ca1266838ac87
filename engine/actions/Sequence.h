// Runs actions one after the other; its duration is the sum of theirs. An
// action whose time has passed within one frame is still started and brought to
// its end (update(1)) before the next one starts, so no call or position is skipped.
#pragma once

#include <cstdint>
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
    std::size_t getActionCount() const { return count_; }
    FiniteTimeAction* getActionAt(std::size_t i) const { return parts_[i].action; }

protected:
    Sequence() = default;

private:
    struct Part {
        FiniteTimeAction* action;  // retained
        float start;
    };
    // From the small-object pool, as the sequence is: no heap block of its own
    // to make or free with each sequence.
    Part* parts_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t current_ = 0;
    // The list lives apart from the sequence; a frame reads only these.
    FiniteTimeAction* currentAction_ = nullptr;
    float currentStart_ = 0;
    bool currentStarted_ = false;
};

}  // namespace engine
