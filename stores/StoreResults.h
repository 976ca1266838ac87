// How store results reach the scripts.
//
// The Java side is meant to call the store exports on the engine's main thread;
// a result that arrives on any other thread is queued and delivered on the main
// thread's next frame, in arrival order, because the script engine and the
// scene take no lock. The main thread is the one that first gave a store a
// handler (scripts run there). Until it is known, results for handlers are
// dropped, as every slot is still empty, and other work waits for it.
#pragma once

#include <cstddef>
#include <functional>

class CZScriptEngineProtocol;

class StoreResults {
public:
    // Marks the calling thread as the main thread and drains the queue there
    // once a frame. Main thread; later calls do nothing.
    static void attachToMainLoop();
    // Runs deliver now on the main thread, else queues it (also while the main
    // thread is not known). Any thread.
    static void deliver(std::function<void()> deliver);
    // Delivers to the handler that handlerOf answers at delivery time; nothing
    // when it is 0 or no script engine is registered. Any thread.
    static void deliverTo(std::function<int()> handlerOf,
                          std::function<void(CZScriptEngineProtocol*, int)> call);
    // Results still queued. Any thread.
    static size_t pendingCount();
    // Runs what is queued; the frame does this on the main thread.
    static void drain();

    // Runs function 0.05 s later on the running scene, at once when no scene
    // runs. Main thread.
    static void runDelayed(void (*function)());
};
