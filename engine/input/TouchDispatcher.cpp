/*
 * Turns the platform's touch ids into Touch objects and walks the handlers with them. Each
 * handleTouches call goes through takeTouches(), which finds or creates the objects, then through
 * dispatch(), which serves targeted handlers before standard ones. While dispatching_ is set the
 * handler lists keep their entries: additions wait in pending_, removals only mark an entry dead,
 * and applyPending() settles both when the outermost dispatch ends. A touch is referenced by
 * activeTouches_ while its finger is down and, separately, by each handler that claimed it.
 */
#include "engine/input/TouchDispatcher.h"

#include <algorithm>

#include "engine/input/Touch.h"
#include "engine/input/TouchDelegate.h"

namespace engine {
TouchDispatcher::~TouchDispatcher() {
    removeAllDelegates();
    // Touches still down never had their end or cancel, so the map's references are given back
    // here.
    for (auto& entry : activeTouches_) entry.second->release();
}

void TouchDispatcher::addStandardDelegate(TouchDelegate* delegate, int priority) {
    add(Handler{delegate, nullptr, priority, false, false, 0, false, {}});
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority,
                                          bool swallowsTouches) {
    add(Handler{delegate, nullptr, priority, true, swallowsTouches, 0, false, {}});
}

bool TouchDispatcher::hasDelegate(TouchDelegate* delegate) const {
    for (const auto* list : {&targeted_, &standard_, &pending_}) {
        for (const Handler* handler : *list) {
            if (handler->delegate == delegate && !handler->dead) return true;
        }
    }
    return false;
}

void TouchDispatcher::add(Handler handler) {
    // A dead entry does not count as registered, so a delegate removed during a dispatch can be
    // added again in that same dispatch; the new entry waits in pending_ beside the dead one.
    if (!handler.delegate || hasDelegate(handler.delegate)) return;
    // Null when the delegate is not a Ref. Nothing then keeps it alive, so its owner must remove
    // it before deleting it.
    handler.retained = dynamic_cast<Ref*>(handler.delegate);
    if (handler.retained) handler.retained->retain();
    handler.order = nextOrder_++;
    auto* entry = new Handler(std::move(handler));
    if (dispatching_) {
        pending_.push_back(entry);
    } else {
        insertSorted(entry);
    }
}

void TouchDispatcher::insertSorted(Handler* handler) {
    auto& list = handler->targeted ? targeted_ : standard_;
    // Finds the first entry that belongs after this one, by priority and then by order. With
    // (priority, order) entries (-1, 4), (0, 2), (0, 7), a handler (0, 5) goes between the last
    // two.
    auto at = std::upper_bound(list.begin(), list.end(), handler, [](Handler* a, Handler* b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    });
    list.insert(at, handler);
}

// Gives back the references for claimed touches and for the delegate, then frees the entry.
// Releasing the delegate may run its destructor.
void TouchDispatcher::destroy(Handler* handler) {
    for (Touch* touch : handler->claimed) touch->release();
    if (handler->retained) handler->retained->release();
    delete handler;
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
    for (auto* list : {&targeted_, &standard_, &pending_}) {
        for (auto it = list->begin(); it != list->end();) {
            Handler* handler = *it;
            if (handler->delegate != delegate || handler->dead) {
                ++it;
            } else if (dispatching_) {
                // The running dispatch holds copies of the lists that still point to this entry,
                // so it is only marked here and freed in applyPending(). Its reference to the
                // delegate lasts until then.
                handler->dead = true;
                ++it;
            } else {
                // Out of the list first, so that a delegate destructor run by destroy() no longer
                // finds the entry.
                it = list->erase(it);
                destroy(handler);
            }
        }
    }
}

void TouchDispatcher::removeAllDelegates() {
    for (auto* list : {&targeted_, &standard_, &pending_}) {
        for (auto it = list->begin(); it != list->end();) {
            if (dispatching_) {
                (*it)->dead = true;
                ++it;
            } else {
                destroy(*it);
                it = list->erase(it);
            }
        }
    }
}

void TouchDispatcher::setPriority(int priority, TouchDelegate* delegate) {
    for (auto* list : {&targeted_, &standard_}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            Handler* handler = *it;
            // A dead entry is passed over because the same delegate may have been added again
            // since.
            if (handler->delegate != delegate || handler->dead) continue;
            handler->priority = priority;
            if (dispatching_) {
                // Re-sorted once the dispatch is over.
                handler->order = nextOrder_++;
                return;
            }
            // Taken out and inserted anew to keep the list sorted. The order number stays, so
            // among equal priorities the handler still stands by when it was added.
            list->erase(it);
            insertSorted(handler);
            return;
        }
    }
}

