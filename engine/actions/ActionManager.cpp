#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Assert.h"
#include "engine/base/Prefetch.h"
#include "engine/nodes/Node.h"

namespace engine {
namespace {

// Targets ahead of the one stepping at which its actions are fetched: first
// the outer action and the node, then, once those are in cache, the action
// each leads to, and then the one that leads to.
constexpr std::size_t kPrefetchAhead = 8;
constexpr std::size_t kPrefetchStages = 3;
// What a step reads of an action: its header and its own state, which for
// the common actions ends within this many bytes of its start.
constexpr std::size_t kActionFrameBytes = 88;

}  // namespace

void ActionManager::ActionSlots::push_back(Action* action) {
    if (!capacity_ && size_ < kInline) {
        inline_[size_++] = action;
        return;
    }
    if (size_ == capacity_ || !capacity_) {
        const std::uint32_t grown = capacity_ ? capacity_ * 2 : kInline * 4;
        auto** slots = new Action*[grown];
        std::copy(data(), data() + size_, slots);
        if (capacity_) delete[] spilled_;
        spilled_ = slots;
        capacity_ = grown;
    }
    spilled_[size_++] = action;
}

void ActionManager::ActionSlots::dropNulls() {
    Action** slots = data();
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < size_; ++i) {
        if (slots[i]) slots[kept++] = slots[i];
    }
    size_ = kept;
    if (!capacity_ || size_ > kInline) return;
    Action** spilled = spilled_;
    std::copy(spilled, spilled + size_, inline_);
    delete[] spilled;
    capacity_ = 0;
}

void ActionManager::ActionSlots::take(ActionSlots& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (capacity_) {
        spilled_ = other.spilled_;
    } else {
        std::copy(other.inline_, other.inline_ + kInline, inline_);
    }
    other.size_ = 0;
    other.capacity_ = 0;
}

void ActionManager::ActionSlots::clear() {
    if (capacity_) delete[] spilled_;
    capacity_ = 0;
    size_ = 0;
}

ActionManager::~ActionManager() {
    removeAllActions();
}

std::ptrdiff_t ActionManager::find(const Node* target) const {
    if (!target) return -1;
    if (target->actionOwner_ == this) return static_cast<std::ptrdiff_t>(target->actionElement_);
    const std::uint32_t* index = byTarget_.find(target);
    return index ? static_cast<std::ptrdiff_t>(*index) : -1;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    QEV_ASSERT(action != nullptr && target != nullptr, "action and target must not be null");
    if (!action || !target) return;
    Busy busy(*this);
    std::ptrdiff_t found = find(target);
    if (found < 0) {
        target->retain();
        ++target->actionHolders_;
        found = static_cast<std::ptrdiff_t>(elements_.size());
        elements_.push_back(Element{target, {}, paused});
        // Another manager may hold this node's place already: then the table.
        if (!target->actionOwner_) {
            target->actionOwner_ = this;
            target->actionElement_ = static_cast<unsigned int>(found);
        } else {
            byTarget_.insert(target, static_cast<std::uint32_t>(found));
        }
    }
    ActionSlots& actions = elements_[static_cast<std::size_t>(found)].actions;
    QEV_ASSERT(std::find(actions.data(), actions.data() + actions.size(), action) ==
                   actions.data() + actions.size(),
               "action already running on this target");
    action->retain();
    actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAt(std::size_t element, std::size_t index) {
    Action* action = elements_[element].actions[index];
    if (!action) return;
    elements_[element].actions[index] = nullptr;
    action->stop();
    // The action may be the one running right now; it goes after the update.
    if (updating_) {
        removedDuringUpdate_.push_back(action);
    } else {
        action->release();
    }
}

void ActionManager::tidy(std::size_t element) {
    // Inside an update or a nested call an outer loop may hold this element's
    // indices: it is tidied when the outermost call returns.
    if (!updating_ && busy_ == 1) {
        tidyNow(element);
        return;
    }
    Element& e = elements_[element];
    if (e.hasRemoved) return;
    e.hasRemoved = true;
    untidyTargets_.push_back(e.target);
}

void ActionManager::tidyNow(std::size_t element) {
    Element& e = elements_[element];
    e.hasRemoved = false;
    e.actions.dropNulls();
    if (e.actions.size() != 0) return;
    Node* target = e.target;
    e.target = nullptr;
    e.actions = ActionSlots();
    ++holes_;
    if (target->actionOwner_ == this) {
        target->actionOwner_ = nullptr;
    } else {
        byTarget_.erase(target);
    }
    --target->actionHolders_;
    // Last: the node may be destroyed now and call back into the manager.
    target->release();
}

void ActionManager::tidyDeferred() {
    while (!untidyTargets_.empty()) {
        std::vector<Node*> targets;
        targets.swap(untidyTargets_);
        for (Node* target : targets) {
            std::ptrdiff_t found = find(target);
            if (found >= 0) tidyNow(static_cast<std::size_t>(found));
        }
    }
}

void ActionManager::leave() {
    if (!untidyTargets_.empty()) {
        // Releasing targets may call back in; those calls defer to this loop.
        ++busy_;
        tidyDeferred();
        --busy_;
    }
    // Each squeeze writes every moved target's index, in nodes all over the
    // heap: a scene ending one node at a time squeezes rarely, and a frame
    // never walks more than twice the live targets (see update).
    if (holes_ * 8 >= elements_.size() * 7) compact();
}

void ActionManager::compact() {
    if (holes_ == 0) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        if (!elements_[i].target) continue;
        if (kept != i) {
            elements_[kept] = std::move(elements_[i]);
            Node* target = elements_[kept].target;
            if (target->actionOwner_ == this) {
                target->actionElement_ = static_cast<unsigned int>(kept);
            } else {
                *byTarget_.find(target) = static_cast<std::uint32_t>(kept);
            }
        }
        ++kept;
    }
    elements_.resize(kept);
    holes_ = 0;
}

