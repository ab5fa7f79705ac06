#pragma once
// The two kinds of channel between the IPC worker and its callers: a one-shot reply channel
// per request (answered at most once; the waiter sees an answer, a timeout or a sender that
// went away), and the worker's request queue (in order; sending fails once the worker's end
// is gone). Both halves may live on different threads.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace pinnacove::search {

enum class WaitOutcome { kAnswered, kTimedOut, kClosed };

template <class T>
class OneShot {
    struct Slot {
        std::mutex lock;
        std::condition_variable changed;
        std::optional<T> value;
        bool senderAlive = true;
        bool receiverAlive = true;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<Slot> slot) : m_slot(std::move(slot)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&& other) noexcept {
            if (this != &other) {
                Drop();
                m_slot = std::move(other.m_slot);
            }
            return *this;
        }
        ~Sender() { Drop(); }

        // False when the receiver is gone (it stopped waiting) or an answer was already sent.
        bool Send(T value) {
            if (!m_slot) return false;
            {
                const std::lock_guard guard(m_slot->lock);
                if (!m_slot->receiverAlive || m_slot->value) return false;
                m_slot->value.emplace(std::move(value));
            }
            m_slot->changed.notify_all();
            return true;
        }

    private:
        void Drop() {
            if (!m_slot) return;
            {
                const std::lock_guard guard(m_slot->lock);
                m_slot->senderAlive = false;
            }
            m_slot->changed.notify_all();
            m_slot.reset();
        }
        std::shared_ptr<Slot> m_slot;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<Slot> slot) : m_slot(std::move(slot)) {}
        Receiver(Receiver&&) noexcept = default;
        ~Receiver() {
            if (!m_slot) return;
            const std::lock_guard guard(m_slot->lock);
            m_slot->receiverAlive = false;
        }

        // After a timeout the receiver is closed, so a late answer is refused to its sender.
        WaitOutcome Wait(std::chrono::milliseconds timeout, T& out) {
            std::unique_lock guard(m_slot->lock);
            m_slot->changed.wait_for(guard, timeout, [&] { return m_slot->value || !m_slot->senderAlive; });
            if (m_slot->value) {
                out = std::move(*m_slot->value);
                m_slot->value.reset();
                m_slot->receiverAlive = false;
                return WaitOutcome::kAnswered;
            }
            m_slot->receiverAlive = false;
            return m_slot->senderAlive ? WaitOutcome::kTimedOut : WaitOutcome::kClosed;
        }

    private:
        std::shared_ptr<Slot> m_slot;
    };

    static std::pair<Sender, Receiver> Make() {
        auto slot = std::make_shared<Slot>();
        return {Sender(slot), Receiver(slot)};
    }
};

template <class T>
class RequestQueue {
    struct Shared {
        std::mutex lock;
        std::deque<T> items;
        bool receiverAlive = true;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        // False when the worker's receiving end is gone; the item is dropped.
        bool Send(T item) const {
            const std::lock_guard guard(m_shared->lock);
            if (!m_shared->receiverAlive) return false;
            m_shared->items.push_back(std::move(item));
            return true;
        }
        // True when both send into the same queue, that is, to the same worker.
        bool SendsToSameQueue(const Sender& other) const { return m_shared == other.m_shared; }

    private:
        std::shared_ptr<Shared> m_shared;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        Receiver(Receiver&&) noexcept = default;
        ~Receiver() {
            if (!m_shared) return;
            std::deque<T> dropped;
            {
                const std::lock_guard guard(m_shared->lock);
                m_shared->receiverAlive = false;
                dropped.swap(m_shared->items);
            }
            // Dropping the queued requests outside the lock closes their reply channels.
        }

        std::optional<T> TryTake() {
            const std::lock_guard guard(m_shared->lock);
            if (m_shared->items.empty()) return std::nullopt;
            T item = std::move(m_shared->items.front());
            m_shared->items.pop_front();
            return item;
        }

    private:
        std::shared_ptr<Shared> m_shared;
    };

    static std::pair<Sender, Receiver> Make() {
        auto shared = std::make_shared<Shared>();
        return {Sender(shared), Receiver(shared)};
    }
};

}  // namespace pinnacove::search
