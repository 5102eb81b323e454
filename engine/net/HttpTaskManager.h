#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace foundation {
class SerialQueue;
}

namespace ostrel {

class HttpRequestImpl;
class HttpTask;

// Keeps the network manager's tasks and their transfers: every task from its
// creation to its deletion, the set of running ones, and the transfers that a
// pause stopped. Transfers report on the manager's own serial queue, created
// when it starts.
//
// Script thread only (the queue's blocks never call it).
class HttpTaskManager {
public:
    HttpTaskManager();
    // Detaches and cancels the transfers still running, then deletes every
    // task, so no transfer thread can reach a deleted task.
    ~HttpTaskManager();
    HttpTaskManager(const HttpTaskManager&) = delete;
    HttpTaskManager& operator=(const HttpTaskManager&) = delete;

    // Running from now on, with a new delegate queue.
    void start();
    // Not running any more: cancels and deletes every task without a call to
    // any callback.
    void stop();
    [[nodiscard]] bool isRunning() const { return m_running; }

    // Takes ownership of a new task. Returns it.
    HttpTask& addTask(std::unique_ptr<HttpTask> task);
    // The live task with that id, or null once it has been deleted.
    [[nodiscard]] HttpTask* findTask(uint64_t id) const;

    // Starts (or, after a redirect, restarts) the task's transfer. False, and
    // nothing started, while the manager is not running.
    [[nodiscard]] bool startTask(HttpTask& task);
    // Detaches the task's transfer and deletes the task.
    void removeTask(HttpTask& task);

    // Pauses every running transfer; requests made meanwhile start normally.
    void pause();
    // Resumes the transfers the pause stopped.
    void resume();

    [[nodiscard]] size_t runningCount() const { return m_runningTasks.size(); }
    [[nodiscard]] size_t taskCount() const { return m_tasks.size(); }

private:
    void dropAllTasks();

    bool m_running = false;
    std::map<uint64_t, std::unique_ptr<HttpTask>> m_tasks;
    std::set<HttpTask*> m_runningTasks;
    std::set<std::shared_ptr<HttpRequestImpl>> m_pausedTransfers;
    std::shared_ptr<foundation::SerialQueue> m_queue;
};

} // namespace ostrel
