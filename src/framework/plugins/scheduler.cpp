#include "framework/plugins/scheduler.h"

#include <exception>

#include "framework/warning.h"

namespace pinnacove::framework {

TimerThread::TimerThread() : m_thread([this] { Run(); }) {}

TimerThread::~TimerThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_tasks.clear();
        m_deadlines.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

Scheduler::TaskId TimerThread::After(std::chrono::milliseconds delay, std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    const TaskId id = m_nextId++;
    if (m_stopping) return id;
    const Deadline deadline = std::chrono::steady_clock::now() + delay;
    m_tasks.emplace(std::make_pair(deadline, id), std::move(task));
    m_deadlines.emplace(id, deadline);
    m_wake.notify_all();
    return id;
}

void TimerThread::Cancel(TaskId id) {
    std::lock_guard lock(m_mutex);
    const auto it = m_deadlines.find(id);
    if (it == m_deadlines.end()) return;
    m_tasks.erase(std::make_pair(it->second, id));
    m_deadlines.erase(it);
}

void TimerThread::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_tasks.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto first = m_tasks.begin();
        // A copy: the task may be cancelled, and its entry freed, while this thread waits.
        const Deadline deadline = first->first.first;
        if (std::chrono::steady_clock::now() < deadline) {
            m_wake.wait_until(lock, deadline);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        m_deadlines.erase(first->first.second);
        m_tasks.erase(first);
        lock.unlock();
        // A task that throws must not take the timer thread (and the process) down.
        try {
            task();
        } catch (const std::exception& e) {
            Warn("run a delayed task", e.what());
        } catch (...) {
            Warn("run a delayed task", "unknown exception");
        }
        lock.lock();
    }
}

}  // namespace pinnacove::framework