void ActionManager::removeAllActions() {
    Busy busy(*this);
    std::vector<Node*> targets;
    for (const Element& element : elements_) {
        if (element.target) targets.push_back(element.target);
    }
    for (Node* target : targets) removeAllActionsFromTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Busy busy(*this);
    std::ptrdiff_t found = find(target);
    if (found < 0) return;
    auto element = static_cast<std::size_t>(found);
    for (std::size_t i = 0; i < elements_[element].actions.size(); ++i) removeAt(element, i);
    tidy(element);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // A running action has its node (retained meanwhile); one that is not
    // running is in no manager, and the node it ran on may be gone.
    Node* target = action->getTarget();
    if (!target) return;
    Busy busy(*this);
    std::ptrdiff_t found = find(target);
    if (found < 0) return;
    auto element = static_cast<std::size_t>(found);
    ActionSlots& actions = elements_[element].actions;
    Action** end = actions.data() + actions.size();
    Action** it = std::find(actions.data(), end, action);
    if (it == end) return;
    removeAt(element, static_cast<std::size_t>(it - actions.data()));
    tidy(element);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Busy busy(*this);
    std::ptrdiff_t found = find(target);
    if (found < 0) return;
    auto element = static_cast<std::size_t>(found);
    for (std::size_t i = 0; i < elements_[element].actions.size(); ++i) {
        Action* action = elements_[element].actions[i];
        if (action && action->getTag() == tag) {
            removeAt(element, i);
            tidy(element);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    std::ptrdiff_t found = find(target);
    if (found < 0) return nullptr;
    const ActionSlots& actions = elements_[static_cast<std::size_t>(found)].actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        Action* action = actions.data()[i];
        if (action && action->getTag() == tag) return action;
    }
    return nullptr;
}

unsigned int ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    std::ptrdiff_t found = find(target);
    if (found < 0) return 0;
    const ActionSlots& actions = elements_[static_cast<std::size_t>(found)].actions;
    return static_cast<unsigned int>(
        std::count_if(actions.data(), actions.data() + actions.size(),
                      [](const Action* action) { return action != nullptr; }));
}

unsigned int ActionManager::numberOfEndingActionsInTarget(const Node* target) const {
    std::ptrdiff_t found = find(target);
    if (found < 0) return 0;
    const ActionSlots& actions = elements_[static_cast<std::size_t>(found)].actions;
    return static_cast<unsigned int>(
        std::count_if(actions.data(), actions.data() + actions.size(),
                      [](const Action* action) { return action && !action->isEndless(); }));
}

void ActionManager::pauseTarget(Node* target) {
    std::ptrdiff_t found = find(target);
    if (found >= 0) elements_[static_cast<std::size_t>(found)].paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    std::ptrdiff_t found = find(target);
    if (found >= 0) elements_[static_cast<std::size_t>(found)].paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    std::ptrdiff_t found = find(target);
    return found >= 0 && elements_[static_cast<std::size_t>(found)].paused;
}

std::vector<Node*> ActionManager::pauseAllRunningActions() {
    std::vector<Node*> paused;
    for (Element& element : elements_) {
        if (!element.target || element.paused) continue;
        element.paused = true;
        paused.push_back(element.target);
    }
    return paused;
}

void ActionManager::resumeTargets(const std::vector<Node*>& targets) {
    for (Node* target : targets) resumeTarget(target);
}

void ActionManager::prefetchAhead(std::size_t element, std::size_t count) const {
    for (std::size_t stage = 0; stage < kPrefetchStages; ++stage) {
        const std::size_t ahead = element + kPrefetchAhead * (kPrefetchStages - stage);
        if (ahead >= count) continue;
        const Element& e = elements_[ahead];
        if (e.actions.size() == 0) continue;
        const Action* action = e.actions.data()[0];
        // Each stage reads only what the stage before fetched.
        for (std::size_t down = 0; action && down < stage; ++down) action = action->getLead();
        if (!action) continue;
        prefetchBytes(action, kActionFrameBytes);
        if (stage == 0) prefetchBytes(e.target, Node::kFrameBytes);
    }
}

void ActionManager::update(float dt) {
    if (updating_) return;
    Busy busy(*this);
    if (busy_ == 1 && holes_ * 2 >= elements_.size()) compact();
    updating_ = true;
    // Targets that get their first action during the update wait for the next one.
    // Steps may add elements (the array may move): every access goes by index.
    const std::size_t elementCount = elements_.size();
    for (std::size_t e = 0; e < elementCount; ++e) {
        // The actions live elsewhere on the heap: fetch later targets' while
        // this one steps, so that large scenes do not wait on memory.
        prefetchAhead(e, elementCount);
        if (!elements_[e].target || elements_[e].paused) continue;
        const std::size_t actionCount = elements_[e].actions.size();
        for (std::size_t i = 0; i < actionCount; ++i) {
            Action* action = elements_[e].actions[i];
            if (!action) continue;
            action->step(dt);
            if (elements_[e].actions[i] == action && action->isDone()) {
                removeAt(e, i);
                tidy(e);
            }
            if (elements_[e].paused) break;
        }
    }
    updating_ = false;
    tidyDeferred();
    std::vector<Action*> removed;
    removed.swap(removedDuringUpdate_);
    for (Action* action : removed) action->release();
}

}  // namespace engine
