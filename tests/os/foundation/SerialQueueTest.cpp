/*
 * Checks the ordering, threading and shutdown of the serial queue, and that the global queue runs
 * blocks in parallel. The tests use sync() or the end of a queue's scope as the point after which
 * the results of earlier blocks may be read. Where a test depends on two threads meeting, a
 * condition variable with a long limit turns a missing wake-up into a failure instead of a hang.
 */
#include "os/foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace foundation {
namespace {

std::string callingThreadName()
{
    // Linux thread names hold at most 15 characters plus the terminating zero. The 13-character
    // label used below fits, so it can be compared whole.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(SerialQueueTest, BlocksRunInOrderOnTheQueuesNamedThread)
{
    SerialQueue queue("com.example.q");
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    std::string threadName;
    // Doubles as a barrier: once it returns, the hundred earlier blocks are finished, and the two
    // vectors can be read here without a lock.
    queue.sync([&] { threadName = callingThreadName(); });

    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    // All hundred entries equal the first, so one single thread ran the blocks.
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 100);
    EXPECT_EQ(threadName, "com.example.q");
    EXPECT_EQ(queue.label(), "com.example.q");
}

TEST(SerialQueueTest, SyncWaitsForEarlierBlocksAndForItsOwn)
{
    SerialQueue queue("sync-test");
    std::atomic<bool> earlierDone = false;
    queue.async([&] {
        // Keeps the first block busy long enough that a sync() which did not wait would most
        // likely read the flag while it is still false.
        std::this_thread::sleep_for(20ms);
        earlierDone = true;
    });
    bool sawEarlier = false;
    queue.sync([&] { sawEarlier = earlierDone; });
    EXPECT_TRUE(sawEarlier);
}

TEST(SerialQueueTest, SyncFromTheQueuesOwnThreadRunsInline)
{
    SerialQueue queue("reentrant");
    std::vector<std::string> order;
    queue.sync([&] {
        order.push_back("outer");
        // Called on the queue's own thread. Queuing this block and waiting for it would deadlock,
        // as the outer block would have to end first; "inner" must therefore land between the two
        // outer entries.
        queue.sync([&] { order.push_back("inner"); });
        order.push_back("outer end");
    });
    EXPECT_EQ(order, (std::vector<std::string> { "outer", "inner", "outer end" }));
}

TEST(SerialQueueTest, DestructionRunsEveryQueuedBlockFirst)
{
    // Lives outside the queue's scope, because blocks still write to it while the queue is being
    // destroyed.
    std::atomic<int> ran = 0;
    {
        SerialQueue queue("drain");
        queue.async([] { std::this_thread::sleep_for(20ms); });
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++ran; });
        // The inner block is queued only when the outer one runs, by which time the destructor has
        // probably begun. It adds one to the fifty above, hence 51.
        queue.async([&] { queue.async([&] { ++ran; }); }); // posted while draining
    }
    EXPECT_EQ(ran, 51);
}

TEST(GlobalQueueTest, RunsBlocksOnSeveralThreadsAtOnce)
{
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    std::atomic<int> metTheOther = 0;
    {
        GlobalQueue queue(2);
        // Each block waits for the other: both can only see the other arrive
        // when two threads run them at the same time.
        for (int i = 0; i < 2; ++i) {
            queue.async([&] {
                std::unique_lock lock(mutex);
                ++arrived;
                changed.notify_all();
                // Waiting releases the mutex, which lets the second block in. That one finds the
                // count at 2 and goes on at once, and its notification frees the first. With one
                // thread, the first block would give up after 30 s.
                if (changed.wait_for(lock, 30s, [&] { return arrived == 2; }))
                    ++metTheOther;
            });
        }
    } // joins
    EXPECT_EQ(metTheOther, 2);
}

TEST(GlobalQueueTest, SharedQueueRunsBlocks)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool ran = false;
    GlobalQueue::shared().async([&] {
        std::lock_guard lock(mutex);
        ran = true;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    // The predicate is checked before waiting, so it does not matter if the block ran before this
    // thread took the lock.
    EXPECT_TRUE(changed.wait_for(lock, 30s, [&] { return ran; }));
}

} // namespace
} // namespace foundation
