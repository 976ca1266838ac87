// Runs an interval action again and again until it is removed; never done. Time
// left over when a round ends counts towards the next round.
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);  // autoreleased; null for null
    ~RepeatForever() override;

    bool initWithAction(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    bool isEndless() const override { return true; }
    RepeatForever* copy() const override;
    RepeatForever* reverse() const override;
    ActionInterval* getInnerAction() const { return inner_; }

protected:
    RepeatForever() = default;

private:
    ActionInterval* inner_ = nullptr;  // retained
};

}  // namespace engine
