/*
 * Keeps a native function that takes a node beside the script handler inherited from the base
 * class, and overrides execute to pass the action's target to whichever is set. With neither set,
 * execute does nothing.
 */
#include "engine/actions/CallFuncN.h"

#include "engine/nodes/Node.h"
#include "engine/script/ScriptCalls.h"

namespace engine {

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    auto* action = new CallFuncN();
    action->nodeFunction_ = std::move(function);
    action->autorelease();
    return action;
}

CallFuncN* CallFuncN::create(int handler) {
    auto* action = new CallFuncN();
    if (!action->initWithScriptHandler(handler)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

void CallFuncN::shareNodeCallbackOf(const CallFuncN& other) {
    // The base part brings the shared handler and the tag; without it a copy of a script action
    // would call nothing.
    shareCallbackOf(other);
    nodeFunction_ = other.nodeFunction_;
}

void CallFuncN::execute() {
    if (handler_) {
        scriptCallWithObjects(handler_->id, target_,
                              target_ ? target_->getScriptTypeName() : nullptr);
    } else if (nodeFunction_) {
        nodeFunction_(target_);
    }
}

CallFuncN* CallFuncN::copy() const {
    auto* action = new CallFuncN();
    action->shareNodeCallbackOf(*this);
    action->autorelease();
    return action;
}

}  // namespace engine
