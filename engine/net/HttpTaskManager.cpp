/*
 * Keeps HTTP tasks by id and runs their transfers on a serial queue. A task goes in through
 * addTask(), gets a new HttpRequestImpl from each successful startTask(), and is dropped by
 * removeTask() or stop(). start() has to come first, since it creates the queue and lets
 * startTask() accept work.
 */
#include "engine/net/HttpTaskManager.h"

#include "engine/net/HttpRequestImpl.h"
#include "engine/net/HttpTask.h"

#include "os/foundation/SerialQueue.h"

namespace ostrel {

HttpTaskManager::HttpTaskManager() = default;

HttpTaskManager::~HttpTaskManager()
{
    dropAllTasks();
}

void HttpTaskManager::start()
{
    m_running = true;
    m_queue = std::make_shared<foundation::SerialQueue>("OstrelHttp");
}

void HttpTaskManager::stop()
{
    m_running = false;
    dropAllTasks();
}

void HttpTaskManager::dropAllTasks()
{
    // Transfers are detached before m_tasks is cleared, because their delegate calls write to the
    // tasks it holds.
    for (HttpTask* task : m_runningTasks) {
        if (const auto& transfer = task->transfer()) {
            transfer->cancel();
            transfer->clean();
        }
    }
    m_runningTasks.clear();
    m_pausedTransfers.clear();
    m_tasks.clear();
}

HttpTask& HttpTaskManager::addTask(std::unique_ptr<HttpTask> task)
{
    HttpTask& added = *task;
    m_tasks[task->id()] = std::move(task);
    return added;
}

HttpTask* HttpTaskManager::findTask(uint64_t id) const
{
    auto it = m_tasks.find(id);
    return it == m_tasks.end() ? nullptr : it->second.get();
}

bool HttpTaskManager::startTask(HttpTask& task)
{
    if (!m_running)
        return false;
    if (const auto& previous = task.transfer()) {
        // A redirect: the finished transfer of the first URL is done with.
        m_pausedTransfers.erase(previous);
        // Must precede prepare(), which replaces the task's pointer to this transfer.
        previous->clean();
    }
    auto transfer = std::make_shared<HttpRequestImpl>();
    // Comes before download() so that the counters and the temporary file are ready when the first
    // delegate call arrives.
    task.prepare(transfer);
    m_runningTasks.insert(&task);
    transfer->download(&task, m_queue);
    return true;
}

void HttpTaskManager::removeTask(HttpTask& task)
{
    m_runningTasks.erase(&task);
    if (const auto& transfer = task.transfer()) {
        // Otherwise a later resume() would still call this detached transfer.
        m_pausedTransfers.erase(transfer);
        transfer->clean();
    }
    // Comes last, as the task may not be used once its entry is gone.
    m_tasks.erase(task.id());
}

void HttpTaskManager::pause()
{
    for (HttpTask* task : m_runningTasks) {
        if (const auto& transfer = task->transfer()) {
            transfer->pause();
            m_pausedTransfers.insert(transfer);
        }
    }
}

void HttpTaskManager::resume()
{
    for (const auto& transfer : m_pausedTransfers)
        transfer->resume();
    m_pausedTransfers.clear();
}

} // namespace ostrel
