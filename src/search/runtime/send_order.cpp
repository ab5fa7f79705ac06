#include "search/runtime/send_order.h"

namespace pinnacove::search {

SendTicket::SendTicket(SendTicket&& other) noexcept : m_order(std::move(other.m_order)), m_number(other.m_number) {}

SendTicket& SendTicket::operator=(SendTicket&& other) noexcept {
    if (this != &other) {
        Pass();
        m_order = std::move(other.m_order);
        m_number = other.m_number;
    }
    return *this;
}

void SendTicket::WaitTurn(std::chrono::milliseconds limit) {
    if (m_order) m_order->WaitFor(m_number, limit);
}

void SendTicket::Pass() {
    if (!m_order) return;
    m_order->Done(m_number);
    m_order.reset();
}

SendTicket SendOrder::Take() {
    const std::lock_guard guard(m_lock);
    return SendTicket(shared_from_this(), m_issued++);
}

void SendOrder::WaitFor(std::uint64_t number, std::chrono::milliseconds limit) {
    std::unique_lock guard(m_lock);
    m_changed.wait_for(guard, limit, [&] { return m_next >= number; });
}

void SendOrder::Done(std::uint64_t number) {
    {
        const std::lock_guard guard(m_lock);
        if (number < m_next) return;
        m_passedEarly.insert(number);
        while (!m_passedEarly.empty() && *m_passedEarly.begin() == m_next) {
            m_passedEarly.erase(m_passedEarly.begin());
            ++m_next;
        }
    }
    m_changed.notify_all();
}

}  // namespace pinnacove::search
