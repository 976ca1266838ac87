/*
 * Drives a scheduler by hand with fixed time steps and compares the journal of calls it makes.
 * Entries are update callbacks, ordered by priority and then arrival, and timers identified by
 * target and key, which run after the updates. Much of the checking concerns changes made from
 * inside a callback, pauses that belong to a target rather than an entry, and targets that bring
 * their own record. Script timers are covered at the end through a hook that is set for the whole
 * class.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scheduler/Scheduler.h"

using engine::Scheduler;

namespace {

// A scheduler of its own per test, and a journal of the calls it makes.
class SchedulerTest : public ::testing::Test {
protected:
    // The scheduler starts with the one reference from new, and the fixture owns it.
    void TearDown() override { scheduler->release(); }

    // Logs the time passed with six decimals, so half a second reads "t:0.500000". Use mark()
    // where only the order of calls matters.
    Scheduler::Callback note(const std::string& name) {
        return [this, name](float dt) { calls.push_back(name + ":" + std::to_string(dt)); };
    }
    Scheduler::Callback mark(const std::string& name) {
        return [this, name](float) { calls.push_back(name); };
    }

    Scheduler* scheduler = new Scheduler();
    std::vector<std::string> calls;
    // Only the addresses of these count, as identities of four targets. Their values are not used.
    int a = 0, b = 0, c = 0, d = 0;
};

using Calls = std::vector<std::string>;

// The script hook is a plain function pointer and cannot capture the fixture, so its calls are
// collected here and the test clears them itself.
Calls handlerCalls;
void recordHandlerCall(int handler, float elapsed) {
    handlerCalls.push_back(std::to_string(handler) + ":" + std::to_string(elapsed));
}

TEST_F(SchedulerTest, RunsUpdatesByPriorityThenArrivalBeforeTimers) {
    // Scheduled first and still called last, because timers wait until the updates have run. Among
    // updates the lower priority number goes first, and a5 precedes c5 by arrival.
    scheduler->schedule(mark("timer"), &d, 0, false, "t");
    scheduler->scheduleUpdate(&a, 5, false, mark("a5"));
    scheduler->scheduleUpdate(&b, -3, false, mark("b-3"));
    scheduler->scheduleUpdate(&c, 5, false, mark("c5"));
    scheduler->scheduleUpdate(&d, Scheduler::kPrioritySystem, false, mark("system"));
    scheduler->update(0.5f);
    EXPECT_EQ(calls, (Calls{"system", "b-3", "a5", "c5", "timer"}));
}

TEST_F(SchedulerTest, IgnoresASecondUpdateForTheSameTarget) {
    scheduler->scheduleUpdate(&a, 0, false, mark("first"));
    // The first entry wins outright: neither the new callback nor the new priority is taken over.
    scheduler->scheduleUpdate(&a, -1, false, mark("second"));
    scheduler->update(0.5f);
    EXPECT_EQ(calls, (Calls{"first"}));
    EXPECT_EQ(scheduler->updateCount(), 1u);
}

TEST_F(SchedulerTest, TimerFiresOnceItsIntervalHasPassedWithTheTimeSinceItsLastCall) {
    scheduler->schedule(note("t"), &a, 0.5f, false, "t");
    // With steps of 0.25 s the timer fires on the second and fourth tick and is handed the 0.5 s
    // since its last call. The fifth tick leaves 0.25 s waiting.
    for (int i = 0; i < 5; ++i) scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"t:0.500000", "t:0.500000"}));
}

TEST_F(SchedulerTest, TimerWithDelayAndRepeatCallsRepeatPlusOneTimes) {
    // Delay 1 s, then every 0.5 s, three calls in all.
    scheduler->schedule(mark("t"), &a, 0.5f, 2, 1.0f, false, "t");
    std::vector<int> firedAt;
    for (int frame = 1; frame <= 12; ++frame) {
        std::size_t before = calls.size();
        scheduler->update(0.25f);
        if (calls.size() > before) firedAt.push_back(frame);
    }
    // The delay of 1 s ends on frame 4, and each 0.5 s after that takes two frames. A repeat of 2
    // means two calls after the first, and then the timer removes itself.
    EXPECT_EQ(firedAt, (std::vector<int>{4, 6, 8}));
    EXPECT_FALSE(scheduler->isScheduled("t", &a));
}

TEST_F(SchedulerTest, ReschedulingAKeyChangesOnlyItsInterval) {
    scheduler->schedule(mark("old"), &a, 1.0f, false, "t");
    // Target and key match the existing timer, so its callback stays and only the interval drops
    // to 0.25 s, which is why "old" fires on the first tick.
    scheduler->schedule(mark("new"), &a, 0.25f, false, "t");
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"old"}));
    EXPECT_EQ(scheduler->timerCount(), 1u);
}

TEST_F(SchedulerTest, PausedTargetsSkipUpdatesAndTimersUntilResumed) {
    scheduler->scheduleUpdate(&a, 0, false, mark("update"));
    scheduler->schedule(mark("timer"), &a, 0, false, "t");
    // The flag creates the entry paused, and resuming the target is what starts it.
    scheduler->scheduleUpdate(&b, 0, true, mark("born paused"));
    scheduler->pauseTarget(&a);
    scheduler->update(0.25f);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(scheduler->isTargetPaused(&a));
    scheduler->resumeTarget(&a);
    scheduler->resumeTarget(&b);
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"update", "born paused", "timer"}));
}

TEST_F(SchedulerTest, RemovalInsideATickStopsAtOnceAndAdditionsWaitForTheNextTick) {
    // Both removals hit entries that were still due in this tick, and they stay silent. The
    // additions wait although d's priority -10 and the timer phase would otherwise place them: d
    // belongs before a, and the timers have not started yet.
    scheduler->scheduleUpdate(&a, 0, false, [&](float) {
        calls.push_back("a");
        scheduler->unscheduleUpdate(&b);
        scheduler->unschedule("t", &c);
        scheduler->scheduleUpdate(&d, -10, false, mark("d"));
        scheduler->schedule(mark("late timer"), &d, 0, false, "late");
    });
    scheduler->scheduleUpdate(&b, 1, false, mark("b"));
    scheduler->schedule(mark("t"), &c, 0, false, "t");
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"a"}));
    calls.clear();
    // The callback of a runs again here. Its removals find nothing and its additions already
    // exist, so d is called once.
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"d", "a", "late timer"}));
}

TEST_F(SchedulerTest, ATimerMayUnscheduleItselfWhileRunning) {
    // The callback removes the very entry it is being called from, so that entry has to last until
    // the call returns.
    scheduler->schedule(
        [&](float) {
            calls.push_back("once");
            scheduler->unschedule("t", &a);
        },
        &a, 0, false, "t");
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"once"}));
    EXPECT_EQ(scheduler->timerCount(), 0u);
}

TEST_F(SchedulerTest, UnscheduleAllForTargetLeavesOtherTargetsAlone) {
    scheduler->scheduleUpdate(&a, 0, false, mark("a update"));
    scheduler->schedule(mark("a timer"), &a, 0, false, "t");
    // Same key as the timer of a: keys are told apart per target, so removing all of a's entries
    // must not touch this one.
    scheduler->schedule(mark("b timer"), &b, 0, false, "t");
    scheduler->unscheduleAllForTarget(&a);
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"b timer"}));
}

// Updates at kPrioritySystem survive unscheduleAll(), while ordinary updates, timers and script
// timers go.
TEST_F(SchedulerTest, UnscheduleAllKeepsTheEngineServicesRunning) {
    scheduler->scheduleUpdate(&a, Scheduler::kPrioritySystem, false, mark("service"));
    scheduler->scheduleUpdate(&b, 0, false, mark("game"));
    scheduler->schedule(mark("timer"), &c, 0, false, "t");
    scheduler->scheduleScriptFunc(3, 0, false);
    scheduler->unscheduleAll();
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"service"}));
    EXPECT_EQ(scheduler->updateCount(), 1u);
    EXPECT_EQ(scheduler->timerCount(), 0u);
}

TEST_F(SchedulerTest, UnscheduleAllFromACallbackStopsTheRestOfTheTick) {
    scheduler->scheduleUpdate(&d, Scheduler::kPrioritySystem, false, mark("service"));
    scheduler->scheduleUpdate(&a, 0, false, [&](float) {
        calls.push_back("a");
        // The service has already run in this tick. What is still to come, b and the timer, must
        // not be called, and in the next tick only the service is left.
        scheduler->unscheduleAll();
    });
    scheduler->scheduleUpdate(&b, 1, false, mark("b"));
    scheduler->schedule(mark("timer"), &c, 0, false, "t");
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"service", "a", "service"}));
}

TEST_F(SchedulerTest, ATickInsideATickLeavesTheOuterOneIntact) {
    bool inner = false;
    scheduler->scheduleUpdate(&a, 0, false, [&](float) {
        calls.push_back("a");
        // Stops the recursion: the inner tick calls this callback again, and without the flag each
        // call would start another tick.
        if (inner) return;
        inner = true;
        scheduler->unscheduleUpdate(&b);
        // The inner tick runs a and c while the outer one is still standing at a. Entry b is
        // already removed but must not be squeezed out under the outer loop, which then goes on to
        // c, giving a, a, c, c.
        scheduler->update(0.25f);
    });
    scheduler->scheduleUpdate(&b, 1, false, mark("b"));
    scheduler->scheduleUpdate(&c, 2, false, mark("c"));
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"a", "a", "c", "c"}));
    EXPECT_EQ(scheduler->updateCount(), 2u);
}

TEST_F(SchedulerTest, APauseBeforeSchedulingHoldsTheLaterUpdateAndUnscheduleAllLiftsEveryPause) {
    // No entry exists yet, so the pause has to be remembered for the target and applied to the
    // update scheduled next, even though that one is not created paused.
    scheduler->pauseTarget(&a);
    scheduler->scheduleUpdate(&a, 0, false, mark("a"));
    scheduler->scheduleUpdate(&d, Scheduler::kPrioritySystem, true, mark("service"));
    scheduler->update(0.25f);
    EXPECT_TRUE(calls.empty());
    scheduler->unscheduleUpdate(&a);
    EXPECT_TRUE(scheduler->isTargetPaused(&a)) << "the pause belongs to the target, not the entry";
    // Ordinary entries go and the pauses with them. The service keeps its entry, so with its pause
    // lifted it runs for the first time.
    scheduler->unscheduleAll();
    EXPECT_FALSE(scheduler->isTargetPaused(&a));
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"service"}));
}

TEST_F(SchedulerTest, UpdatesLeftAfterManyRemovalsKeepTheirOrderAndTheirPauses) {
    // Sized once and never grown, as the element addresses are the targets' identities.
    std::vector<int> targets(10);
    for (int i = 0; i < 10; ++i) {
        scheduler->scheduleUpdate(&targets[i], 0, false, mark(std::to_string(i)));
    }
    // Six of ten leave: the rest move up in their bucket.
    for (int i : {0, 2, 3, 5, 6, 8}) scheduler->unscheduleUpdate(&targets[i]);
    scheduler->pauseTarget(&targets[7]);
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"1", "4", "9"}));
    calls.clear();
    scheduler->resumeTarget(&targets[7]);
    scheduler->unscheduleUpdate(&targets[4]);
    scheduler->scheduleUpdate(&targets[0], 0, false, mark("0 again"));
    scheduler->update(0.25f);
    // With 4 gone and 7 resumed the order is still that of arrival. Target 0 lost its old place
    // when it was removed and returns at the end.
    EXPECT_EQ(calls, (Calls{"1", "7", "9", "0 again"}));
    EXPECT_EQ(scheduler->updateCount(), 4u);
}

// Half the targets keep their own record and hand it to every call: they
// follow the same rules, across squeezes and after the scheduler forgot a
// target.
TEST_F(SchedulerTest, TargetsKeepingTheirOwnRecordFollowTheSameRules) {
    std::vector<int> targets(10);
    std::vector<Scheduler::TargetRecord> records(10);
    // Odd targets bring a record and even ones pass null, which leaves the bookkeeping to the
    // scheduler. Each call for a target has to pass the same record as the others.
    auto own = [&](int i) { return i % 2 ? &records[static_cast<std::size_t>(i)] : nullptr; };
    for (int i = 0; i < 10; ++i) {
        scheduler->scheduleUpdate(&targets[i], 0, false, mark(std::to_string(i)), own(i));
    }
    for (int i : {0, 2, 3, 5, 6, 8}) scheduler->unscheduleUpdate(&targets[i], own(i));
    scheduler->pauseTarget(&targets[7], own(7));
    EXPECT_TRUE(scheduler->isTargetPaused(&targets[7], own(7)));
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"1", "4", "9"}));
    calls.clear();
    scheduler->resumeTarget(&targets[7], own(7));
    scheduler->unscheduleAllForTarget(&targets[1], own(1));
    scheduler->scheduleUpdate(&targets[3], 0, false, mark("3 again"), own(3));
    // Target 5 has no entry now, so its record carries nothing but the pause.
    scheduler->pauseTarget(&targets[5], own(5));
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"4", "7", "9", "3 again"}));
    calls.clear();
    scheduler->unscheduleAll();
    EXPECT_FALSE(scheduler->isTargetPaused(&targets[5], own(5)));
    // Records 5 and 9 are used again after unscheduleAll() dropped them, and both must start out
    // fresh, without an old pause or entry.
    scheduler->scheduleUpdate(&targets[5], 0, false, mark("5"), own(5));
    scheduler->scheduleUpdate(&targets[9], 0, false, mark("9 again"), own(9));
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"5", "9 again"}));
    EXPECT_EQ(scheduler->updateCount(), 2u);
}

// A target's own record that holds only a pause (its timers' or one set
// ahead of any entry) is in no table; unscheduleAll still lifts that pause.
TEST_F(SchedulerTest, AnOwnRecordsPauseHoldsItsTimersAndUnscheduleAllLiftsIt) {
    Scheduler::TargetRecord record;
    scheduler->pauseTarget(&a, &record);
    scheduler->schedule(mark("timer"), &a, 0, Scheduler::kRepeatForever, 0, false, "t", &record);
    scheduler->update(0.25f);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(scheduler->isTargetPaused(&a, &record));
    scheduler->resumeTarget(&a, &record);
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"timer"}));
    calls.clear();
    // Takes out the timer of a, so the last tick can show b alone.
    scheduler->unscheduleAllForTarget(&a, &record);
    Scheduler::TargetRecord other;
    scheduler->pauseTarget(&b, &other);
    scheduler->unscheduleAll();
    EXPECT_FALSE(scheduler->isTargetPaused(&b, &other));
    scheduler->scheduleUpdate(&b, 0, false, mark("b"), &other);
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"b"}));
}

TEST_F(SchedulerTest, AnUpdateRemovedAndScheduledAgainInATickRunsItsNewCallbackFromTheNext) {
    scheduler->scheduleUpdate(&a, 0, false, [&](float) {
        calls.push_back("a");
        // The old entry of b was due later in this tick and must not run. The new one has another
        // priority and callback, and it waits for the next tick.
        scheduler->unscheduleUpdate(&b);
        scheduler->scheduleUpdate(&b, -1, false, mark("new b"));
    });
    scheduler->scheduleUpdate(&b, 1, false, mark("old b"));
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"a"}));
    // The removed entry no longer counts: these two are a and the new b.
    EXPECT_EQ(scheduler->updateCount(), 2u);
    calls.clear();
    // Without this, the callback of a would replace b again in the second tick.
    scheduler->unscheduleUpdate(&a);
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"new b"}));
}

TEST_F(SchedulerTest, TimeScaleMultipliesDt) {
    scheduler->setTimeScale(2);
    scheduler->scheduleUpdate(&a, 0, false, note("a"));
    scheduler->update(0.25f);
    EXPECT_EQ(calls, (Calls{"a:0.500000"}));
}

TEST_F(SchedulerTest, ScriptEntriesGetIdsCountingUpAndCanBeRemoved) {
    unsigned int first = scheduler->scheduleScriptFunc(7, 0, false);
    unsigned int second = scheduler->scheduleScriptFunc(8, 0.5f, true);
    EXPECT_EQ(second, first + 1);
    scheduler->unscheduleScriptEntry(first);
    scheduler->unscheduleScriptEntry(second);
    // Both earlier entries are gone, yet their ids are not handed out again, so a stale id cannot
    // hit a newer timer.
    unsigned int third = scheduler->scheduleScriptFunc(9, 0, false);
    EXPECT_EQ(third, second + 1);
}

// The scheduler knows script handlers only as numbers: it calls them through the
// installed hook, and without one a script timer keeps running and calls nothing.
TEST_F(SchedulerTest, ScriptTimersCallTheInstalledHookWithTheirHandlerAndElapsedTime) {
    handlerCalls.clear();
    Scheduler::setScriptHandlerCall(&recordHandlerCall);
    scheduler->scheduleScriptFunc(7, 0.5f, false);
    // Created paused, so handler 8 is never called. Handler 7 reaches its interval on the second
    // tick and gets the full 0.5 s.
    scheduler->scheduleScriptFunc(8, 0, true);
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    // The hook is shared by all schedulers, so it must not stay installed after the test. The next
    // tick is long enough for handler 7 to fire, but no call is recorded and both timers remain.
    Scheduler::setScriptHandlerCall(nullptr);
    scheduler->update(0.5f);
    EXPECT_EQ(handlerCalls, (Calls{"7:0.500000"}));
    EXPECT_EQ(scheduler->scriptTimerCount(), 2u);
}

}  // namespace
