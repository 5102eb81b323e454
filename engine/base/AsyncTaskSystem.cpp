#include "engine/base/AsyncTaskSystem.h"

#include "engine/base/Log.h"
#include "engine/base/LogLine.h"
#include "os/foundation/RunLoop.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace ostrel {
namespace {

// One worker thread with its own queue of tasks. The work queue and the
// completion queue move in step: one entry each per task.
class AsyncTaskWorker {
public:
    // Starts the thread; throws std::system_error when it cannot be created.
    AsyncTaskWorker() { m_thread = std::thread([this] { run(); }); }
    ~AsyncTaskWorker()
    {
        requestStop();
        join();
    }
    AsyncTaskWorker(const AsyncTaskWorker&) = delete;
    AsyncTaskWorker& operator=(const AsyncTaskWorker&) = delete;

    // Queues a task; drops it when the worker is stopping.
    void enqueue(TaskCompletion completion, void* data, TaskWork work);
    std::size_t pendingCount() const;

    // Sets the stop flag, discards queued tasks unrun and wakes the thread.
    void requestStop();
    // Waits for the thread to end; the task it is running finishes first.
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct PendingCompletion {
        TaskCompletion completion;
        void* data = nullptr;
    };

    void run();
    bool takeNext(TaskWork& work, PendingCompletion& done);
    static bool runWork(const TaskWork& work);

    std::thread m_thread;
    std::deque<TaskWork> m_work;
    std::deque<PendingCompletion> m_completions;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop { false };
};

// The process-wide pool. The mutex guards the completion list and whether a
// pool exists; it lives for the whole process so that any thread may post a
// completion at any time. The workers are touched by the main thread only.
struct TaskPool {
    std::mutex mutex;
    bool exists = false;
    std::vector<std::function<void()>> completions;
    // Under the mutex: whether an idle drain is set, and whether a call of it
    // is already on its way (posted, and neither run nor overtaken by a take
    // of the list since).
    bool idleDrainSet = false;
    bool drainPosted = false;
    // Main thread only.
    std::function<void()> idleDrain;
    bool runningCompletions = false;
    std::atomic<std::chrono::microseconds::rep> budget { AsyncTaskSystem::kCompletionBudget.count() };
    // Declared last so that, at process exit, the workers are joined before
    // the list and mutex they post to are destroyed.
    std::vector<std::unique_ptr<AsyncTaskWorker>> workers;
};

TaskPool& pool()
{
    static TaskPool instance;
    return instance;
}

void AsyncTaskWorker::enqueue(TaskCompletion completion, void* data, TaskWork work)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stop.load(std::memory_order_relaxed))
            return;
        m_work.push_back(std::move(work));
        m_completions.push_back({ std::move(completion), data });
    }
    m_wake.notify_one();
}

std::size_t AsyncTaskWorker::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_work.size();
}

void AsyncTaskWorker::requestStop()
{
    std::deque<TaskWork> discardedWork;
    std::deque<PendingCompletion> discardedCompletions;
    {
        std::lock_guard lock(m_mutex);
        m_stop.store(true, std::memory_order_relaxed);
        discardedWork.swap(m_work);
        discardedCompletions.swap(m_completions);
    }
    m_wake.notify_all();
    // The discarded tasks are destroyed here, outside the lock, in case what
    // they captured does work of its own when it goes away.
}

bool AsyncTaskWorker::takeNext(TaskWork& work, PendingCompletion& done)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stop.load(std::memory_order_relaxed) || !m_work.empty(); });
    if (m_stop.load(std::memory_order_relaxed))
        return false;
    work = std::move(m_work.front());
    m_work.pop_front();
    done = std::move(m_completions.front());
    m_completions.pop_front();
    return true;
}

bool AsyncTaskWorker::runWork(const TaskWork& work)
{
    // An exception must not end the thread (and with it the process).
    try {
        if (work)
            work();
        return true;
    } catch (const std::exception& error) {
        logMessage(kLogError, "AsyncTaskSystem: work function failed: %s", error.what());
    } catch (...) {
        logMessage(kLogError, "AsyncTaskSystem: work function failed");
    }
    return false;
}

void AsyncTaskWorker::run()
{
    setCurrentThreadName("OstrelAsyncTask");
    for (;;) {
        TaskWork work;
        PendingCompletion done;
        if (!takeNext(work, done))
            return;
        bool succeeded = runWork(work);
        work = nullptr;
        // The worker mutex is not held here: a worker never holds its own
        // mutex and the pool's at once.
        if (succeeded && done.completion && !m_stop.load(std::memory_order_relaxed)) {
            AsyncTaskSystem::postCompletion(
                [completion = std::move(done.completion), data = done.data] { completion(data); });
        }
    }
}

// The idle drain's turn on the main run loop. A drain that leaves the
// completions queued (the runtime is paused, say) is called again for the
// next one queued.
void runIdleDrain()
{
    TaskPool& taskPool = pool();
    {
        std::lock_guard lock(taskPool.mutex);
        taskPool.drainPosted = false;
    }
    // A copy: the drain may replace itself.
    const std::function<void()> drain = taskPool.idleDrain;
    if (drain)
        drain();
}

