// Delivers touches to handlers. One-by-one (targeted) handlers come first, in
// ascending priority, equal priorities in the order they were added; a handler
// that claimed a touch and swallows touches keeps it from the handlers after
// it. The touches left over then go, all together, to the all-at-once (standard)
// handlers, also in ascending priority. Handlers added or removed during a
// dispatch take effect after it (a removed one is not called again). Handlers
// that are engine objects are retained while registered. Main thread only.
#pragma once

#include <map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Touch;
class TouchDelegate;

class TouchDispatcher : public Ref {
public:
    TouchDispatcher() = default;
    ~TouchDispatcher() override;

    // A delegate is registered once; adding it again is ignored.
    void addStandardDelegate(TouchDelegate* delegate, int priority);
    void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(TouchDelegate* delegate);
    void removeAllDelegates();
    void setPriority(int priority, TouchDelegate* delegate);
    bool hasDelegate(TouchDelegate* delegate) const;
    // While off, touches are dropped.
    void setDispatchEvents(bool dispatch) { dispatchEvents_ = dispatch; }
    bool isDispatchEvents() const { return dispatchEvents_; }

    void touchesBegan(const std::vector<Touch*>& touches);
    void touchesMoved(const std::vector<Touch*>& touches);
    void touchesEnded(const std::vector<Touch*>& touches);
    void touchesCancelled(const std::vector<Touch*>& touches);

    // The platform's entry: touch ids and screen pixels (origin top left). Keeps one
    // touch object per id from its begin to its end or cancel; unknown ids in move,
    // end and cancel are ignored, a known id in begin is ignored.
    void handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]);

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct Handler {
        TouchDelegate* delegate;
        Ref* retained;  // the delegate when it is an engine object
        int priority;
        bool targeted;
        bool swallows;
        unsigned int order;
        bool dead = false;
        std::vector<Touch*> claimed;  // retained
    };

    void add(Handler handler);
    void insertSorted(Handler* handler);
    void destroy(Handler* handler);
    void dispatch(Phase phase, const std::vector<Touch*>& touches);
    void applyPending();
    std::vector<Touch*> takeTouches(Phase phase, int count, const int ids[], const float xs[],
                                    const float ys[]);

    std::vector<Handler*> targeted_;
    std::vector<Handler*> standard_;
    std::vector<Handler*> pending_;
    unsigned int nextOrder_ = 0;
    bool dispatching_ = false;
    bool dispatchEvents_ = true;
    std::map<int, Touch*> activeTouches_;
};

}  // namespace engine
