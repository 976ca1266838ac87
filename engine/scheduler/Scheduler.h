// Frame-driven calls: per-frame updates ordered by priority, keyed timers, and
// timers that call script functions. Main thread only.
//
// A tick runs the per-frame updates (lower priority first; equal priorities in
// the order they were scheduled), then the timers, then the script timers. Entries
// may be added or removed from inside a callback: removals take effect at once,
// additions run from the next tick on.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/PointerMap.h"
#include "engine/base/Ref.h"

namespace engine {

class Scheduler : public Ref {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned int kRepeatForever = 0xffffffffu;
    // Engine services (the action manager) run before every node's update.
    static constexpr int kPrioritySystem = INT32_MIN;

    // What a target may keep for the scheduler (a node keeps one): the calls
    // given it find the target's state there, and the target never enters the
    // scheduler's table. It must outlive the target's entries, and a target
    // passes the same one to every call or to none.
    class TargetRecord;

    Scheduler();
    ~Scheduler() override;

    // Multiplies every dt handed to callbacks; 1 by default.
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    // A timer: calls back with the time since its last call once `interval`
    // seconds have passed (interval 0: every tick). `repeat` counts the calls after
    // the first (kRepeatForever: until unscheduled); the first call comes `delay`
    // seconds after scheduling. Scheduling an existing (target, key) changes only
    // its interval and keeps its place. `paused` pauses the whole target, as
    // pauseTarget does (the flag belongs to the target, not to one entry).
    void schedule(Callback callback, void* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key, TargetRecord* record = nullptr);
    void schedule(Callback callback, void* target, float interval, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // One per-frame update per target; a second call for the same target is ignored.
    void scheduleUpdate(void* target, int priority, bool paused, Callback callback,
                        TargetRecord* record = nullptr);
    void unscheduleUpdate(void* target, TargetRecord* record = nullptr);

    void unscheduleAllForTarget(void* target, TargetRecord* record = nullptr);
    // Everything, script timers included, but the system-priority updates: the
    // engine's own services keep running.
    void unscheduleAll();

    // Pauses the target's updates and timers, present and future, until resumed.
    void pauseTarget(void* target, TargetRecord* record = nullptr);
    void resumeTarget(void* target, TargetRecord* record = nullptr);
    bool isTargetPaused(void* target, const TargetRecord* record = nullptr) const;

    // Returns the entry id (counting up from 1) for unscheduleScriptEntry. The handler
    // is called with the elapsed seconds, through the installed script call (without
    // one the timer runs and calls nothing); it is not released by the scheduler.
    unsigned int scheduleScriptFunc(int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int entryId);
    // The scheduler knows handlers only as numbers: the script support installs how
    // one is called while a script engine is set, and removes it with the engine.
    using ScriptHandlerCall = void (*)(int handler, float elapsed);
    static void setScriptHandlerCall(ScriptHandlerCall call);

    void update(float dt);

    std::size_t updateCount() const;
    std::size_t timerCount() const;
    // Script timers still scheduled (for runners that wait until work is done).
    std::size_t scriptTimerCount() const {
        std::size_t count = 0;
        for (const ScriptEntry& entry : scriptEntries_) count += entry.timer.dead ? 0 : 1;
        return count;
    }

private:
    struct Update {
        void* target;
        TargetRecord* state;  // lives while the entry does
        int priority;
        Callback callback;
        bool paused = false;  // mirrors the target's state, so that a tick reads no table
        bool dead = false;
    };
    // One priority's updates in scheduling order, in one array: a tick walks it
    // straight through. Dead entries are squeezed out after a tick, or once they
    // are seven in eight of it: a squeeze writes each moved target's record, so
    // a scene ending node by node between ticks squeezes rarely.
    struct UpdateBucket {
        std::vector<Update> entries;
        std::size_t dead = 0;
    };
    struct UpdateSlot {
        UpdateBucket* bucket = nullptr;
        std::size_t index = 0;
    };

public:
    // What the scheduler knows of a target besides its timers.
    class TargetRecord {
    public:
        TargetRecord() = default;
        TargetRecord(const TargetRecord&) = delete;
        TargetRecord& operator=(const TargetRecord&) = delete;

    private:
        friend class Scheduler;
        UpdateSlot update;  // bucket null: no per-frame update
        // Valid while `known` and made since the last unscheduleAll: that one
        // forgets every target's state without a walk over the targets.
        unsigned int generation = 0;
        bool paused = false;
        bool known = false;
        bool owned = false;  // made by the scheduler (and in its table), for a target without one
    };

private:
    struct Timer {
        std::string key;
        Callback callback;
        float interval = 0;
        float elapsed = 0;
        float delay = 0;
        bool waitingForDelay = false;
        unsigned int repeat = 0;
        unsigned int calls = 0;
        bool dead = false;
        bool fire(float dt);  // true when finished
    };
    struct TimerTarget {
        void* target;
        // The target's own record, or null for one without: then the table.
        const TargetRecord* record;
        std::vector<std::unique_ptr<Timer>> timers;
        bool hasDead = false;
        bool allDead = false;  // its record may be gone with the target
    };
    using TimerTargetList = std::list<TimerTarget>;
    struct ScriptEntry {
        unsigned int id;
        int handler;
        bool paused;
        Timer timer;
    };

    // The target's record (its own one, or one made and entered in the table
    // when asked); null when it has none.
    TargetRecord* recordOf(void* target, TargetRecord* own, bool make);
    // Out of the table; an owned record is destroyed.
    void forget(void* target, TargetRecord* record);
    // Marks the update dead and gives its callback, to be destroyed last.
    Callback dropUpdate(TargetRecord& state);
    Timer* findTimer(const std::string& key, void* target) const;
    Update& entryAt(const UpdateSlot& slot) { return slot.bucket->entries[slot.index]; }
    void compact(UpdateBucket& bucket);
    // Drops a dead timer's target entry now, or after the tick while ticking.
    void timerDied(TimerTarget& owner);
    void removeDeadTimers(TimerTarget& owner);
    void purgeAfterTick();

    float timeScale_ = 1;
    bool ticking_ = false;

    // Buckets by priority (map nodes do not move, so slots may point at them).
    std::map<int, UpdateBucket> updates_;
    // The records made for targets without one of their own.
    PointerMap<TargetRecord*> targets_;
    unsigned int generation_ = 0;
    std::size_t updateCount_ = 0;
    // Updates scheduled during a tick, until it ends.
    UpdateBucket pendingUpdates_;

    TimerTargetList timerTargets_;
    PointerMap<TimerTargetList::iterator> timersByTarget_;
    std::vector<void*> targetsWithDeadTimers_;

    std::list<ScriptEntry> scriptEntries_;
    bool scriptEntriesDead_ = false;
    unsigned int nextScriptEntryId_ = 1;
};

}  // namespace engine
