/*
 * Keeps a list of shared observer records and calls the matching ones, native callbacks or script
 * handlers, when a name is posted. A post walks a copy of the list, so callbacks may add and
 * remove observers freely. Removal flags a record before erasing it, and since the copy shares the
 * records, a post under way sees the flag and skips it.
 */
#include "engine/notification/NotificationCenter.h"

#include <algorithm>

#include "engine/nodes/Node.h"
#include "engine/script/ScriptCalls.h"

namespace engine {

NotificationCenter* NotificationCenter::getInstance() {
    static NotificationCenter* instance = new NotificationCenter();
    return instance;
}

NotificationCenter::Observer::~Observer() {
    // Runs when the last reference goes, which for an observer removed during a post is when that
    // post's copy is dropped. Native observers keep handler at 0 and release nothing.
    if (handler > 0) scriptReleaseHandler(handler);
}

// The object filter plays no part in the comparison, so one target cannot watch the same name for
// two objects.
bool NotificationCenter::has(Ref* target, const std::string& name) const {
    return std::any_of(observers_.begin(), observers_.end(), [&](const auto& observer) {
        return observer->target == target && observer->name == name;
    });
}

void NotificationCenter::addObserver(Ref* target, Callback callback, const std::string& name,
                                     Ref* object) {
    if (has(target, name)) return;
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->name = name;
    observer->object = object;
    observer->callback = std::move(callback);
    observers_.push_back(std::move(observer));
}

void NotificationCenter::registerScriptObserver(Ref* target, int handler, const std::string& name) {
    if (has(target, name)) return;
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->name = name;
    observer->object = nullptr;
    observer->handler = handler;
    observers_.push_back(std::move(observer));
}

void NotificationCenter::removeWhere(const std::function<bool(const Observer&)>& match) {
    // Flagging comes first because erasing from the list does not touch the copies that running
    // posts hold.
    for (auto& observer : observers_) {
        if (match(*observer)) observer->removed = true;
    }
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [](const auto& observer) { return observer->removed; }),
                     observers_.end());
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    removeWhere([&](const Observer& o) { return o.target == target && o.name == name; });
}

int NotificationCenter::removeAllObservers(Ref* target) {
    std::size_t before = observers_.size();
    removeWhere([&](const Observer& o) { return o.target == target; });
    // The drop in list size is the number removed: from 5 records to 3 gives 2.
    return static_cast<int>(before - observers_.size());
}

void NotificationCenter::unregisterScriptObserver(Ref* target, const std::string& name) {
    // A native observer with the same target and name is kept, as its handler is 0.
    removeWhere(
        [&](const Observer& o) { return o.target == target && o.name == name && o.handler > 0; });
}

int NotificationCenter::getObserverHandlerByName(const std::string& name) const {
    for (const auto& observer : observers_) {
        if (observer->name == name && observer->handler > 0) return observer->handler;
    }
    return 0;
}

void NotificationCenter::postNotification(const std::string& name) {
    postNotification(name, nullptr);
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // The copy keeps removed observers alive, and out of reach, until the post is over.
    std::vector<std::shared_ptr<Observer>> snapshot = observers_;
    for (const auto& observer : snapshot) {
        // The flag is read just before each call, so an observer removed by an earlier callback of
        // this post is skipped.
        if (observer->removed || observer->name != name) continue;
        // An observer with a filter is also skipped when the post carries no object.
        if (observer->object && observer->object != object) continue;
        if (observer->handler > 0) {
            auto* node = dynamic_cast<Node*>(object);
            // The script side is told the node's type name; a null object, or one that is no node,
            // goes as "Object".
            scriptCallNotification(observer->handler, name.c_str(), object,
                                   node ? node->getScriptTypeName() : "Object");
        } else if (observer->callback) {
            observer->callback(object);
        }
    }
}

}  // namespace engine
