/*
 * Calls per-frame updates, then keyed timers, then script timers from update(), with the time
 * scaled by timeScale_. A target's pause flag and the place of its update live in a TargetRecord,
 * either handed in by the caller or kept in targets_. Removal marks an item dead; during a tick
 * the clean-up waits for purgeAfterTick(), so that no container loses an element under the running
 * loops. Updates added during a tick sit in pendingUpdates_ until then. unscheduleAll() raises
 * generation_ to make stale the caller-held records it has no list of.
 */
#include "engine/scheduler/Scheduler.h"

#include <algorithm>

namespace engine {
namespace {

// Shared by every Scheduler and read when a script timer fires, so setting it to null silences
// timers that are already scheduled.
Scheduler::ScriptHandlerCall scriptHandlerCall = nullptr;

}  // namespace

void Scheduler::setScriptHandlerCall(ScriptHandlerCall call) {
    scriptHandlerCall = call;
}

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    // Records in the table were made by recordOf() and are owned here; those handed in by callers
    // are left alone.
    targets_.forEach([](const void*, TargetRecord*& record) { delete record; });
}

// With a caller's record the table is not consulted, and an unknown or stale one is reset first.
// With make true the result is never null, which scheduleUpdate() and pauseTarget() rely on; with
// make false null means that nothing is known of the target.
Scheduler::TargetRecord* Scheduler::recordOf(void* target, TargetRecord* own, bool make) {
    if (own) {
        if (own->known && own->generation == generation_) return own;
        // Unknown, or left from before an unscheduleAll, which dropped all
        // that such a record could hold.
        own->update = UpdateSlot{};
        own->paused = false;
        own->known = make;
        own->generation = generation_;
        return make ? own : nullptr;
    }
    if (TargetRecord** found = targets_.find(target)) return *found;
    if (!make) return nullptr;
    auto* record = new TargetRecord();
    record->owned = true;
    record->known = true;
    targets_.insert(target, record);
    return record;
}

// A record from the table is deleted, so its pointer must not be used afterwards; a caller's
// record is merely cleared.
void Scheduler::forget(void* target, TargetRecord* record) {
    if (record->owned) {
        targets_.erase(target);
        delete record;
        return;
    }
    record->update = UpdateSlot{};
    record->paused = false;
    record->known = false;
}

// The first call comes after the delay if there is one, otherwise after one interval. Overshoot is
// not carried over: interval 0.5 with ticks of 0.2 fires on the third tick with 0.6 and then
// counts from 0. True means the timer is used up; repeat counts the calls after the first, so 2
// gives three calls.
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
                         float delay, bool paused, const std::string& key, TargetRecord* record) {
    if (paused) pauseTarget(target, record);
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
    TimerTargetList::iterator* owner = timersByTarget_.find(target);
    if (!owner) {
        timerTargets_.push_back(TimerTarget{target, record, {}});
        owner = timersByTarget_.insert(target, std::prev(timerTargets_.end())).first;
    }
    (*owner)->record = record;
    (*owner)->allDead = false;
    (*owner)->timers.push_back(std::move(timer));
}

void Scheduler::schedule(Callback callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(std::move(callback), target, interval, kRepeatForever, 0, paused, key);
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, void* target) const {
    const TimerTargetList::iterator* owner = timersByTarget_.find(target);
    if (!owner) return nullptr;
    for (auto& timer : (*owner)->timers) {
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
    // The iterator is copied before its table entry goes, and the list node is erased last because
    // owner is that node and its target is still read.
    TimerTargetList::iterator place = *timersByTarget_.find(owner.target);
    timersByTarget_.erase(owner.target);
    timerTargets_.erase(place);
}

// Outside a tick this may destroy owner, so callers must not touch it afterwards. During a tick
// hasDead keeps a target from being queued twice.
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
    timerDied(**timersByTarget_.find(target));
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback callback,
                               TargetRecord* record) {
    TargetRecord& state = *recordOf(target, record, true);
    // A target has one update at a time: a second call changes nothing, not even the priority or
    // the pause. For a new update, paused can set the target's pause but not lift it.
    if (state.update.bucket) return;
    if (paused) state.paused = true;
    UpdateBucket& bucket = ticking_ ? pendingUpdates_ : updates_[priority];
    bucket.entries.push_back(Update{target, &state, priority, std::move(callback), state.paused});
    state.update = UpdateSlot{&bucket, bucket.entries.size() - 1};
    ++updateCount_;
}

