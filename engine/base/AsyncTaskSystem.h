#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace ostrel {

// Runs on a worker thread; must not touch scripts, reference counts or GL.
using TaskWork = std::function<void()>;
// Runs on the main thread with the data pointer the poster supplied; may touch
// scripts and GL. What the pointer points to is the poster's and the
// completion's business.
using TaskCompletion = std::function<void(void* data)>;

// The runtime's blocking work (files, storage, image decoding) runs on a
// process-wide pool of 4 "OstrelAsyncTask" workers; each result comes back to
// the main thread as a completion, which the runtime drains once per frame
// within a time budget, and between frames when the main thread is idle (see
// setIdleDrain). Other threads may queue bare completions as well.
//
// There is one pool per process. The runtime owns one AsyncTaskSystem object:
// start() makes the pool, runCompletions() drains it each frame, and the
// destructor shuts it down.
class AsyncTaskSystem {
public:
    static constexpr std::size_t kWorkerCount = 4;
    static constexpr std::chrono::microseconds kCompletionBudget { 16000 };

    AsyncTaskSystem() = default;
    AsyncTaskSystem(const AsyncTaskSystem&) = delete;
    AsyncTaskSystem& operator=(const AsyncTaskSystem&) = delete;

    // Shuts the pool down. Main thread.
    virtual ~AsyncTaskSystem();

    // Makes the pool (shutting an existing one down first) with 4 idle
    // workers. Returns true. A worker thread that cannot be created is fatal.
    // Main thread.
    virtual bool start();

    // Runs queued completions in the order they were queued: takes the whole
    // list, runs it, and takes the next list while no more than the budget
    // (16 ms of real time) has passed since the call began. A taken list is
    // always run to its end; later arrivals wait for the next call. A
    // completion that throws is logged at ERROR and the rest still run. A
    // call made from inside a completion returns at once: the outer call runs
    // what is queued, in order. Main thread.
    virtual void runCompletions();

    // Queues `work` on the worker with the fewest queued tasks (the first one
    // wins ties); each worker runs its tasks in posting order. Once the work
    // has returned, `completion(data)` is queued for the main thread; an empty
    // completion queues nothing. A work function that throws is logged at
    // ERROR and its completion skipped. Does nothing when there is no pool or
    // the pool is stopping. Main thread.
    static void post(TaskCompletion completion, void* data, TaskWork work);

    // Whether a pool exists (between start() and shutdown()), so that post()
    // runs work. Any thread.
    [[nodiscard]] static bool isRunning();

    // Queues a completion for the main thread. Any thread. An empty
    // completion is ignored; with no pool the completion is dropped unrun.
    // With an idle drain set, a completion queued while no call of the drain
    // is on its way also posts one to the main run loop.
    static void postCompletion(std::function<void()> completion);

    // Lets completions run between frames, as soon as the main thread is
    // idle, rather than only in the frame's own call of runCompletions: the
    // main run loop calls `drain` on a turn after a completion was queued.
    // `drain` runs on the main thread, decides whether completions may run now
    // (and if so calls runCompletions, whose budget bounds the pass); what it
    // leaves queued waits for the frame. An empty function turns it off.
    // Main thread.
    static void setIdleDrain(std::function<void()> drain);

    // Stops every worker (a running work function finishes first; its
    // completion is not queued), discards queued work and queued completions
    // without running them, and frees the pool. Main thread.
    static void shutdown();

    // Test hook: the number of tasks queued on each worker, in worker order
    // (a running task no longer counts). Empty with no pool. Main thread.
    static std::vector<std::size_t> pendingCountsForTesting();

    // Test hook: replaces the completion budget of runCompletions (restore it
    // with kCompletionBudget). Main thread.
    static void setCompletionBudgetForTesting(std::chrono::microseconds budget);
};

} // namespace ostrel
