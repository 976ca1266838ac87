// Calls a function once, when the action runs: a native function, or a script
// function given by its handler id (called with no arguments). Copies share the
// function and the handler; the handler id is released when the last of them goes.
#pragma once

#include <functional>
#include <memory>

#include "engine/actions/ActionInstant.h"

namespace engine {

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);  // autoreleased
    // Takes over the handler id; null for an id that is not above 0.
    static CallFunc* createWithScriptHandler(int handler);

    void update(float t) override { execute(); }
    CallFunc* copy() const override;
    int getScriptHandler() const { return handler_ ? handler_->id : 0; }

protected:
    CallFunc() = default;
    // Runs the call; subclasses change what is passed.
    virtual void execute();
    bool initWithScriptHandler(int handler);
    // Shares other's function and handler.
    void shareCallbackOf(const CallFunc& other);

    struct Handler {
        int id;
        ~Handler();
    };
    std::shared_ptr<Handler> handler_;

private:
    std::function<void()> function_;
};

}  // namespace engine
