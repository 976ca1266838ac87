/*
 * Moves store results onto the main thread, where the scripts' handlers are called. There deliver
 * runs work at once, elsewhere it queues it; drain, scheduled for each frame by attachToMainLoop,
 * empties the queue. g_mutex guards the queue and the thread id, and no work runs while it is
 * held, so a result may itself deliver another.
 */
#include "stores/StoreResults.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "util/CZScriptEngineManager.h"

namespace {

std::mutex g_mutex;
std::deque<std::function<void()>> g_queue;
std::thread::id g_mainThread;
std::atomic<bool> g_attached{false};
// The scheduler's key for the drain.
int g_drainTarget;

}  // namespace

void StoreResults::attachToMainLoop() {
    if (g_attached.load()) return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_mainThread = std::this_thread::get_id();
    }
    // Stored after the thread id, so whoever sees true also finds the id set.
    g_attached.store(true);
    // System priority: the drain survives unscheduleAll, as the results it carries must.
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(
        &g_drainTarget, engine::Scheduler::kPrioritySystem, false, [](float) { drain(); });
}

// Before attachToMainLoop has run, work is queued whatever the thread, and the first drain runs
// it.
void StoreResults::deliver(std::function<void()> deliver) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_attached.load() || std::this_thread::get_id() != g_mainThread) {
            g_queue.push_back(std::move(deliver));
            return;
        }
    }
    deliver();
}

void StoreResults::deliverTo(std::function<int()> handlerOf,
                             std::function<void(CZScriptEngineProtocol*, int)> call) {
    // Every slot is still empty: a handler can only be set on the main thread,
    // which marks it.
    if (!g_attached.load()) return;
    deliver([handlerOf = std::move(handlerOf), call = std::move(call)] {
        int handler = handlerOf();
        if (handler == 0) return;
        if (CZScriptEngineProtocol* scripts =
                CZScriptEngineManager::sharedManager()->getScriptEngine()) {
            call(scripts, handler);
        }
    });
}

size_t StoreResults::pendingCount() {
    // Work already swapped out by a running drain is not counted.
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_queue.size();
}

void StoreResults::drain() {
    std::deque<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Only what is waiting at this moment runs now; a result queued by another thread
        // meanwhile waits for the next drain.
        due.swap(g_queue);
    }
    for (auto& deliver : due) deliver();
}

void StoreResults::runDelayed(void (*function)()) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) {
        function();
        return;
    }
    // The scene's action carries the wait, so this call returns before the function has run.
    scene->runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(0.05f), engine::CallFunc::create([function] { function(); })));
}
