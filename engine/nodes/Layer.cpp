/*
 * Ties a window-sized node to the touch dispatcher and passes the touches it receives to a script
 * function. Registration follows two conditions, touch enabled and node running: onEnter(),
 * onExit() and setTouchEnabled() add or remove the delegate as these change. The other setters
 * store their value and go through reregister(). While a script handler is set, its own mode,
 * priority and swallowing replace the layer's.
 */
#include "engine/nodes/Layer.h"

#include "engine/input/Touch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/NodeHost.h"
#include "engine/script/ScriptCalls.h"

namespace engine {

Layer* Layer::create() {
    Layer* layer = new Layer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

Layer::~Layer() {
    unregisterScriptTouchHandler();
}

bool Layer::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Point(0.5f, 0.5f));
    // The position now places the bottom left corner, while scale and rotation still work about
    // the centre set above.
    ignoreAnchorPointForPosition(true);
    setContentSize(NodeHost::current()->getWinSize());
    return true;
}

void Layer::onEnter() {
    // Registering comes before Node::onEnter() marks the node running and calls the script. If an
    // "enter" handler calls setTouchEnabled(true), that call registers the layer itself, and a
    // check made afterwards would register it a second time.
    if (touchEnabled_) registerWithTouchDispatcher();
    Node::onEnter();
}

void Layer::onExit() {
    // Removal comes before Node::onExit() clears the running state. After that, an "exit" handler
    // that turns touch off would only clear the flag, and a later check would leave the delegate
    // registered.
    if (touchEnabled_) NodeHost::current()->getTouchDispatcher()->removeDelegate(this);
    Node::onExit();
}

void Layer::registerWithTouchDispatcher() {
    TouchDispatcher* dispatcher = NodeHost::current()->getTouchDispatcher();
    if (scriptTouchHandler_ > 0) {
        if (scriptMultiTouches_) {
            dispatcher->addStandardDelegate(this, scriptPriority_);
        } else {
            dispatcher->addTargetedDelegate(this, scriptPriority_, scriptSwallows_);
        }
    } else if (touchMode_ == TouchMode::ALL_AT_ONCE) {
        dispatcher->addStandardDelegate(this, touchPriority_);
    } else {
        dispatcher->addTargetedDelegate(this, touchPriority_, true);
    }
}

// The dispatcher is given mode and priority at registration, so a change takes a removal and a new
// registration. A layer that is off or not running needs neither, as onEnter() reads the current
// fields.
void Layer::reregister() {
    if (!touchEnabled_ || !isRunning()) return;
    NodeHost::current()->getTouchDispatcher()->removeDelegate(this);
    registerWithTouchDispatcher();
}

void Layer::setTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    if (!isRunning()) return;
    if (enabled) {
        registerWithTouchDispatcher();
    } else {
        NodeHost::current()->getTouchDispatcher()->removeDelegate(this);
    }
}

void Layer::setTouchMode(TouchMode mode) {
    if (touchMode_ == mode) return;
    touchMode_ = mode;
    reregister();
}

void Layer::setTouchPriority(int priority) {
    if (touchPriority_ == priority) return;
    touchPriority_ = priority;
    reregister();
}

void Layer::registerScriptTouchHandler(int handler, bool isMultiTouches, int priority,
                                       bool swallowsTouches) {
    // Releases the previous handler while its id is still stored.
    unregisterScriptTouchHandler();
    scriptTouchHandler_ = handler;
    scriptMultiTouches_ = isMultiTouches;
    scriptPriority_ = priority;
    scriptSwallows_ = swallowsTouches;
    reregister();
}

void Layer::unregisterScriptTouchHandler() {
    if (scriptTouchHandler_ <= 0) return;
    scriptReleaseHandler(scriptTouchHandler_);
    // Cleared before reregister(), so that the layer goes back to touchMode_ and touchPriority_.
    scriptTouchHandler_ = 0;
    reregister();
}

int Layer::scriptTouch(const char* event, Touch* touch) {
    Point p = touch->getLocation();
    return scriptCallTouch(scriptTouchHandler_, event, p.x, p.y);
}

void Layer::scriptTouches(const char* event, const std::vector<Touch*>& touches) {
    // Three floats per touch: touches at (10, 20) with id 0 and (30, 40) with id 1 give {10, 20,
    // 0, 30, 40, 1}.
    std::vector<float> xyid;
    xyid.reserve(touches.size() * 3);
    for (Touch* touch : touches) {
        Point p = touch->getLocation();
        xyid.push_back(p.x);
        xyid.push_back(p.y);
        xyid.push_back(static_cast<float>(touch->getId()));
    }
    scriptCallTouches(scriptTouchHandler_, event, xyid);
}

bool Layer::ccTouchBegan(Touch* touch, Event*) {
    // With no handler the touch is not claimed; with one, a nonzero result claims it.
    return scriptTouchHandler_ > 0 && scriptTouch("began", touch) != 0;
}

void Layer::ccTouchMoved(Touch* touch, Event*) {
    if (scriptTouchHandler_ > 0) scriptTouch("moved", touch);
}

void Layer::ccTouchEnded(Touch* touch, Event*) {
    if (scriptTouchHandler_ > 0) scriptTouch("ended", touch);
}

void Layer::ccTouchCancelled(Touch* touch, Event*) {
    if (scriptTouchHandler_ > 0) scriptTouch("cancelled", touch);
}

void Layer::ccTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (scriptTouchHandler_ > 0) scriptTouches("began", touches);
}

void Layer::ccTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (scriptTouchHandler_ > 0) scriptTouches("moved", touches);
}

void Layer::ccTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (scriptTouchHandler_ > 0) scriptTouches("ended", touches);
}

void Layer::ccTouchesCancelled(const std::vector<Touch*>& touches, Event*) {
    if (scriptTouchHandler_ > 0) scriptTouches("cancelled", touches);
}

}  // namespace engine
