/*
 * Runs posted blocks on a fixed set of threads sharing one mutex-guarded queue. Posting wakes one
 * sleeping thread, which takes the front block; destruction sets the stop flag, wakes them all and
 * joins.
 */
#include "os/foundation/WorkerPool.h"

#include "os/foundation/Thread.h"

namespace foundation {
namespace {

thread_local const WorkerPool* t_currentPool = nullptr;

} // namespace

WorkerPool::WorkerPool(std::string threadName, size_t threadCount)
    : m_threadName(std::move(threadName))
{
    m_threads.reserve(threadCount);
    for (size_t i = 0; i < threadCount; ++i)
        m_threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void WorkerPool::post(Block block)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(block));
    }
    m_wake.notify_one();
}

bool WorkerPool::isWorkerThread() const
{
    return t_currentPool == this;
}

void WorkerPool::work()
{
    t_currentPool = this;
    setCurrentThreadName(m_threadName);
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // The wait ends with an empty queue only when stopping, so blocks still queued at
            // shutdown run first.
            if (m_queue.empty())
                return;
            block = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The mutex is released by now, so the block may call post() without deadlocking.
        block();
    }
}

} // namespace foundation
