// Runs actions side by side; its duration is the longest of theirs. Each one is
// driven by its own share of the time and stays at its end once it is over.
#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"

namespace engine {

class Array;

class Spawn : public ActionInterval {
public:
    // Autoreleased; null when the list is empty or holds a null.
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // From an array of finite-time actions (the script form).
    static Spawn* create(Array* actions);
    ~Spawn() override;

    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* copy() const override;
    // Null when one of the actions has no reverse.
    Spawn* reverse() const override;

protected:
    Spawn() = default;

private:
    std::vector<FiniteTimeAction*> actions_;  // retained
    std::vector<bool> finished_;
};

}  // namespace engine