// Moves live entries down in order and corrects the index in the record of each one moved: with A,
// dead, C, entry C goes from index 2 to 1. Dead entries are skipped before their state is read,
// since forget() may have deleted it.
void Scheduler::compact(UpdateBucket& bucket) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bucket.entries.size(); ++i) {
        if (bucket.entries[i].dead) continue;
        if (kept != i) {
            bucket.entries[kept] = std::move(bucket.entries[i]);
            bucket.entries[kept].state->update.index = kept;
        }
        ++kept;
    }
    bucket.entries.resize(kept);
    bucket.dead = 0;
}

Scheduler::Callback Scheduler::dropUpdate(TargetRecord& state) {
    UpdateSlot slot = state.update;
    state.update = UpdateSlot{};
    --updateCount_;
    Update& entry = entryAt(slot);
    entry.dead = true;
    ++slot.bucket->dead;
    // While ticking the callback may be the one running; it goes after the tick.
    if (ticking_) return Callback();
    // Moved out so that the caller can destroy it after the bookkeeping. Compacting waits until
    // seven eighths of the bucket are dead, which spreads its cost: of 16 entries, 14 dead trigger
    // it and 13 do not.
    Callback gone = std::move(entry.callback);
    const int priority = entry.priority;
    UpdateBucket& bucket = *slot.bucket;
    if (bucket.dead == bucket.entries.size()) {
        updates_.erase(priority);
    } else if (bucket.dead * 8 >= bucket.entries.size() * 7) {
        compact(bucket);
    }
    return gone;
}

void Scheduler::unscheduleUpdate(void* target, TargetRecord* record) {
    TargetRecord* state = recordOf(target, record, false);
    if (!state || !state->update.bucket) return;
    // Destroyed last: what it holds may call back in.
    Callback gone = dropUpdate(*state);
    // A paused record is kept, because the pause also covers the target's timers.
    if (!state->paused) forget(target, state);
}

void Scheduler::unscheduleAllForTarget(void* target, TargetRecord* record) {
    Callback gone;
    if (TargetRecord* state = recordOf(target, record, false)) {
        if (state->update.bucket) gone = dropUpdate(*state);
        forget(target, state);
    }
    if (TimerTargetList::iterator* owner = timersByTarget_.find(target)) {
        for (auto& timer : (*owner)->timers) timer->dead = true;
        (*owner)->allDead = true;
        timerDied(**owner);
    }
}

void Scheduler::unscheduleAll() {
    // Destroyed last: what a callback holds may call back in, or be the last
    // reference to a target whose record is still to be dropped.
    std::vector<Callback> gone;
    // The updates to drop, found through the buckets: a target's own record
    // is in no table.
    std::vector<std::pair<void*, TargetRecord*>> dropping;
    auto collect = [&dropping](const UpdateBucket& bucket) {
        for (const Update& entry : bucket.entries) {
            if (!entry.dead && entry.priority != kPrioritySystem) {
                dropping.emplace_back(entry.target, entry.state);
            }
        }
    };
    // Collected first, since dropUpdate() may erase or compact the bucket being walked.
    for (auto& bucket : updates_) collect(bucket.second);
    collect(pendingUpdates_);
    for (auto& [target, state] : dropping) {
        if (!state->update.bucket) continue;
        gone.push_back(dropUpdate(*state));
        if (!state->paused) forget(target, state);
    }
    // Copied first as well: outside a tick timerDied() erases the list node.
    std::vector<void*> targets;
    for (auto& owner : timerTargets_) targets.push_back(owner.target);
    for (void* target : targets) {
        TimerTarget& owner = **timersByTarget_.find(target);
        for (auto& timer : owner.timers) timer->dead = true;
        owner.allDead = true;
        timerDied(owner);
    }
    for (auto& entry : scriptEntries_) entry.timer.dead = true;
    scriptEntriesDead_ = true;
    // Nothing stays paused; what is left are the engine's own updates. Every
    // other record is stale from now on and starts afresh when next asked.
    ++generation_;
    // Updates of kPrioritySystem survive. Their records need the new generation, or the next
    // recordOf() would take a caller-held one for stale and lose its slot.
    auto keep = [this](UpdateBucket& bucket) {
        for (Update& entry : bucket.entries) {
            if (entry.dead) continue;
            entry.paused = false;
            entry.state->paused = false;
            entry.state->generation = generation_;
        }
    };
    auto system = updates_.find(kPrioritySystem);
    if (system != updates_.end()) keep(system->second);
    keep(pendingUpdates_);
    targets.clear();
    // Table records are not checked against the generation, so those without an update are removed
    // by hand; gathering them first avoids erasing inside forEach().
    targets_.forEach([&targets](const void* target, TargetRecord*& record) {
        if (!record->update.bucket) targets.push_back(const_cast<void*>(target));
    });
    for (void* target : targets) forget(target, *targets_.find(target));
    if (!ticking_) purgeAfterTick();
}

