#include "engine/scheduler/Scheduler.h"

#include <algorithm>

namespace engine {
namespace {

Scheduler::ScriptHandlerCall scriptHandlerCall = nullptr;

}  // namespace

void Scheduler::setScriptHandlerCall(ScriptHandlerCall call) {
    scriptHandlerCall = call;
}

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

bool Scheduler::Timer::fire(float dt) {
    elapsed += dt;
    if (waitingForDelay) {
        if (elapsed < delay) return false;
        waitingForDelay = false;
    } else if (elapsed < interval) {
        return false;
    }
    float passed = elapsed;
    elapsed = 0;
    ++calls;
    callback(passed);
    return repeat != kRepeatForever && calls > repeat;
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
    if (paused) pausedTargets_.insert(target);
    if (Timer* existing = findTimer(key, target)) {
        // The callback may be running right now; only the interval changes.
        existing->interval = interval;
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->key = key;
    timer->callback = std::move(callback);
    timer->interval = interval;
    timer->repeat = repeat;
    timer->delay = delay;
    timer->waitingForDelay = delay > 0;
    auto it = timersByTarget_.find(target);
    if (it == timersByTarget_.end()) {
        timerTargets_.push_back(TimerTarget{target, {}});
        it = timersByTarget_.emplace(target, std::prev(timerTargets_.end())).first;
    }
    it->second->timers.push_back(std::move(timer));
}

void Scheduler::schedule(Callback callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(std::move(callback), target, interval, kRepeatForever, 0, paused, key);
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, void* target) const {
    auto it = timersByTarget_.find(target);
    if (it == timersByTarget_.end()) return nullptr;
    for (auto& timer : it->second->timers) {
        if (!timer->dead && timer->key == key) return timer.get();
    }
    return nullptr;
}

void Scheduler::removeDeadTimers(TimerTarget& owner) {
    owner.hasDead = false;
    auto& timers = owner.timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [](const std::unique_ptr<Timer>& t) { return t->dead; }),
                 timers.end());
    if (!timers.empty()) return;
    auto it = timersByTarget_.find(owner.target);
    TimerTargetList::iterator place = it->second;
    timersByTarget_.erase(it);
    timerTargets_.erase(place);
}

void Scheduler::timerDied(TimerTarget& owner) {
    if (!ticking_) {
        removeDeadTimers(owner);
    } else if (!owner.hasDead) {
        owner.hasDead = true;
        targetsWithDeadTimers_.push_back(owner.target);
    }
}

void Scheduler::unschedule(const std::string& key, void* target) {
    Timer* timer = findTimer(key, target);
    if (!timer) return;
    timer->dead = true;
    timerDied(*timersByTarget_[target]);
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback callback) {
    if (updateByTarget_.count(target)) return;
    if (paused) pausedTargets_.insert(target);
    UpdateList& list = ticking_ ? pendingUpdates_ : updates_[priority];
    list.push_back(Update{target, priority, std::move(callback)});
    updateByTarget_[target] = UpdateSlot{&list, std::prev(list.end())};
}

void Scheduler::eraseUpdate(const UpdateSlot& slot) {
    const int priority = slot.it->priority;
    slot.list->erase(slot.it);
    if (slot.list != &pendingUpdates_ && slot.list->empty()) updates_.erase(priority);
}

