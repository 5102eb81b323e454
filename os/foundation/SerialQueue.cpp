#include "os/foundation/SerialQueue.h"

#include "os/foundation/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace foundation {

SerialQueue::SerialQueue(std::string label)
    : m_label(std::move(label))
    , m_worker(std::make_unique<WorkerPool>(m_label, 1))
{
}

SerialQueue::~SerialQueue() = default;

void SerialQueue::async(Block block)
{
    m_worker->post(std::move(block));
}

void SerialQueue::sync(Block block)
{
    if (m_worker->isWorkerThread()) {
        block();
        return;
    }
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    m_worker->post([&] {
        block();
        // Notifying under the lock keeps the waiter, and with it these locals,
        // alive until the worker no longer touches them.
        std::lock_guard lock(mutex);
        done = true;
        doneChanged.notify_one();
    });
    std::unique_lock lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
}

GlobalQueue& GlobalQueue::shared()
{
    // Leaked on purpose: joining at exit would wait for blocks that may use
    // objects already destroyed.
    static GlobalQueue* queue = new GlobalQueue(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
    return *queue;
}

GlobalQueue::GlobalQueue(size_t threadCount)
    : m_workers(std::make_unique<WorkerPool>("global-queue", std::max<size_t>(threadCount, 1)))
{
}

GlobalQueue::~GlobalQueue() = default;

void GlobalQueue::async(std::function<void()> block)
{
    m_workers->post(std::move(block));
}

} // namespace foundation
