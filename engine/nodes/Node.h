// The node tree: every drawable thing is a node with a transform relative to
// its parent, children ordered by z-order then order of arrival, actions and
// scheduled callbacks. Main thread only.
//
// A parent retains its children. Nodes that are not in the running scene have
// their actions and callbacks paused; entering the running scene resumes them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/SmallObjectPool.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

class Action;
class ActionRunner;
class Component;
class Touch;

class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // From the small-object pool: a scene's nodes lie together in memory.
    static void* operator new(std::size_t size) { return SmallObjectPool::allocate(size); }
    static void operator delete(void* block, std::size_t size) {
        SmallObjectPool::release(block, size);
    }

    static Node* create();  // autoreleased, null on failure
    ~Node() override;
    virtual bool init();

    // The type a script sees when this node is pushed to it.
    virtual const char* getScriptTypeName() const { return "Node"; }

    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int zOrder);
    // Retains the child. A child that already has a parent is refused.
    virtual void addChild(Node* child, int zOrder, int tag);
    Node* getChildByTag(int tag) const;  // the first such child, or null
    // In drawing order: z-order, then order of arrival.
    const std::vector<Node*>& getChildren() const;
    // Puts children added or reordered since the last call in place.
    void sortAllChildren() const;
    unsigned int getChildrenCount() const { return static_cast<unsigned int>(children_.size()); }
    Node* getParent() const { return parent_; }
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    // cleanup stops the child's actions and callbacks before it is released.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Moves the child behind the children of the same z-order that arrived earlier.
    virtual void reorderChild(Node* child, int zOrder);

    void setZOrder(int zOrder);
    int getZOrder() const { return zOrder_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    void setUserObject(Ref* object);  // retained
    Ref* getUserObject() const { return userObject_; }

    virtual void setPosition(const Point& position);
    void setPosition(float x, float y) { setPosition(Point(x, y)); }
    const Point& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Point(x, position_.y)); }
    void setPositionY(float y) { setPosition(Point(position_.x, y)); }
    // In fractions of the content size; (0, 0) is the bottom left corner.
    virtual void setAnchorPoint(const Point& anchor);
    const Point& getAnchorPoint() const { return anchorPoint_; }
    const Point& getAnchorPointInPoints() const { return anchorInPoints_; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }
    virtual void setScale(float scale);
    virtual void setScaleX(float scale);
    virtual void setScaleY(float scale);
    // The X scale when both differ.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    // When set, the position places the bottom left corner instead of the anchor.
    void ignoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    // The content rectangle in the parent's space.
    Rect boundingBox() const;
    AffineTransform nodeToParentTransform() const;
    AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverted(); }
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
    Point convertToNodeSpace(const Point& worldPoint) const;
    Point convertToWorldSpace(const Point& nodePoint) const;
    // Relative to the anchor point.
    Point convertToNodeSpaceAR(const Point& worldPoint) const;
    Point convertToWorldSpaceAR(const Point& nodePoint) const;
    Point convertTouchToNodeSpace(const Touch* touch) const;
    Point convertTouchToNodeSpaceAR(const Touch* touch) const;

    // Called when the node enters or leaves the running scene; overrides call the base.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and callbacks of this node and its children.
    virtual void cleanup();
    bool isRunning() const { return running_; }
    // The script function gets "enter", "exit", "enterTransitionFinish",
    // "exitTransitionStart" or "cleanup". Takes over the handler id.
    void registerScriptHandler(int handler);
    void unregisterScriptHandler();
    int getScriptHandler() const { return scriptHandler_; }

    // Children below z-order 0, then this node's draw, then the rest.
    virtual void visit();
    virtual void draw() {}

    // Starts the action on this node and returns it.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    unsigned int numberOfRunningActions() const;
    void setActionManager(ActionRunner* manager);  // retained
    ActionRunner* getActionManager() const { return actionManager_; }
    void setScheduler(Scheduler* scheduler);  // retained
    Scheduler* getScheduler() const { return scheduler_; }

    // Calls update(dt) every frame.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    // Calls the script function with dt every frame instead of update().
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    virtual void update(float dt);
    void schedule(std::function<void(float)> callback, const std::string& key, float interval = 0);
    void schedule(std::function<void(float)> callback, const std::string& key, float interval,
                  unsigned int repeat, float delay);
    void scheduleOnce(std::function<void(float)> callback, const std::string& key, float delay);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // Components by name; the node retains them and updates them with itself.
    bool addComponent(Component* component);
    Component* getComponent(const std::string& name) const;
    bool removeComponent(const std::string& name);
    void removeAllComponents();

    // Order of arrival among siblings; later is higher.
    unsigned int getOrderOfArrival() const { return orderOfArrival_; }

    // How far into a node a frame reads (its header and the fields a visit
    // and the actions' steps use), for fetching it ahead.
    static constexpr std::size_t kFrameBytes = 112;

protected:
    Node();
    void setParent(Node* parent) { parent_ = parent; }
    void callScriptHandler(const char* event);
    void detachChild(Node* child, bool cleanup);
    void insertChild(Node* child, int zOrder);
    void markTransformDirty() { transformDirty_ = true; }
    void prefetchAfter(std::size_t child) const;

private:
    // What a frame reads (the visit and the actions' steps) comes first and
    // together, so that a scene too large for the cache streams two or three
    // lines of each node instead of all of them.
    //
    // Sorted lazily: adding many children stays linear.
    mutable std::vector<Node*> children_;
    Point position_;
    float rotation_ = 0;
    int zOrder_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    Point anchorInPoints_;
    mutable AffineTransform transform_;
    bool visible_ = true;
    mutable bool childrenUnsorted_ = false;
    mutable bool transformDirty_ = true;
    bool ignoreAnchor_ = false;
    bool running_ = false;
    // What the node knows of its own entries, so that a node with none asks no
    // table at pause, clean-up or destruction. The scheduler may have entries
    // once the node scheduled anything, until it unschedules everything; the
    // pause is kept here and handed over with each new entry.
    bool mayHaveSchedulerEntries_ = false;
    bool paused_ = false;

    Node* parent_ = nullptr;
    int tag_ = kInvalidTag;
    unsigned int orderOfArrival_ = 0;
    void* userData_ = nullptr;
    Ref* userObject_ = nullptr;
    Point anchorPoint_;
    Size contentSize_;
    int scriptHandler_ = 0;
    int updateScriptHandler_ = 0;
    Scheduler* scheduler_ = nullptr;
    ActionRunner* actionManager_ = nullptr;
    // Few nodes have components: the map is made with the first.
    std::unique_ptr<std::map<std::string, Component*>> components_;

    // The scheduler's state of this node, so that it looks nothing up for it.
    Scheduler::TargetRecord schedulerRecord_;
    // Kept by the action managers: how many hold actions for this node (each
    // retains it meanwhile), and where the first of them keeps them, so that
    // it finds them with no table look-up.
    friend class ActionManager;
    unsigned int actionHolders_ = 0;
    unsigned int actionElement_ = 0;
    const ActionRunner* actionOwner_ = nullptr;
};

}  // namespace engine