void Scheduler::unscheduleUpdate(void* target) {
    auto it = updateByTarget_.find(target);
    if (it == updateByTarget_.end()) return;
    UpdateSlot slot = it->second;
    updateByTarget_.erase(it);
    if (ticking_) {
        slot.it->dead = true;
        deadUpdates_.push_back(slot);
    } else {
        eraseUpdate(slot);
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    unscheduleUpdate(target);
    auto it = timersByTarget_.find(target);
    if (it != timersByTarget_.end()) {
        for (auto& timer : it->second->timers) timer->dead = true;
        timerDied(*it->second);
    }
    pausedTargets_.erase(target);
}

void Scheduler::unscheduleAll() {
    std::vector<void*> targets;
    for (auto& entry : updateByTarget_) {
        if (entry.second.it->priority != kPrioritySystem) targets.push_back(entry.first);
    }
    for (void* target : targets) unscheduleUpdate(target);
    targets.clear();
    for (auto& owner : timerTargets_) targets.push_back(owner.target);
    for (void* target : targets) {
        auto it = timersByTarget_.find(target);
        for (auto& timer : it->second->timers) timer->dead = true;
        timerDied(*it->second);
    }
    for (auto& entry : scriptEntries_) entry.timer.dead = true;
    scriptEntriesDead_ = true;
    pausedTargets_.clear();
    if (!ticking_) purgeAfterTick();
}

void Scheduler::pauseTarget(void* target) {
    pausedTargets_.insert(target);
}

void Scheduler::resumeTarget(void* target) {
    pausedTargets_.erase(target);
}

bool Scheduler::isTargetPaused(void* target) const {
    return pausedTargets_.count(target) != 0;
}

unsigned int Scheduler::scheduleScriptFunc(int handler, float interval, bool paused) {
    ScriptEntry entry{nextScriptEntryId_++, handler, paused, Timer{}};
    entry.timer.interval = interval;
    entry.timer.repeat = kRepeatForever;
    entry.timer.callback = [handler](float elapsed) {
        if (scriptHandlerCall) scriptHandlerCall(handler, elapsed);
    };
    scriptEntries_.push_back(std::move(entry));
    return scriptEntries_.back().id;
}

void Scheduler::unscheduleScriptEntry(unsigned int entryId) {
    for (auto& entry : scriptEntries_) {
        if (entry.id == entryId) entry.timer.dead = true;
    }
    scriptEntriesDead_ = true;
    if (!ticking_) purgeAfterTick();
}

void Scheduler::update(float dt) {
    dt *= timeScale_;
    // A tick run from inside a callback leaves the clean-up to the outer one.
    const bool nested = ticking_;
    ticking_ = true;
    // Timers added by a callback wait for the next tick, like added updates.
    const std::size_t targetCount = timerTargets_.size();
    const std::size_t scriptCount = scriptEntries_.size();
    for (auto& bucket : updates_) {
        for (auto& entry : bucket.second) {
            if (!entry.dead && !pausedTargets_.count(entry.target)) entry.callback(dt);
        }
    }
    auto owner = timerTargets_.begin();
    for (std::size_t i = 0; i < targetCount; ++i, ++owner) {
        if (pausedTargets_.count(owner->target)) continue;
        std::size_t timerCount = owner->timers.size();
        for (std::size_t t = 0; t < timerCount; ++t) {
            Timer* timer = owner->timers[t].get();
            if (timer->dead || !timer->fire(dt)) continue;
            timer->dead = true;
            timerDied(*owner);
        }
    }
    auto entry = scriptEntries_.begin();
    for (std::size_t i = 0; i < scriptCount; ++i, ++entry) {
        if (!entry->paused && !entry->timer.dead) entry->timer.fire(dt);
    }
    if (nested) return;
    ticking_ = false;
    purgeAfterTick();
}

void Scheduler::purgeAfterTick() {
    for (const UpdateSlot& slot : deadUpdates_) eraseUpdate(slot);
    deadUpdates_.clear();
    // What is left of the updates added during the tick joins its bucket; the
    // moved list nodes keep their iterators.
    while (!pendingUpdates_.empty()) {
        UpdateList& bucket = updates_[pendingUpdates_.front().priority];
        bucket.splice(bucket.end(), pendingUpdates_, pendingUpdates_.begin());
        updateByTarget_[bucket.back().target].list = &bucket;
    }
    std::vector<void*> targets;
    targets.swap(targetsWithDeadTimers_);
    for (void* target : targets) {
        auto it = timersByTarget_.find(target);
        if (it != timersByTarget_.end()) removeDeadTimers(*it->second);
    }
    if (scriptEntriesDead_) {
        scriptEntriesDead_ = false;
        scriptEntries_.remove_if([](const ScriptEntry& e) { return e.timer.dead; });
    }
}

std::size_t Scheduler::updateCount() const {
    return updateByTarget_.size();
}

std::size_t Scheduler::timerCount() const {
    std::size_t count = 0;
    for (auto& owner : timerTargets_) {
        for (auto& timer : owner.timers) count += timer->dead ? 0 : 1;
    }
    return count;
}

}  // namespace engine