void TouchDispatcher::touchesBegan(const std::vector<Touch*>& touches) {
    dispatch(Phase::Began, touches);
}

void TouchDispatcher::touchesMoved(const std::vector<Touch*>& touches) {
    dispatch(Phase::Moved, touches);
}

void TouchDispatcher::touchesEnded(const std::vector<Touch*>& touches) {
    dispatch(Phase::Ended, touches);
}

void TouchDispatcher::touchesCancelled(const std::vector<Touch*>& touches) {
    dispatch(Phase::Cancelled, touches);
}

// Nested calls are possible, since a callback may dispatch touches itself; only the outermost call
// clears dispatching_ and applies the waiting changes.
void TouchDispatcher::dispatch(Phase phase, const std::vector<Touch*>& touches) {
    if (!dispatchEvents_ || touches.empty()) return;
    // A handler's callback may drop the last reference to anything; hold what we walk.
    bool outer = !dispatching_;
    dispatching_ = true;
    // Touches not yet swallowed. With touches A and B, a swallowing handler that claims A leaves
    // only B for later targeted handlers, and the standard handlers then get {B}.
    std::vector<Touch*> left = touches;
    for (Touch* touch : touches) touch->retain();
    std::vector<Handler*> targeted = targeted_;
    for (Handler* handler : targeted) {
        for (Touch* touch : touches) {
            // Checked before each touch, because the callback for the previous one may have
            // removed this handler.
            if (handler->dead) break;
            auto inLeft = std::find(left.begin(), left.end(), touch);
            if (inLeft == left.end()) continue;
            bool claimed = false;
            if (phase == Phase::Began) {
                claimed = handler->delegate->ccTouchBegan(touch, nullptr);
                // A handler removed inside its own ccTouchBegan records no claim, but returning
                // true still counts below, so a swallowing one keeps the touch from the others.
                if (claimed && !handler->dead) {
                    touch->retain();
                    handler->claimed.push_back(touch);
                }
            } else {
                auto mine = std::find(handler->claimed.begin(), handler->claimed.end(), touch);
                // Not claimed by this handler at its begin, so its later phases are not delivered
                // to it.
                if (mine == handler->claimed.end()) continue;
                claimed = true;
                if (phase == Phase::Moved) {
                    handler->delegate->ccTouchMoved(touch, nullptr);
                } else {
                    // Erased before the callback: a nested dispatch could add a claim and make
                    // this iterator invalid. The claim's reference is given back only after the
                    // callback.
                    handler->claimed.erase(mine);
                    if (phase == Phase::Ended) {
                        handler->delegate->ccTouchEnded(touch, nullptr);
                    } else {
                        handler->delegate->ccTouchCancelled(touch, nullptr);
                    }
                    touch->release();
                }
            }
            if (claimed && handler->swallows) {
                left.erase(std::find(left.begin(), left.end(), touch));
            }
        }
    }
    // When every touch was swallowed the standard handlers are not called, so they need not expect
    // an empty list.
    if (!left.empty()) {
        std::vector<Handler*> standard = standard_;
        for (Handler* handler : standard) {
            if (handler->dead) continue;
            switch (phase) {
                case Phase::Began:
                    handler->delegate->ccTouchesBegan(left, nullptr);
                    break;
                case Phase::Moved:
                    handler->delegate->ccTouchesMoved(left, nullptr);
                    break;
                case Phase::Ended:
                    handler->delegate->ccTouchesEnded(left, nullptr);
                    break;
                case Phase::Cancelled:
                    handler->delegate->ccTouchesCancelled(left, nullptr);
                    break;
            }
        }
    }
    for (Touch* touch : touches) touch->release();
    if (outer) {
        dispatching_ = false;
        applyPending();
    }
}

