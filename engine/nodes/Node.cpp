/*
 * Keeps a tree of reference-counted nodes with cached transforms and links to a scheduler and an
 * action runner. Adding a child out of order only marks the list, which is sorted when
 * getChildren() or visit() next needs it. Enter, exit and cleanup calls walk a retained copy of
 * the children, since script handlers and overrides may change the tree meanwhile. Callbacks
 * scheduled while a node is not running start paused, and onEnter() resumes them. Drawing recurses
 * through visit(), with each node's transform on the model-view stack while it and its children
 * draw.
 */
#include "engine/nodes/Node.h"

#include <algorithm>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/Prefetch.h"
#include "engine/input/Touch.h"
#include "engine/nodes/ActionRunner.h"
#include "engine/nodes/Component.h"
#include "engine/nodes/NodeHost.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/ScriptCalls.h"

namespace engine {
namespace {
// One counter serves all parents and also counts reorders, so siblings' numbers may have gaps;
// only their order matters.
unsigned int g_nextArrival = 0;

// The children as a walk found them, each retained until its call returns: a
// call may add or remove children, or drop the last other reference to one.
// Most nodes have few children, so the copy stays on the stack.
class RetainedChildren {
public:
    explicit RetainedChildren(const std::vector<Node*>& children) : count_(children.size()) {
        // Up to 16 children fit in the inline array; with 20, nodes_ points to a heap array of 20
        // that spilled_ owns.
        if (count_ > kInline) {
            spilled_.reset(new Node*[count_]);
            nodes_ = spilled_.get();
        }
        std::copy(children.begin(), children.end(), nodes_);
        // The children lie apart from each other: fetch ahead so that their
        // misses overlap. A walk reads all of each child's own fields.
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < count_ && i < kAhead; ++i) {
            prefetchBytes(nodes_[i], sizeof(Node));
        }
        // With 20 children the loop above fetches 0 to 7; this one fetches 8 while retaining 0 and
        // ends with 19 while retaining 11.
        for (std::size_t i = 0; i < count_; ++i) {
            if (i + kAhead < count_) prefetchBytes(nodes_[i + kAhead], sizeof(Node));
            nodes_[i]->retain();
        }
    }
    // A copy's nodes_ would still point into the source's inline array, and both objects would
    // release the same references.
    RetainedChildren(const RetainedChildren&) = delete;
    RetainedChildren& operator=(const RetainedChildren&) = delete;

    // Calls f on each child in order, releasing each after its call.
    template <class F>
    void each(F f) {
        // This is where the constructor's references are given back; the destructor releases none,
        // so each() must run exactly once per object.
        for (std::size_t i = 0; i < count_; ++i) {
            f(nodes_[i]);
            nodes_[i]->release();
        }
    }

private:
    static constexpr std::size_t kInline = 16;
    std::size_t count_;
    Node* inline_[kInline];
    Node** nodes_ = inline_;
    std::unique_ptr<Node*[]> spilled_;
};

}  // namespace

