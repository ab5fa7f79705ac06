/*
 * Runs posted tasks one at a time, in posting order, on the thread that calls Run. Post and Quit
 * change the shared state under one mutex and then wake Run, which returns the first exit code it
 * was given.
 */
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "framework/main_loop.h"

namespace pinnacove::framework {
namespace {

class PortableMainLoop final : public MainLoop {
public:
    void Post(Task task) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_finished) return;
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

    bool IsMainThread() const noexcept override { return std::this_thread::get_id() == m_mainThread; }

    int Run() override {
        m_mainThread = std::this_thread::get_id();
        std::unique_lock lock(m_mutex);
        while (!m_exitCode) {
            m_wake.wait(lock, [&] { return m_exitCode || !m_tasks.empty(); });
            // The exit code is tested again before each task: if the first of three queued tasks
            // calls Quit(2), the other two are dropped and Run returns 2.
            while (!m_tasks.empty() && !m_exitCode) {
                Task task = std::move(m_tasks.front());
                m_tasks.pop_front();
                // Unlocked while the task runs, since a task that calls Post or Quit would
                // otherwise deadlock on the mutex.
                lock.unlock();
                task();
                lock.lock();
            }
        }
        m_finished = true;
        m_tasks.clear();
        return *m_exitCode;
    }

    void Quit(int exitCode) override {
        {
            std::lock_guard lock(m_mutex);
            if (!m_exitCode) m_exitCode = exitCode;
        }
        m_wake.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::optional<int> m_exitCode;
    bool m_finished = false;
    std::thread::id m_mainThread;
};

}  // namespace

std::unique_ptr<MainLoop> CreatePortableMainLoop() {
    return std::make_unique<PortableMainLoop>();
}

}  // namespace pinnacove::framework