// Drops dead handlers, restores the sort order and then inserts the handlers that were waiting.
// One both added and removed during the dispatch is destroyed here without having been called.
void TouchDispatcher::applyPending() {
    for (auto* list : {&targeted_, &standard_}) {
        std::vector<Handler*> kept;
        for (Handler* handler : *list) {
            if (handler->dead) {
                destroy(handler);
            } else {
                kept.push_back(handler);
            }
        }
        // Priorities changed during the dispatch are put in place here.
        std::stable_sort(kept.begin(), kept.end(), [](Handler* a, Handler* b) {
            return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
        });
        list->swap(kept);
    }
    std::vector<Handler*> pending;
    pending.swap(pending_);
    for (Handler* handler : pending) {
        if (handler->dead) {
            destroy(handler);
        } else {
            insertSorted(handler);
        }
    }
}

// Maps ids to touches and updates their locations before any handler sees them. The returned
// pointers are borrowed from activeTouches_. For a begin with ids {1, 2} while 1 is already down,
// the result holds a new touch for 2 only, and touch 1 keeps its location.
std::vector<Touch*> TouchDispatcher::takeTouches(Phase phase, int count, const int ids[],
                                                 const float xs[], const float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < count; ++i) {
        auto it = activeTouches_.find(ids[i]);
        if (phase == Phase::Began) {
            if (it != activeTouches_.end()) continue;
            Touch* touch = Touch::create();
            // create() returns an autoreleased object; this reference belongs to activeTouches_
            // and lasts until end or cancel.
            touch->retain();
            touch->setTouchInfo(ids[i], xs[i], ys[i]);
            activeTouches_[ids[i]] = touch;
            touches.push_back(touch);
        } else {
            if (it == activeTouches_.end()) continue;
            it->second->setTouchInfo(ids[i], xs[i], ys[i]);
            touches.push_back(it->second);
        }
    }
    return touches;
}

void TouchDispatcher::handleTouchesBegin(int count, const int ids[], const float xs[],
                                         const float ys[]) {
    touchesBegan(takeTouches(Phase::Began, count, ids, xs, ys));
}

void TouchDispatcher::handleTouchesMove(int count, const int ids[], const float xs[],
                                        const float ys[]) {
    touchesMoved(takeTouches(Phase::Moved, count, ids, xs, ys));
}

void TouchDispatcher::handleTouchesEnd(int count, const int ids[], const float xs[],
                                       const float ys[]) {
    std::vector<Touch*> touches = takeTouches(Phase::Ended, count, ids, xs, ys);
    touchesEnded(touches);
    // Only after the dispatch, so the callbacks still see the touch. This also runs when
    // dispatching is off, which frees the id for the next begin.
    for (Touch* touch : touches) {
        activeTouches_.erase(touch->getId());
        touch->release();
    }
}

void TouchDispatcher::handleTouchesCancel(int count, const int ids[], const float xs[],
                                          const float ys[]) {
    std::vector<Touch*> touches = takeTouches(Phase::Cancelled, count, ids, xs, ys);
    touchesCancelled(touches);
    // As for an end, the id is freed whether or not a handler saw the cancel.
    for (Touch* touch : touches) {
        activeTouches_.erase(touch->getId());
        touch->release();
    }
}

}  // namespace engine
