#pragma once
// Keeps engine requests in the order their commands arrived. Every newer search supersedes the
// pending one in the IPC worker, so the request that reaches the worker last is the one that
// is answered; after a start-up, all callers that waited for it go on at the same moment and
// could otherwise reach the worker in any order, leaving an earlier letter's search standing
// and the last one answered "EverythingBusy". A ticket is taken in arrival order (on the main
// thread, where commands are read); before its send a caller waits until every earlier ticket
// has sent or given up. The wait is bounded, so a lost ticket only delays, never blocks.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace pinnacove::search {

class SendOrder;

class SendTicket {
public:
    SendTicket() = default;
    SendTicket(std::shared_ptr<SendOrder> order, std::uint64_t number) : m_order(std::move(order)), m_number(number) {}
    SendTicket(SendTicket&& other) noexcept;
    SendTicket& operator=(SendTicket&& other) noexcept;
    SendTicket(const SendTicket&) = delete;
    SendTicket& operator=(const SendTicket&) = delete;
    ~SendTicket() { Pass(); }

    // Waits until every earlier ticket has passed, or `limit` runs out.
    void WaitTurn(std::chrono::milliseconds limit);
    // Gives the turn on: after the send, or by the destructor when the call ends early.
    void Pass();

private:
    std::shared_ptr<SendOrder> m_order;
    std::uint64_t m_number = 0;
};

class SendOrder : public std::enable_shared_from_this<SendOrder> {
public:
    SendTicket Take();

private:
    friend class SendTicket;
    void WaitFor(std::uint64_t number, std::chrono::milliseconds limit);
    void Done(std::uint64_t number);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_issued = 0;
    std::uint64_t m_next = 0;  // the lowest ticket that has not passed
    std::set<std::uint64_t> m_passedEarly;
};

inline constexpr auto kSendTurnLimit = std::chrono::milliseconds(2000);

}  // namespace pinnacove::search
