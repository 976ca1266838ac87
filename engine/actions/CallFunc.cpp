/*
 * Holds either a native function or a shared script handler and calls it from execute. Copies
 * point to the same handler record, whose destructor releases the id, so the id is released once
 * however many copies were made.
 */
#include "engine/actions/CallFunc.h"

#include "engine/script/ScriptCalls.h"

namespace engine {

CallFunc::Handler::~Handler() {
    scriptReleaseHandler(id);
}

CallFunc* CallFunc::create(std::function<void()> function) {
    auto* action = new CallFunc();
    action->function_ = std::move(function);
    action->autorelease();
    return action;
}

CallFunc* CallFunc::createWithScriptHandler(int handler) {
    auto* action = new CallFunc();
    if (!action->initWithScriptHandler(handler)) {
        // The refused id was never stored, so deleting the action does not release it.
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CallFunc::initWithScriptHandler(int handler) {
    if (handler <= 0) return false;
    handler_.reset(new Handler{handler});
    return true;
}

void CallFunc::shareCallbackOf(const CallFunc& other) {
    function_ = other.function_;
    handler_ = other.handler_;
    tag_ = other.tag_;
}

void CallFunc::execute() {
    // A script handler takes precedence over a native function.
    if (handler_) {
        scriptCall(handler_->id);
    } else if (function_) {
        function_();
    }
}

CallFunc* CallFunc::copy() const {
    auto* action = new CallFunc();
    action->shareCallbackOf(*this);
    action->autorelease();
    return action;
}

}  // namespace engine
