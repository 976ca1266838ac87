#include "engine/scheduler/Scheduler.h"

#include <algorithm>

#include "engine/scheduler/ScriptCalls.h"

namespace engine {

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

bool Scheduler::Timer::fire(float dt) {
    if (waitingForDelay) {
        elapsed += dt;
        if (elapsed < delay) return false;
        waitingForDelay = false;
    } else {
        elapsed += dt;
        if (elapsed < interval) return false;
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
    TimerTarget* owner;
    if (it == timersByTarget_.end()) {
        timerTargets_.push_back(TimerTarget{target, {}});
        owner = &timerTargets_.back();
        timersByTarget_[target] = owner;
    } else {
        owner = it->second;
    }
    owner->timers.push_back(std::move(timer));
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

void Scheduler::unschedule(const std::string& key, void* target) {
    if (Timer* timer = findTimer(key, target)) {
        timer->dead = true;
        hasDead_ = true;
    }
    if (!ticking_) purgeDead();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback callback) {
    if (updateByTarget_.count(target)) return;
    if (paused) pausedTargets_.insert(target);
    Update entry{target, priority, std::move(callback)};
    if (ticking_) {
        pendingUpdates_.push_back(std::move(entry));
        updateByTarget_[target] = &pendingUpdates_.back();
    } else {
        auto& bucket = updates_[priority];
        bucket.push_back(std::move(entry));
        updateByTarget_[target] = &bucket.back();
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    auto it = updateByTarget_.find(target);
    if (it == updateByTarget_.end()) return;
    it->second->dead = true;
    hasDead_ = true;
    updateByTarget_.erase(it);
    if (!ticking_) purgeDead();
}

void Scheduler::unscheduleAllForTarget(void* target) {
    unscheduleUpdate(target);
    auto it = timersByTarget_.find(target);
    if (it != timersByTarget_.end()) {
        for (auto& timer : it->second->timers) timer->dead = true;
        hasDead_ = true;
    }
    pausedTargets_.erase(target);
    if (!ticking_) purgeDead();
}

void Scheduler::unscheduleAll() {
    auto drop = [this](Update& entry) {
        if (entry.priority == kPrioritySystem || entry.dead) return;
        entry.dead = true;
        updateByTarget_.erase(entry.target);
    };
    for (auto& bucket : updates_) {
        for (auto& entry : bucket.second) drop(entry);
    }
    for (auto& entry : pendingUpdates_) drop(entry);
    for (auto& owner : timerTargets_) {
        for (auto& timer : owner.timers) timer->dead = true;
    }
    for (auto& entry : scriptEntries_) entry.timer.dead = true;
    pausedTargets_.clear();
    hasDead_ = true;
    if (!ticking_) purgeDead();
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
    entry.timer.callback = [handler](float elapsed) { scriptCallWithFloat(handler, elapsed); };
    scriptEntries_.push_back(std::move(entry));
    return scriptEntries_.back().id;
}

void Scheduler::unscheduleScriptEntry(unsigned int entryId) {
    for (auto& entry : scriptEntries_) {
        if (entry.id == entryId) {
            entry.timer.dead = true;
            hasDead_ = true;
        }
    }
    if (!ticking_) purgeDead();
}

void Scheduler::update(float dt) {
    dt *= timeScale_;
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
            if (timer->dead) continue;
            if (timer->fire(dt)) {
                timer->dead = true;
                hasDead_ = true;
            }
        }
    }
    auto entry = scriptEntries_.begin();
    for (std::size_t i = 0; i < scriptCount; ++i, ++entry) {
        if (entry->paused || entry->timer.dead) continue;
        entry->timer.fire(dt);
    }
    ticking_ = false;
    for (auto& pending : pendingUpdates_) {
        if (pending.dead) continue;
        auto& bucket = updates_[pending.priority];
        bucket.push_back(std::move(pending));
        updateByTarget_[bucket.back().target] = &bucket.back();
    }
    pendingUpdates_.clear();
    purgeDead();
}

void Scheduler::purgeDead() {
    if (!hasDead_) return;
    hasDead_ = false;
    for (auto bucket = updates_.begin(); bucket != updates_.end();) {
        bucket->second.remove_if([](const Update& entry) { return entry.dead; });
        bucket = bucket->second.empty() ? updates_.erase(bucket) : std::next(bucket);
    }
    pendingUpdates_.remove_if([](const Update& entry) { return entry.dead; });
    for (auto owner = timerTargets_.begin(); owner != timerTargets_.end();) {
        auto& timers = owner->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [](const std::unique_ptr<Timer>& t) { return t->dead; }),
                     timers.end());
        if (timers.empty()) {
            timersByTarget_.erase(owner->target);
            owner = timerTargets_.erase(owner);
        } else {
            ++owner;
        }
    }
    scriptEntries_.remove_if([](const ScriptEntry& entry) { return entry.timer.dead; });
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
