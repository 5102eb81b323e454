#pragma once

#include <functional>
#include <memory>
#include <string>

namespace foundation {

class WorkerPool;

// A serial dispatch queue: blocks run one at a time, in the order posted, on
// the queue's own thread (named after the label). Blocks must not throw.
class SerialQueue {
public:
    using Block = std::function<void()>;

    explicit SerialQueue(std::string label);
    // Runs the blocks still queued, then joins the thread. Must not be called
    // from a block of this queue.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues the block and returns. Any thread.
    void async(Block block);
    // Runs the block on the queue after those queued before it and returns
    // when it has run. Called from a block of this queue, it runs the block at
    // once instead of waiting for itself.
    void sync(Block block);
    const std::string& label() const { return m_label; }

private:
    std::string m_label;
    std::unique_ptr<WorkerPool> m_worker;
};

// The global concurrent queue: a small fixed set of threads that run blocks
// in the order posted, several at a time. Blocks must not throw.
class GlobalQueue {
public:
    // The process's queue, sized to the machine (2 to 4 threads). It lives as
    // long as the process; blocks still queued at exit do not run.
    static GlobalQueue& shared();

    explicit GlobalQueue(size_t threadCount);
    // Runs the blocks still queued, then joins the threads.
    ~GlobalQueue();
    GlobalQueue(const GlobalQueue&) = delete;
    GlobalQueue& operator=(const GlobalQueue&) = delete;

    // Queues the block and returns. Any thread.
    void async(std::function<void()> block);

private:
    std::unique_ptr<WorkerPool> m_workers;
};

} // namespace foundation
