// A node that takes touches. With touch enabled, it registers with the
// director's touch dispatcher while it is in the running scene: all at once (the
// default) or one by one, swallowing the touches it claims. A script touch
// handler, when registered, answers in place of the methods below. Main thread only.
#pragma once

#include "engine/input/TouchDelegate.h"
#include "engine/nodes/Node.h"

namespace engine {

class Layer : public Node, public TouchDelegate {
public:
    enum class TouchMode : int { ALL_AT_ONCE = 0, ONE_BY_ONE = 1 };

    static Layer* create();  // autoreleased, null on failure
    ~Layer() override;
    bool init() override;
    const char* getScriptTypeName() const override { return "Layer"; }

    void onEnter() override;
    void onExit() override;

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setTouchMode(TouchMode mode);
    TouchMode getTouchMode() const { return touchMode_; }
    // Lower numbers get touches first.
    void setTouchPriority(int priority);
    int getTouchPriority() const { return touchPriority_; }
    // Registers this layer with the dispatcher by its mode and priority.
    virtual void registerWithTouchDispatcher();

    // One touch: the function gets ("began" | "moved" | "ended" | "cancelled", x, y)
    // and claims a beginning touch by returning true. All at once: it gets the
    // event name and a table {x1, y1, id1, x2, y2, id2, ...}. Takes over the handler
    // id and re-registers the layer when touch is on.
    void registerScriptTouchHandler(int handler, bool isMultiTouches = false, int priority = 0,
                                    bool swallowsTouches = false);
    void unregisterScriptTouchHandler();
    int getScriptTouchHandler() const { return scriptTouchHandler_; }

    bool ccTouchBegan(Touch* touch, Event* event) override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;
    void ccTouchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void ccTouchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void ccTouchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void ccTouchesCancelled(const std::vector<Touch*>& touches, Event* event) override;

protected:
    Layer() = default;

private:
    void reregister();
    int scriptTouch(const char* event, Touch* touch);
    void scriptTouches(const char* event, const std::vector<Touch*>& touches);

    bool touchEnabled_ = false;
    TouchMode touchMode_ = TouchMode::ALL_AT_ONCE;
    int touchPriority_ = 0;
    int scriptTouchHandler_ = 0;
    bool scriptMultiTouches_ = false;
    int scriptPriority_ = 0;
    bool scriptSwallows_ = false;
};

}  // namespace engine
