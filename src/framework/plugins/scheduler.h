#pragma once
// Delayed tasks for the store's automatic saves, behind an interface so that tests drive
// time by hand instead of waiting.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace pinnacove::framework {

// Runs tasks after a delay. Implementations own their pending tasks and choose the thread
// that runs them (the TimerThread's worker; the caller of Advance in tests); callers may
// schedule and cancel from any thread.
class Scheduler {
public:
    using TaskId = std::uint64_t;
    virtual ~Scheduler() = default;
    // Runs `task` once, `delay` from now, on the scheduler's own thread. Callable from any
    // thread, also from inside a task.
    virtual TaskId After(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Drops a task that has not started; a running or finished task is left alone.
    virtual void Cancel(TaskId id) = 0;
};

// The real scheduler: one worker thread that sleeps until the earliest deadline. Owns the
// thread; tasks still pending at destruction are dropped (the store flushes at exit on its
// own), a running one is waited for.
class TimerThread final : public Scheduler {
public:
    TimerThread();
    ~TimerThread() override;
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    TaskId After(std::chrono::milliseconds delay, std::function<void()> task) override;
    void Cancel(TaskId id) override;

private:
    using Deadline = std::chrono::steady_clock::time_point;
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Ordered by deadline, then by id so that equal deadlines run in scheduling order.
    std::map<std::pair<Deadline, TaskId>, std::function<void()>> m_tasks;
    std::map<TaskId, Deadline> m_deadlines;
    TaskId m_nextId = 1;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace pinnacove::framework
