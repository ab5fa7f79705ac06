#pragma once
// MainThreadCaller: runs a window operation on the main thread and hands its result back to
// the calling thread. On the main thread the operation runs inline (waiting there for the
// loop would deadlock); from any other thread it is posted and the caller waits. Close(),
// on the main thread at shut-down, fails every call still waiting and every later one from
// another thread, so no worker hangs on a loop that will never run its task.
#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "base/result.h"
#include "framework/main_loop.h"

namespace pinnacove::framework {

inline constexpr char kMainLoopEndedError[] = "Failed to run a window operation: the main loop has ended";

class MainThreadCaller {
public:
    explicit MainThreadCaller(MainLoop& loop) : m_loop(loop), m_state(std::make_shared<State>()) {}
    ~MainThreadCaller() { Close(); }
    MainThreadCaller(const MainThreadCaller&) = delete;
    MainThreadCaller& operator=(const MainThreadCaller&) = delete;

    bool OnMainThread() const noexcept { return m_loop.IsMainThread(); }

    // `fn` returns a Result<T> (or Status). An exception thrown by it becomes an error.
    template <class F>
    auto Call(F fn) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (m_loop.IsMainThread()) return Guarded<R>(fn);

        auto call = std::make_shared<PendingCall<R>>();
        std::uint64_t id = 0;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->closed) return R(Err(kMainLoopEndedError));
            id = m_state->nextId++;
            m_state->pending.emplace(id, call);
        }
        std::future<R> answer = call->promise.get_future();
        // The ticket travels with the task: if the loop drops the task unrun, the ticket's
        // destructor answers the waiting caller.
        auto ticket = std::make_shared<Ticket<R>>(call);
        auto shared = std::make_shared<F>(std::move(fn));
        m_loop.Post([ticket, shared] {
            if (ticket->call->Settled()) return;
            ticket->call->Settle(Guarded<R>(*shared));
        });
        ticket.reset();
        R result = answer.get();
        std::lock_guard lock(m_state->mutex);
        m_state->pending.erase(id);
        return result;
    }

    // Main thread. Answers every waiting call with an error; later calls from other threads
    // fail at once. Calls made on the main thread still run inline.
    void Close() {
        std::map<std::uint64_t, std::weak_ptr<Pending>> pending;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->closed = true;
            pending.swap(m_state->pending);
        }
        for (auto& [id, weak] : pending) {
            if (auto call = weak.lock()) call->Fail(kMainLoopEndedError);
        }
    }

private:
    struct Pending {
        virtual ~Pending() = default;
        virtual void Fail(const std::string& message) = 0;
    };

    template <class R>
    struct PendingCall final : Pending {
        std::promise<R> promise;
        std::atomic<bool> settled{false};

        bool Settled() const noexcept { return settled.load(); }
        void Settle(R value) {
            if (settled.exchange(true)) return;
            promise.set_value(std::move(value));
        }
        void Fail(const std::string& message) override { Settle(R(Err(message))); }
    };

    template <class R>
    struct Ticket {
        explicit Ticket(std::shared_ptr<PendingCall<R>> c) : call(std::move(c)) {}
        ~Ticket() { call->Fail(kMainLoopEndedError); }
        std::shared_ptr<PendingCall<R>> call;
    };

    struct State {
        std::mutex mutex;
        bool closed = false;
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, std::weak_ptr<Pending>> pending;
    };

    template <class R, class F>
    static R Guarded(F& fn) noexcept {
        try {
            return fn();
        } catch (const std::exception& e) {
            return R(Err(std::string("Failed to run a window operation: ") + e.what()));
        } catch (...) {
            return R(Err("Failed to run a window operation: unknown exception"));
        }
    }

    MainLoop& m_loop;
    std::shared_ptr<State> m_state;
};

}  // namespace pinnacove::framework
