#pragma once
// CancellationToken: a flag that, once set, stays set and wakes everyone waiting on it. A
// waiter registers a callback with OnCancel and keeps the returned subscription for as long
// as it waits; dropping the subscription unregisters it, and waits for its callback when
// another thread is running it just then, so a waiter may free what its callback touches as
// soon as the subscription is gone. Callbacks run on the thread that cancels (or at once, when
// the token is already cancelled), never under the token's lock, and each at most once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace pinnacove::base {

class CancellationToken : public std::enable_shared_from_this<CancellationToken> {
public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                Reset();
                m_token = std::move(other.m_token);
                m_id = other.m_id;
                other.m_token.reset();
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { Reset(); }

        void Reset() {
            if (auto token = m_token.lock()) token->Remove(m_id);
            m_token.reset();
        }

    private:
        friend class CancellationToken;
        Subscription(std::weak_ptr<CancellationToken> token, std::uint64_t id) : m_token(std::move(token)), m_id(id) {}
        std::weak_ptr<CancellationToken> m_token;
        std::uint64_t m_id = 0;
    };

    void Cancel() {
        std::unique_lock lock(m_mutex);
        if (m_cancelled.exchange(true)) return;
        m_cancellingThread = std::this_thread::get_id();
        while (!m_callbacks.empty()) {
            auto node = m_callbacks.extract(m_callbacks.begin());
            m_running = node.key();
            lock.unlock();
            node.mapped()();
            lock.lock();
            m_running = 0;
            m_finished.notify_all();
        }
    }
    bool IsCancelled() const noexcept { return m_cancelled.load(); }

    // Calls `callback` once when the token is cancelled; at once if it already is. The token
    // must be owned by a shared_ptr.
    [[nodiscard]] Subscription OnCancel(std::function<void()> callback) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_cancelled.load()) {
                const std::uint64_t id = ++m_nextId;
                m_callbacks.emplace(id, std::move(callback));
                return Subscription(weak_from_this(), id);
            }
        }
        callback();
        return {};
    }

private:
    void Remove(std::uint64_t id) {
        std::unique_lock lock(m_mutex);
        m_callbacks.erase(id);
        if (m_cancellingThread == std::this_thread::get_id()) return;  // removed from inside a callback
        m_finished.wait(lock, [&] { return m_running != id; });
    }

    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::uint64_t m_running = 0;  // the id whose callback runs now
    std::thread::id m_cancellingThread;
    std::atomic<bool> m_cancelled{false};
    std::uint64_t m_nextId = 0;
    std::map<std::uint64_t, std::function<void()>> m_callbacks;
};

}  // namespace pinnacove::base
