#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace foundation {

// Threads that take blocks from one shared queue in order: with one thread the
// blocks run one after another in the order posted. The engine of SerialQueue
// and GlobalQueue; blocks must not throw.
class WorkerPool {
public:
    using Block = std::function<void()>;

    // Starts threadCount threads named threadName.
    WorkerPool(std::string threadName, size_t threadCount);
    // Runs every block still queued (and those they post), then joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Any thread, until the destructor starts (blocks of the pool may post
    // while it drains).
    void post(Block block);
    // True on one of this pool's threads.
    bool isWorkerThread() const;

private:
    void work();

    const std::string m_threadName;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Block> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace foundation
