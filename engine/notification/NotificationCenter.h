// Observers by notification name. A post calls, in the order they were added,
// every observer of that name whose object filter is null or the posted object.
// Observers are not retained: an observer removes itself before it goes.
// Observers added during a post get the next post; removed ones are not called
// again. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class NotificationCenter : public Ref {
public:
    using Callback = std::function<void(Ref* object)>;

    // Made on first use; lives until the process ends.
    static NotificationCenter* getInstance();

    // One observer per (target, name); adding it again is ignored.
    void addObserver(Ref* target, Callback callback, const std::string& name, Ref* object);
    void removeObserver(Ref* target, const std::string& name);
    // Returns how many were removed.
    int removeAllObservers(Ref* target);
    // The script function gets (name, object); the centre takes over the handler id.
    void registerScriptObserver(Ref* target, int handler, const std::string& name);
    void unregisterScriptObserver(Ref* target, const std::string& name);
    // The handler of the first script observer of the name, 0 when none.
    int getObserverHandlerByName(const std::string& name) const;

    void postNotification(const std::string& name);
    void postNotification(const std::string& name, Ref* object);
    std::size_t observerCount() const { return observers_.size(); }

private:
    NotificationCenter() = default;
    ~NotificationCenter() override = default;

    struct Observer {
        Ref* target;
        std::string name;
        Ref* object;
        Callback callback;
        int handler = 0;
        bool removed = false;
        ~Observer();
    };
    bool has(Ref* target, const std::string& name) const;
    void removeWhere(const std::function<bool(const Observer&)>& match);

    std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace engine
