// A call-function action that passes the node it runs on: to the native
// function, or as the one argument of the script function.
#pragma once

#include "engine/actions/CallFunc.h"

namespace engine {

class Node;

class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(std::function<void(Node*)> function);  // autoreleased
    // Takes over the handler id; null for an id that is not above 0.
    static CallFuncN* create(int handler);
    CallFuncN* copy() const override;

protected:
    CallFuncN() = default;
    void execute() override;
    void shareNodeCallbackOf(const CallFuncN& other);

private:
    std::function<void(Node*)> nodeFunction_;
};

}  // namespace engine