// The flag is held twice: in the record for timers and later updates, and in the entry, where the
// tick reads it directly. A target with nothing scheduled gets a record too, so the pause applies
// to what is added later.
void Scheduler::pauseTarget(void* target, TargetRecord* record) {
    TargetRecord& state = *recordOf(target, record, true);
    state.paused = true;
    if (state.update.bucket) entryAt(state.update).paused = true;
}

void Scheduler::resumeTarget(void* target, TargetRecord* record) {
    TargetRecord* state = recordOf(target, record, false);
    if (!state) return;
    // Without an update the record held nothing but the pause, so it can go.
    if (!state->update.bucket) {
        forget(target, state);
        return;
    }
    state->paused = false;
    entryAt(state->update).paused = false;
}

bool Scheduler::isTargetPaused(void* target, const TargetRecord* record) const {
    if (record) return record->known && record->generation == generation_ && record->paused;
    TargetRecord* const* found = targets_.find(target);
    return found && (*found)->paused;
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
        // Callbacks add only to the pending bucket, so this one does not move.
        std::vector<Update>& entries = bucket.second.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Tested right before the call, so an update that an earlier callback removed or
            // paused is skipped in this same tick.
            if (!entries[i].dead && !entries[i].paused) entries[i].callback(dt);
        }
    }
    auto owner = timerTargets_.begin();
    for (std::size_t i = 0; i < targetCount; ++i, ++owner) {
        // allDead is tested first because the record may belong to a target that was destroyed
        // after its timers were unscheduled.
        if (owner->allDead || isTargetPaused(owner->target, owner->record)) continue;
        // A callback may add timers to this vector, so the loop uses an index and a count taken
        // beforehand; the Timer itself stays where it is when the vector grows.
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
        // The result is ignored because script timers repeat forever.
        if (!entry->paused && !entry->timer.dead) entry->timer.fire(dt);
    }
    if (nested) return;
    ticking_ = false;
    purgeAfterTick();
}

void Scheduler::purgeAfterTick() {
    for (auto it = updates_.begin(); it != updates_.end();) {
        UpdateBucket& bucket = it->second;
        if (bucket.dead == bucket.entries.size()) {
            it = updates_.erase(it);
            continue;
        }
        if (bucket.dead) compact(bucket);
        ++it;
    }
    // What is left of the updates added during the tick joins its bucket.
    std::vector<Update> pending;
    // Live pending updates are appended behind the existing ones of their priority, and their
    // slots, which pointed into pendingUpdates_, are set to the new place.
    pending.swap(pendingUpdates_.entries);
    pendingUpdates_.dead = 0;
    for (Update& entry : pending) {
        if (entry.dead) continue;
        UpdateBucket& bucket = updates_[entry.priority];
        bucket.entries.push_back(std::move(entry));
        bucket.entries.back().state->update = UpdateSlot{&bucket, bucket.entries.size() - 1};
    }
    std::vector<void*> targets;
    targets.swap(targetsWithDeadTimers_);
    for (void* target : targets) {
        if (TimerTargetList::iterator* owner = timersByTarget_.find(target)) {
            removeDeadTimers(**owner);
        }
    }
    if (scriptEntriesDead_) {
        scriptEntriesDead_ = false;
        scriptEntries_.remove_if([](const ScriptEntry& e) { return e.timer.dead; });
    }
}

// Adjusted as updates are scheduled and dropped, so dead entries awaiting clean-up are not
// included.
std::size_t Scheduler::updateCount() const {
    return updateCount_;
}

// Walks the targets' timers and leaves out dead ones; script timers are not counted.
std::size_t Scheduler::timerCount() const {
    std::size_t count = 0;
    for (auto& owner : timerTargets_) {
        for (auto& timer : owner.timers) count += timer->dead ? 0 : 1;
    }
    return count;
}

}  // namespace engine
