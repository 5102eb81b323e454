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
// within a time budget. Other threads may queue bare completions as well.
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
    // completion that throws is logged at ERROR and the rest still run.
    // Main thread.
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
    static void postCompletion(std::function<void()> completion);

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
