#include "engine/base/AsyncTaskSystem.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using Counts = std::vector<std::size_t>;

// Only reached when something is broken; then the test fails instead of hanging.
constexpr auto kDeadline = 30s;

// Work functions wait on the gate until the test opens it.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Counts events from any thread; the test waits for a number of them.
class Counter {
public:
    void add()
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, [&] { return m_count >= count; });
    }
    int count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Tells a counter when the last copy of a task's captures is destroyed.
struct DestroyedSignal {
    explicit DestroyedSignal(Counter& counter) : counter(counter) {}
    ~DestroyedSignal() { counter.add(); }
    Counter& counter;
};

bool waitUntil(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class AsyncTaskSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_system.start()); }
    void TearDown() override
    {
        m_gate.open();
        AsyncTaskSystem::shutdown();
        AsyncTaskSystem::setCompletionBudgetForTesting(AsyncTaskSystem::kCompletionBudget);
        AsyncTaskSystem::setIdleDrain({});
        runMainLoopTurns();
    }

    // Runs the main run loop's turns until one finds nothing to do; returns
    // how many turns ran something.
    static int runMainLoopTurns()
    {
        int turns = 0;
        while (foundation::RunLoop::main().runOnce(0ms))
            ++turns;
        return turns;
    }

    // Runs completions on this (the main) thread until `done` holds.
    bool drainUntil(const std::function<bool()>& done)
    {
        return waitUntil([&] {
            m_system.runCompletions();
            return done();
        });
    }

    // Leaves every worker running a gated task with one more gated task queued
    // behind it. A running task no longer counts as pending, so each worker is
    // made busy before the next one is chosen.
    void occupyAllWorkers()
    {
        auto gated = [this] { m_gate.wait(); };
        auto completion = [this](void*) { ++m_gatedCompletions; };
        Counts expected(AsyncTaskSystem::kWorkerCount, 0);
        for (std::size_t worker = 0; worker < expected.size(); ++worker) {
            AsyncTaskSystem::post(completion, nullptr, [this, gated] {
                m_started.add();
                gated();
            });
            ASSERT_TRUE(m_started.waitFor(static_cast<int>(worker) + 1));
            EXPECT_EQ(AsyncTaskSystem::pendingCountsForTesting(), expected);
            AsyncTaskSystem::post(completion, nullptr, gated);
            expected[worker] = 1;
            ASSERT_EQ(AsyncTaskSystem::pendingCountsForTesting(), expected);
        }
    }

    Gate m_gate;
    Counter m_started;
    std::atomic<int> m_gatedCompletions { 0 };
    AsyncTaskSystem m_system;
};

TEST_F(AsyncTaskSystemTest, PostsToTheLeastLoadedWorkerFirstWinningTies)
{
    ASSERT_NO_FATAL_FAILURE(occupyAllWorkers());
    const Counts after[] = { { 2, 1, 1, 1 }, { 2, 2, 1, 1 }, { 2, 2, 2, 1 }, { 2, 2, 2, 2 }, { 3, 2, 2, 2 } };
    for (const Counts& expected : after) {
        AsyncTaskSystem::post(nullptr, nullptr, [] {});
        EXPECT_EQ(AsyncTaskSystem::pendingCountsForTesting(), expected);
    }
}

TEST_F(AsyncTaskSystemTest, EachWorkerRunsItsTasksInPostingOrder)
{
    ASSERT_NO_FATAL_FAILURE(occupyAllWorkers());
    constexpr int kTasks = 12;
    std::mutex mutex;
    std::map<std::thread::id, std::vector<int>> ranOn;
    int completions = 0;
    for (int task = 0; task < kTasks; ++task) {
        AsyncTaskSystem::post([&](void*) { ++completions; }, nullptr, [&, task] {
            std::lock_guard lock(mutex);
            ranOn[std::this_thread::get_id()].push_back(task);
        });
    }
    m_gate.open();
    ASSERT_TRUE(drainUntil([&] { return completions == kTasks; }));

    // Tasks went round the 4 equally loaded workers: 0, 4, 8 on the first ...
    std::lock_guard lock(mutex);
    ASSERT_EQ(ranOn.size(), AsyncTaskSystem::kWorkerCount);
    for (const auto& [thread, tasks] : ranOn) {
        ASSERT_EQ(tasks.size(), 3u);
        EXPECT_EQ(tasks[1], tasks[0] + 4);
        EXPECT_EQ(tasks[2], tasks[0] + 8);
    }
    EXPECT_EQ(m_gatedCompletions, 8);
}