Node* Node::create() {
    Node* node = new Node();
    if (!node->init()) {
        // A failed node was not yet autoreleased, so it is deleted directly.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

Node::Node() {
    NodeHost* host = NodeHost::current();
    QEV_ASSERT(host != nullptr, "no director: a node needs one for its scheduler and actions");
    // Both pointers stay null in this case, which is why the destructor tests them.
    if (!host) return;
    assignRetained(scheduler_, host->getScheduler());
    assignRetained(actionManager_, host->getActionRunner());
}

Node::~Node() {
    unregisterScriptHandler();
    if (updateScriptHandler_) scriptReleaseHandler(updateScriptHandler_);
    // An action manager holding actions retains the node, so none holds any now.
    QEV_ASSERT(actionHolders_ == 0, "node destroyed while its actions run");
    if (scheduler_ && mayHaveSchedulerEntries_) {
        scheduler_->unscheduleAllForTarget(this, &schedulerRecord_);
    }
    // A child may outlive this node through another reference, so its parent pointer is cleared
    // before the release. No exit or cleanup calls are made here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    // Components get their onExit() while the scheduler and the action manager are still held;
    // those are released last.
    removeAllComponents();
    if (userObject_) userObject_->release();
    if (scheduler_) scheduler_->release();
    if (actionManager_) actionManager_->release();
}

bool Node::init() {
    return true;
}

void Node::addChild(Node* child) {
    // Keeps the z-order and tag the child already carries, for example from a setZOrder() made
    // before it had a parent.
    addChild(child, child ? child->zOrder_ : 0, child ? child->tag_ : kInvalidTag);
}

void Node::addChild(Node* child, int zOrder) {
    addChild(child, zOrder, child ? child->tag_ : kInvalidTag);
}

void Node::addChild(Node* child, int zOrder, int tag) {
    QEV_ASSERT(child != nullptr, "Argument must be non-nil");
    QEV_ASSERT(child == nullptr || child->parent_ == nullptr,
               "child already added. It can't be added again");
    // Null, a child that has a parent, and the node itself are turned away with nothing changed.
    // Moving a child therefore takes a removal from its old parent first.
    if (!child || child->parent_ || child == this) return;
    child->retain();
    child->tag_ = tag;
    child->parent_ = this;
    insertChild(child, zOrder);
    // Under a running parent no later enter walk will reach this child, so it gets both enter
    // calls now. Otherwise it waits for the parent's own onEnter().
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::insertChild(Node* child, int zOrder) {
    child->zOrder_ = zOrder;
    child->orderOfArrival_ = ++g_nextArrival;
    // Comparing with the last child is enough: a new child has the highest arrival number, so an
    // equal or higher z-order belongs at the end. After z-orders 0 and 5, another 5 keeps the list
    // sorted, while a 3 marks it.
    if (!children_.empty() && zOrder < children_.back()->zOrder_) childrenUnsorted_ = true;
    children_.push_back(child);
}

const std::vector<Node*>& Node::getChildren() const {
    sortAllChildren();
    return children_;
}

void Node::sortAllChildren() const {
    if (!childrenUnsorted_) return;
    // std::sort does not keep equal elements in order, so the arrival number decides between
    // children of the same z-order. Without it their drawing order could change from one sort to
    // the next.
    std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->zOrder_ != b->zOrder_ ? a->zOrder_ < b->zOrder_
                                        : a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenUnsorted_ = false;
}

Node* Node::getChildByTag(int tag) const {
    // Going through getChildren() makes the first match the earliest in drawing order when several
    // children share a tag.
    for (Node* child : getChildren()) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // The child leaves the list before its exit and cleanup calls run. If one of them asks to
    // remove it again, the search above fails and the child is not detached twice.
    children_.erase(it);
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // The order matters: exit calls come while the child still has its parent, cleanup follows,
    // and the release is last because it may destroy the child. With cleanup false, actions and
    // callbacks stay paused, so the child can be added elsewhere and resume.
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* child = getChildByTag(tag);
    if (!child) {
        log("removeChildByTag(tag = %d): child not found!", tag);
        return;
    }
    removeChild(child, cleanup);
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> leaving;
    // Emptying the list first means that handlers called during detaching see no children here,
    // and that a child they add goes into the fresh list and is kept.
    leaving.swap(children_);
    for (Node* child : leaving) detachChild(child, cleanup);
}

void Node::reorderChild(Node* child, int zOrder) {
    if (child->parent_ != this) return;
    // A reordered child counts as arriving now.
    child->zOrder_ = zOrder;
    // With A, B and C all at z-order 0, reordering A to 0 gives B, C, A after the next sort.
    child->orderOfArrival_ = ++g_nextArrival;
    childrenUnsorted_ = true;
}

void Node::setZOrder(int zOrder) {
    if (parent_) {
        // The parent has to learn of the change to mark its list unsorted; without a parent the
        // value is just stored for a later addChild().
        parent_->reorderChild(this, zOrder);
    } else {
        zOrder_ = zOrder;
    }
}

void Node::setUserObject(Ref* object) {
    assignRetained(userObject_, object);
}

void Node::setPosition(const Point& position) {
    position_ = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Point& anchor) {
    anchorPoint_ = anchor;
    // anchorInPoints_ is derived from both size and anchor, so setContentSize() recomputes it too.
    // A size of 200 by 100 with anchor (0.5, 0.5) gives (100, 50).
    anchorInPoints_ = Point(contentSize_.width * anchor.x, contentSize_.height * anchor.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    anchorInPoints_ = Point(size.width * anchorPoint_.x, size.height * anchorPoint_.y);
    markTransformDirty();
}

void Node::setScale(float scale) {
    scaleX_ = scaleY_ = scale;
    markTransformDirty();
}

void Node::setScaleX(float scale) {
    scaleX_ = scale;
    markTransformDirty();
}

void Node::setScaleY(float scale) {
    scaleY_ = scale;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    markTransformDirty();
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

AffineTransform Node::nodeToParentTransform() const {
    if (!transformDirty_) return transform_;
    // Scale and rotate about the anchor, then put the anchor at the position.
    AffineTransform t = AffineTransform::translation(-anchorInPoints_.x, -anchorInPoints_.y)
                            .then(AffineTransform::scaling(scaleX_, scaleY_))
                            .then(AffineTransform::rotationDegrees(rotation_))
                            .then(AffineTransform::translation(position_.x, position_.y));
    if (ignoreAnchor_) {
        // Undoes the first shift after scaling and rotating. At scale 1 without rotation the
        // corner lands exactly on the position, while the anchor remains the pivot.
        t = t.then(AffineTransform::translation(anchorInPoints_.x, anchorInPoints_.y));
    }
    transform_ = t;
    transformDirty_ = false;
    return transform_;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Only the step to the parent is cached. The chain is composed anew on each call, so moving an
    // ancestor need not mark its descendants dirty.
    for (const Node* p = parent_; p; p = p->parent_) t = t.then(p->nodeToParentTransform());
    return t;
}

Point Node::convertToNodeSpace(const Point& worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}

Point Node::convertToWorldSpace(const Point& nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Point Node::convertToNodeSpaceAR(const Point& worldPoint) const {
    // Node space starts at the bottom left corner; subtracting the anchor moves the origin there.
    // With anchorInPoints_ (50, 25), the node point (60, 30) becomes (10, 5).
    return convertToNodeSpace(worldPoint) - anchorInPoints_;
}

Point Node::convertToWorldSpaceAR(const Point& nodePoint) const {
    return convertToWorldSpace(nodePoint + anchorInPoints_);
}

Point Node::convertTouchToNodeSpace(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

Point Node::convertTouchToNodeSpaceAR(const Touch* touch) const {
    return convertToNodeSpaceAR(touch->getLocation());
}

void Node::onEnter() {
    // Set before the walk, so that a child added by a handler during it is entered by addChild()
    // at once.
    running_ = true;
    RetainedChildren(getChildren()).each([this](Node* child) {
        // An earlier sibling's handler may have removed this child, or removed and added it again,
        // in which case it is already running. The two tests prevent entering a stranger or
        // entering twice.
        if (child->parent_ == this && !child->running_) child->onEnter();
    });
    // Children have entered by the time this node's own callbacks resume and its script hears
    // "enter".
    resumeSchedulerAndActions();
    callScriptHandler("enter");
}

void Node::onEnterTransitionDidFinish() {
    RetainedChildren(getChildren()).each([this](Node* child) {
        if (child->parent_ == this) child->onEnterTransitionDidFinish();
    });
    callScriptHandler("enterTransitionFinish");
}

void Node::onExitTransitionDidStart() {
    RetainedChildren(getChildren()).each([this](Node* child) {
        if (child->parent_ == this) child->onExitTransitionDidStart();
    });
    callScriptHandler("exitTransitionStart");
}

void Node::onExit() {
    pauseSchedulerAndActions();
    // Unlike entering, leaving starts with the node itself. With the flag cleared before the
    // script runs, a child added by the "exit" handler is not entered.
    running_ = false;
    callScriptHandler("exit");
    RetainedChildren(getChildren()).each([this](Node* child) {
        if (child->parent_ == this && child->running_) child->onExit();
    });
}

void Node::cleanup() {
    // Stopping comes before the script call, so anything the "cleanup" handler starts is not
    // removed by these two lines.
    stopAllActions();
    unscheduleAllSelectors();
    callScriptHandler("cleanup");
    RetainedChildren(getChildren()).each([](Node* child) { child->cleanup(); });
}

void Node::registerScriptHandler(int handler) {
    unregisterScriptHandler();
    scriptHandler_ = handler;
}

void Node::unregisterScriptHandler() {
    // Ids of zero or less mean no handler, and the stored id is reset so that it is not released
    // again.
    if (scriptHandler_ > 0) scriptReleaseHandler(scriptHandler_);
    scriptHandler_ = 0;
}

void Node::callScriptHandler(const char* event) {
    if (scriptHandler_ > 0) scriptCallWithText(scriptHandler_, event);
}

void Node::prefetchAfter(std::size_t i) const {
    // The siblings after a child are fetched while it is visited: four ahead,
    // and two ahead (fetched two visits ago) its children's list.
    const std::size_t count = children_.size();
    // The first visit also fetches children 1 to 3, which no earlier visit could. With 10
    // children, visit 0 fetches nodes 1 to 4 and the list of child 2; visit 1 fetches node 5 and
    // the list of child 3.
    if (i == 0) {
        for (std::size_t first = 1; first < 4 && first < count; ++first) {
            prefetchBytes(children_[first], kFrameBytes);
        }
    }
    if (i + 4 < count) prefetchBytes(children_[i + 4], kFrameBytes);
    if (i + 2 < count) {
        const std::vector<Node*>& later = children_[i + 2]->children_;
        if (!later.empty()) prefetchBytes(later.data(), later.size() * sizeof(Node*));
    }
}

void Node::visit() {
    // An invisible node hides its whole subtree, since its children are visited only from here.
    if (!visible_) return;
    // The split below relies on sorted children: the first loop stops at the first z-order that is
    // not negative, and the second goes on from the same index. For -1, 0 and 2, the child at -1
    // is visited before draw(), the others after it.
    sortAllChildren();
    // Renderer hook: draw() reads this node's transform from the model-view stack.
    MatrixStack::pushModelView(nodeToParentTransform());
    std::size_t i = 0;
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) {
        prefetchAfter(i);
        children_[i]->visit();
    }
    draw();
    for (; i < children_.size(); ++i) {
        prefetchAfter(i);
        children_[i]->visit();
    }
    // Balances the push above; without it, siblings visited next would inherit this node's
    // transform.
    MatrixStack::pop(MatrixStack::Mode::ModelView);
}

Action* Node::runAction(Action* action) {
    QEV_ASSERT(action != nullptr, "Argument must be non-nil");
    if (!action) return nullptr;
    // An action started on a node outside the running scene is handed over as paused.
    actionManager_->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    // The count, kept by the action managers, saves a call when none holds actions for this node.
    if (actionHolders_ == 0) return;
    actionManager_->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    actionManager_->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    actionManager_->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return actionManager_->getActionByTag(tag, this);
}

unsigned int Node::numberOfRunningActions() const {
    return actionManager_->numberOfRunningActionsInTarget(this);
}

void Node::setActionManager(ActionRunner* manager) {
    if (manager == actionManager_ || !manager) return;
    // Actions are not carried over: they are stopped through the old manager before the pointer
    // changes. setScheduler() treats scheduled callbacks the same way.
    stopAllActions();
    assignRetained(actionManager_, manager);
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == scheduler_ || !scheduler) return;
    unscheduleAllSelectors();
    assignRetained(scheduler_, scheduler);
}

void Node::scheduleUpdateWithPriority(int priority) {
    mayHaveSchedulerEntries_ = true;
    scheduler_->scheduleUpdate(
        this, priority, !running_ || paused_, [this](float dt) { update(dt); }, &schedulerRecord_);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    // Drops the current update entry and releases its script handler before the new id overwrites
    // the stored one.
    unscheduleUpdate();
    updateScriptHandler_ = handler;
    mayHaveSchedulerEntries_ = true;
    scheduler_->scheduleUpdate(
        this, priority, !running_ || paused_,
        [handler](float dt) { scriptCallWithFloat(handler, dt); }, &schedulerRecord_);
}

void Node::unscheduleUpdate() {
    scheduler_->unscheduleUpdate(this, &schedulerRecord_);
    if (updateScriptHandler_ > 0) scriptReleaseHandler(updateScriptHandler_);
    updateScriptHandler_ = 0;
}

void Node::update(float dt) {
    if (!components_) return;
    for (auto& entry : *components_) {
        // Components are reached only through this method, in order of their names. An override of
        // update() that leaves out the base call leaves them without updates.
        if (entry.second->isEnabled()) entry.second->update(dt);
    }
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval) {
    schedule(std::move(callback), key, interval, Scheduler::kRepeatForever, 0);
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval,
                    unsigned int repeat, float delay) {
    mayHaveSchedulerEntries_ = true;
    scheduler_->schedule(std::move(callback), this, interval, repeat, delay, !running_ || paused_,
                         key, &schedulerRecord_);
}

void Node::scheduleOnce(std::function<void(float)> callback, const std::string& key, float delay) {
    // Interval 0 and repeat 0 ask for a single call after the delay.
    schedule(std::move(callback), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) {
    scheduler_->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler_->isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllSelectors() {
    if (mayHaveSchedulerEntries_) scheduler_->unscheduleAllForTarget(this, &schedulerRecord_);
    // The scheduler forgets a target's pause with its entries.
    mayHaveSchedulerEntries_ = false;
    paused_ = false;
    if (updateScriptHandler_ > 0) scriptReleaseHandler(updateScriptHandler_);
    updateScriptHandler_ = 0;
}

void Node::pauseSchedulerAndActions() {
    // Recorded even when there are no entries, so that anything scheduled later starts paused
    // until resumeSchedulerAndActions().
    paused_ = true;
    if (mayHaveSchedulerEntries_) scheduler_->pauseTarget(this, &schedulerRecord_);
    if (actionHolders_ != 0) actionManager_->pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    paused_ = false;
    if (mayHaveSchedulerEntries_) scheduler_->resumeTarget(this, &schedulerRecord_);
    if (actionHolders_ != 0) actionManager_->resumeTarget(this);
}

bool Node::addComponent(Component* component) {
    // A component belongs to one node at a time, and a name already in use is refused rather than
    // replaced.
    if (!component || component->getOwner()) return false;
    if (!components_) components_.reset(new std::map<std::string, Component*>());
    if (components_->count(component->getName())) return false;
    component->retain();
    component->setOwner(this);
    (*components_)[component->getName()] = component;
    component->onEnter();
    // Node::update() drives the components, so the node needs an update entry from the first one
    // on.
    scheduleUpdate();
    return true;
}

Component* Node::getComponent(const std::string& name) const {
    if (!components_) return nullptr;
    auto it = components_->find(name);
    return it == components_->end() ? nullptr : it->second;
}

bool Node::removeComponent(const std::string& name) {
    if (!components_) return false;
    auto it = components_->find(name);
    if (it == components_->end()) return false;
    Component* component = it->second;
    // Erased before onExit(), so a lookup from there no longer finds it. The name may refer to the
    // key inside this entry, as it does when called from removeAllComponents(), so it must not be
    // read after this.
    components_->erase(it);
    component->onExit();
    component->setOwner(nullptr);
    component->release();
    return true;
}

void Node::removeAllComponents() {
    while (components_ && !components_->empty()) removeComponent(components_->begin()->first);
}

}  // namespace engine
