#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Assert.h"
#include "engine/nodes/Node.h"

namespace engine {

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : &*it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    QEV_ASSERT(action != nullptr && target != nullptr, "action and target must not be null");
    if (!action || !target) return;
    Element* element = find(target);
    if (!element) {
        target->retain();
        elements_.push_back(Element{target, {}, paused});
        byTarget_[target] = std::prev(elements_.end());
        element = &elements_.back();
    }
    QEV_ASSERT(std::find(element->actions.begin(), element->actions.end(), action) ==
                   element->actions.end(),
               "action already running on this target");
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAt(Element* element, std::size_t index) {
    Action* action = element->actions[index];
    if (!action) return;
    element->actions[index] = nullptr;
    action->stop();
    // The action may be the one running right now; it goes after the update.
    if (updating_) {
        removedDuringUpdate_.push_back(action);
    } else {
        action->release();
    }
}

void ActionManager::tidy(Element* element) {
    if (!updating_) {
        tidyNow(element);
    } else if (!element->hasRemoved) {
        element->hasRemoved = true;
        untidyTargets_.push_back(element->target);
    }
}

void ActionManager::tidyNow(Element* element) {
    element->hasRemoved = false;
    auto& actions = element->actions;
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    if (!actions.empty()) return;
    Node* target = element->target;
    auto it = byTarget_.find(target);
    elements_.erase(it->second);
    byTarget_.erase(it);
    // Last: the node may be destroyed now and call back into the manager.
    target->release();
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    for (Element& element : elements_) targets.push_back(element.target);
    for (Node* target : targets) removeAllActionsFromTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (std::size_t i = 0; i < element->actions.size(); ++i) removeAt(element, i);
    tidy(element);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Element* element = find(action->getOriginalTarget());
    if (!element) return;
    auto it = std::find(element->actions.begin(), element->actions.end(), action);
    if (it == element->actions.end()) return;
    removeAt(element, static_cast<std::size_t>(it - element->actions.begin()));
    tidy(element);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (std::size_t i = 0; i < element->actions.size(); ++i) {
        Action* action = element->actions[i];
        if (action && action->getTag() == tag) {
            removeAt(element, i);
            tidy(element);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* element = find(target);
    if (!element) return nullptr;
    for (Action* action : element->actions) {
        if (action && action->getTag() == tag) return action;
    }
    return nullptr;
}

unsigned int ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    Element* element = find(target);
    if (!element) return 0;
    return static_cast<unsigned int>(
        std::count_if(element->actions.begin(), element->actions.end(),
                      [](Action* action) { return action != nullptr; }));
}

unsigned int ActionManager::numberOfEndingActionsInTarget(const Node* target) const {
    Element* element = find(target);
    if (!element) return 0;
    return static_cast<unsigned int>(
        std::count_if(element->actions.begin(), element->actions.end(),
                      [](Action* action) { return action && !action->isEndless(); }));
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* element = find(target);
    return element && element->paused;
}

std::vector<Node*> ActionManager::pauseAllRunningActions() {
    std::vector<Node*> paused;
    for (Element& element : elements_) {
        if (element.paused) continue;
        element.paused = true;
        paused.push_back(element.target);
    }
    return paused;
}

void ActionManager::resumeTargets(const std::vector<Node*>& targets) {
    for (Node* target : targets) resumeTarget(target);
}

void ActionManager::update(float dt) {
    if (updating_) return;
    updating_ = true;
    // Targets that get their first action during the update wait for the next one.
    const std::size_t elementCount = elements_.size();
    auto element = elements_.begin();
    for (std::size_t e = 0; e < elementCount; ++e, ++element) {
        if (element->paused) continue;
        const std::size_t actionCount = element->actions.size();
        for (std::size_t i = 0; i < actionCount; ++i) {
            Action* action = element->actions[i];
            if (!action) continue;
            action->step(dt);
            if (element->actions[i] == action && action->isDone()) {
                removeAt(&*element, i);
                tidy(&*element);
            }
            if (element->paused) break;
        }
    }
    updating_ = false;
    std::vector<Node*> targets;
    targets.swap(untidyTargets_);
    for (Node* target : targets) {
        if (Element* untidy = find(target)) tidyNow(untidy);
    }
    std::vector<Action*> removed;
    removed.swap(removedDuringUpdate_);
    for (Action* action : removed) action->release();
}

}  // namespace engine