// Takes the queued completions; the next one queued asks for a drain again.
std::vector<std::function<void()>> takeCompletions(TaskPool& taskPool)
{
    std::vector<std::function<void()>> taken;
    std::lock_guard lock(taskPool.mutex);
    taken.swap(taskPool.completions);
    taskPool.drainPosted = false;
    return taken;
}

void runCompletion(const std::function<void()>& completion)
{
    try {
        completion();
    } catch (const std::exception& error) {
        logMessage(kLogError, "AsyncTaskSystem: completion failed: %s", error.what());
    } catch (...) {
        logMessage(kLogError, "AsyncTaskSystem: completion failed");
    }
}

} // namespace

AsyncTaskSystem::~AsyncTaskSystem()
{
    shutdown();
}

bool AsyncTaskSystem::isRunning()
{
    TaskPool& taskPool = pool();
    std::lock_guard lock(taskPool.mutex);
    return taskPool.exists;
}

bool AsyncTaskSystem::start()
{
    shutdown();
    TaskPool& taskPool = pool();
    {
        std::lock_guard lock(taskPool.mutex);
        taskPool.exists = true;
    }
    try {
        for (std::size_t i = 0; i < kWorkerCount; ++i)
            taskPool.workers.push_back(std::make_unique<AsyncTaskWorker>());
    } catch (const std::system_error&) {
        logMessage(kLogError, "thread constructor failed");
        std::abort();
    }
    return true;
}

void AsyncTaskSystem::runCompletions()
{
    TaskPool& taskPool = pool();
    // A nested call would run later completions before the rest of the
    // outer call's batch.
    if (taskPool.runningCompletions)
        return;
    taskPool.runningCompletions = true;
    auto started = std::chrono::steady_clock::now();
    for (;;) {
        std::vector<std::function<void()>> batch = takeCompletions(taskPool);
        if (batch.empty())
            break;
        for (const auto& completion : batch)
            runCompletion(completion);
        std::chrono::microseconds budget { taskPool.budget.load(std::memory_order_relaxed) };
        if (std::chrono::steady_clock::now() - started > budget)
            break;
    }
    taskPool.runningCompletions = false;
}

void AsyncTaskSystem::post(TaskCompletion completion, void* data, TaskWork work)
{
    AsyncTaskWorker* target = nullptr;
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (const auto& worker : pool().workers) {
        std::size_t pending = worker->pendingCount();
        if (pending < fewest) {
            fewest = pending;
            target = worker.get();
        }
    }
    if (target)
        target->enqueue(std::move(completion), data, std::move(work));
}

void AsyncTaskSystem::postCompletion(std::function<void()> completion)
{
    if (!completion)
        return;
    TaskPool& taskPool = pool();
    bool wake = false;
    {
        std::lock_guard lock(taskPool.mutex);
        // Without a pool nobody would ever run it, and running it here could
        // touch scripts from the wrong thread: drop it.
        if (!taskPool.exists)
            return;
        taskPool.completions.push_back(std::move(completion));
        wake = taskPool.idleDrainSet && !std::exchange(taskPool.drainPosted, true);
    }
    // OPTIMIZATION: a result that arrives between frames (a file read, an
    // HTTP header or body) would otherwise wait up to a whole frame for the
    // tick's drain, and a chain of requests, each sent when the last has
    // loaded, would take frames per request. One call of the drain on its
    // way at a time is enough: later completions join the list it will take.
    if (wake)
        foundation::RunLoop::main().post(runIdleDrain);
}

void AsyncTaskSystem::setIdleDrain(std::function<void()> drain)
{
    TaskPool& taskPool = pool();
    const bool set = static_cast<bool>(drain);
    taskPool.idleDrain = std::move(drain);
    bool wake = false;
    {
        std::lock_guard lock(taskPool.mutex);
        taskPool.idleDrainSet = set;
        // Completions already queued get their call too.
        wake = set && !taskPool.completions.empty() && !std::exchange(taskPool.drainPosted, true);
    }
    if (wake)
        foundation::RunLoop::main().post(runIdleDrain);
}

void AsyncTaskSystem::shutdown()
{
    TaskPool& taskPool = pool();
    {
        std::lock_guard lock(taskPool.mutex);
        taskPool.exists = false;
    }
    std::vector<std::unique_ptr<AsyncTaskWorker>> workers;
    workers.swap(taskPool.workers);
    // The stop flags are set and the threads joined without the pool mutex:
    // a worker that finishes its task meanwhile takes that mutex to post.
    for (const auto& worker : workers)
        worker->requestStop();
    for (const auto& worker : workers)
        worker->join();
    workers.clear();
    // Only now can no worker add to the list any more.
    std::vector<std::function<void()>> discarded = takeCompletions(taskPool);
}

std::vector<std::size_t> AsyncTaskSystem::pendingCountsForTesting()
{
    std::vector<std::size_t> counts;
    for (const auto& worker : pool().workers)
        counts.push_back(worker->pendingCount());
    return counts;
}

void AsyncTaskSystem::setCompletionBudgetForTesting(std::chrono::microseconds budget)
{
    pool().budget.store(budget.count(), std::memory_order_relaxed);
}

} // namespace ostrel