TEST_F(AsyncTaskSystemTest, CompletionsRunOnTheMainThreadOnlyInRunCompletions)
{
    const auto mainThread = std::this_thread::get_id();
    std::atomic<std::thread::id> workThread;
    std::thread::id completionThread;
    void* received = nullptr;
    int payload = 0;
    Counter workDone;
    AsyncTaskSystem::post(
        [&](void* data) {
            completionThread = std::this_thread::get_id();
            received = data;
        },
        &payload,
        [&] {
            workThread = std::this_thread::get_id();
            workDone.add();
        });
    ASSERT_TRUE(workDone.waitFor(1));
    EXPECT_EQ(received, nullptr) << "a completion ran outside runCompletions";
    ASSERT_TRUE(drainUntil([&] { return received != nullptr; }));
    EXPECT_EQ(received, &payload);
    EXPECT_EQ(completionThread, mainThread);
    EXPECT_NE(workThread.load(), mainThread);

    // A bare completion from another thread also runs on the main thread.
    std::thread::id bareThread;
    std::thread poster([&] { AsyncTaskSystem::postCompletion([&] { bareThread = std::this_thread::get_id(); }); });
    poster.join();
    EXPECT_EQ(bareThread, std::thread::id());
    m_system.runCompletions();
    EXPECT_EQ(bareThread, mainThread);
}

TEST_F(AsyncTaskSystemTest, CompletionsQueuedWhileRunningRunInTheSameCallUnderBudget)
{
    AsyncTaskSystem::setCompletionBudgetForTesting(std::chrono::hours(1));
    std::vector<int> order;
    AsyncTaskSystem::postCompletion([&] {
        order.push_back(1);
        AsyncTaskSystem::postCompletion([&] {
            order.push_back(3);
            AsyncTaskSystem::postCompletion([&] { order.push_back(4); });
        });
    });
    AsyncTaskSystem::postCompletion([&] { order.push_back(2); });
    m_system.runCompletions();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4 }));
}

