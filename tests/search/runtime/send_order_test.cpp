// Tickets pass in the order they were taken, whatever order their holders arrive in.
#include "search/runtime/send_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace pinnacove::search {
namespace {

TEST(SendOrder, HoldersReachTheirSendInTicketOrder) {
    auto order = std::make_shared<SendOrder>();
    std::vector<SendTicket> tickets;
    for (int i = 0; i < 8; ++i) tickets.push_back(order->Take());
    std::mutex lock;
    std::vector<int> sent;
    std::vector<std::thread> threads;
    // Started last first: without the order they would send 7, 6, 5, ...
    for (int i = 7; i >= 0; --i) {
        threads.emplace_back([&, i, ticket = std::move(tickets[i])]() mutable {
            ticket.WaitTurn(std::chrono::seconds(10));
            {
                const std::lock_guard guard(lock);
                sent.push_back(i);
            }
            ticket.Pass();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    auto next = order->Take();
    const auto began = std::chrono::steady_clock::now();
    next.WaitTurn(std::chrono::seconds(10));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
}

TEST(SendOrder, AnEarlierTicketThatGivesUpLetsTheNextGoAndAWaitIsBounded) {
    auto order = std::make_shared<SendOrder>();
    auto first = order->Take();
    auto second = order->Take();
    auto third = order->Take();
    std::atomic<bool> secondSent = false;
    std::thread waiter([&] {
        second.WaitTurn(std::chrono::seconds(10));
        second.Pass();
        secondSent = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(secondSent);
    first = SendTicket();  // dropped without sending, as a call that failed early
    waiter.join();
    EXPECT_TRUE(secondSent);

    // A ticket whose predecessor never passes waits only its limit.
    auto stuck = order->Take();
    auto late = order->Take();
    third.Pass();
    const auto began = std::chrono::steady_clock::now();
    late.WaitTurn(std::chrono::milliseconds(100));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(90));
}

}  // namespace
}  // namespace pinnacove::search