TEST_F(AsyncTaskSystemTest, OverBudgetTheTakenBatchFinishesAndLaterOnesWait)
{
    AsyncTaskSystem::setCompletionBudgetForTesting(1ms);
    std::vector<int> order;
    AsyncTaskSystem::postCompletion([&] {
        order.push_back(1);
        AsyncTaskSystem::postCompletion([&] { order.push_back(3); });
        // Use up more than the budget; a wait for the clock, not a measurement.
        auto until = std::chrono::steady_clock::now() + 2ms;
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    AsyncTaskSystem::postCompletion([&] { order.push_back(2); });
    m_system.runCompletions();
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    m_system.runCompletions();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST_F(AsyncTaskSystemTest, ShutdownDiscardsQueuedWorkAndEveryCompletion)
{
    ASSERT_NO_FATAL_FAILURE(occupyAllWorkers());
    constexpr int kQueued = 6;
    std::atomic<int> workRan { 0 };
    std::atomic<int> completions { 0 };
    Counter discarded;
    for (int i = 0; i < kQueued; ++i) {
        auto signal = std::make_shared<DestroyedSignal>(discarded);
        AsyncTaskSystem::post([&](void*) { ++completions; }, nullptr, [&, signal] { ++workRan; });
    }
    AsyncTaskSystem::postCompletion([&] { ++completions; });

    // Shut down while every worker is inside a gated task: the queued tasks
    // are thrown away at once, then the running ones finish.
    std::thread stopper([] { AsyncTaskSystem::shutdown(); });
    bool allDiscarded = discarded.waitFor(kQueued);
    m_gate.open();
    stopper.join();
    ASSERT_TRUE(allDiscarded);

    m_system.runCompletions();
    EXPECT_EQ(workRan, 0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(m_gatedCompletions, 0);
    EXPECT_TRUE(AsyncTaskSystem::pendingCountsForTesting().empty());
}

TEST_F(AsyncTaskSystemTest, WithoutAPoolNothingIsQueued)
{
    AsyncTaskSystem::shutdown();
    bool ran = false;
    AsyncTaskSystem::postCompletion([&] { ran = true; });
    AsyncTaskSystem::post([&](void*) { ran = true; }, nullptr, [&] { ran = true; });
    m_system.runCompletions();
    ASSERT_TRUE(m_system.start());
    m_system.runCompletions();
    EXPECT_FALSE(ran);
}

TEST_F(AsyncTaskSystemTest, ThrowingWorkIsLoggedAndItsWorkerGoesOn)
{
    foundation::SystemLogCapture capture;
    std::atomic<std::thread::id> threwOn;
    bool skippedCompletionRan = false;
    AsyncTaskSystem::post([&](void*) { skippedCompletionRan = true; }, nullptr, [&] {
        threwOn = std::this_thread::get_id();
        throw std::runtime_error("disk on fire");
    });
    ASSERT_TRUE(waitUntil([&] { return capture.contains(":ERROR:AsyncTaskSystem: work function failed: disk on fire"); }));

    // Every queue is empty again, so the first worker, the one that threw,
    // takes the next task.
    std::atomic<std::thread::id> nextOn;
    bool nextCompleted = false;
    AsyncTaskSystem::post([&](void*) { nextCompleted = true; }, nullptr, [&] { nextOn = std::this_thread::get_id(); });
    ASSERT_TRUE(drainUntil([&] { return nextCompleted; }));
    EXPECT_EQ(nextOn.load(), threwOn.load());
    EXPECT_FALSE(skippedCompletionRan);
}

TEST_F(AsyncTaskSystemTest, ThrowingCompletionIsLoggedAndTheRestStillRun)
{
    foundation::SystemLogCapture capture;
    bool laterRan = false;
    AsyncTaskSystem::postCompletion([] { throw std::runtime_error("bad result"); });
    AsyncTaskSystem::postCompletion([&] { laterRan = true; });
    m_system.runCompletions();
    EXPECT_TRUE(laterRan);
    EXPECT_TRUE(capture.contains(":ERROR:AsyncTaskSystem: completion failed: bad result"));
}

// A nested call (a completion that runs the loop that drains) must not run
// later completions ahead of the rest of the outer batch.
TEST_F(AsyncTaskSystemTest, ANestedRunCompletionsLeavesTheOrderToTheOuterCall)
{
    AsyncTaskSystem::setCompletionBudgetForTesting(std::chrono::hours(1));
    std::vector<int> order;
    AsyncTaskSystem::postCompletion([&] {
        order.push_back(1);
        AsyncTaskSystem::postCompletion([&] { order.push_back(3); });
        m_system.runCompletions();
    });
    AsyncTaskSystem::postCompletion([&] { order.push_back(2); });
    m_system.runCompletions();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

// Completions queued from other threads reach the main thread through its run
// loop, in posting order, with one call of the drain for those queued while
// one is on its way; a drain that leaves them queued is asked again for the
// next one, and the frame's own drain still takes whatever is queued.
TEST_F(AsyncTaskSystemTest, AnIdleDrainRunsCompletionsOnTheMainLoopInPostingOrder)
{
    runMainLoopTurns();
    const auto mainThread = std::this_thread::get_id();
    bool refuse = false;
    int drains = 0;
    AsyncTaskSystem::setIdleDrain([&] {
        ++drains;
        if (!refuse)
            m_system.runCompletions();
    });
    std::vector<std::string> order;
    bool offMainThread = false;
    auto postFromAnotherThread = [&](std::vector<std::string> names) {
        std::thread poster([&] {
            for (const std::string& name : names) {
                AsyncTaskSystem::postCompletion([&, name] {
                    offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
                    order.push_back(name);
                });
            }
        });
        poster.join();
    };

    postFromAnotherThread({ "a", "b", "c" });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(runMainLoopTurns(), 1);
    EXPECT_EQ(drains, 1);
    EXPECT_EQ(order, (std::vector<std::string> { "a", "b", "c" }));

    refuse = true;
    postFromAnotherThread({ "d" });
    EXPECT_EQ(runMainLoopTurns(), 1);
    EXPECT_EQ(drains, 2);
    postFromAnotherThread({ "e" });
    EXPECT_EQ(runMainLoopTurns(), 1);
    EXPECT_EQ(drains, 3);
    EXPECT_EQ(order.size(), 3u) << "a refusing drain runs nothing";

    // The frame's drain runs what the idle one left, in order; a drain call
    // still on its way then finds nothing.
    postFromAnotherThread({ "f" });
    m_system.runCompletions();
    EXPECT_EQ(order, (std::vector<std::string> { "a", "b", "c", "d", "e", "f" }));
    refuse = false;
    runMainLoopTurns();
    EXPECT_EQ(order.size(), 6u);

    // Turned off, the drain is neither posted nor called.
    const int drainsBefore = drains;
    AsyncTaskSystem::setIdleDrain({});
    postFromAnotherThread({ "g" });
    EXPECT_EQ(runMainLoopTurns(), 0);
    EXPECT_EQ(drains, drainsBefore);
    m_system.runCompletions();
    EXPECT_EQ(order.back(), "g");
    EXPECT_FALSE(offMainThread);
}

} // namespace
} // namespace ostrel
