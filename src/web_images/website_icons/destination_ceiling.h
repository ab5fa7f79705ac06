#pragma once
// The address guard of one icon extraction. The first connection of the call (to the site the
// user typed) sets the ceiling; every later connection, also of redirect hops and of requests a
// page asked for, may not reach a class more private than that. A public site therefore cannot
// make the launcher query loopback, the LAN or link-local addresses (169.254.169.254), while a
// typed intranet or loopback site still works. Multicast and unspecified addresses are never
// reached. Thread-safe: the client judges connections on its own thread.
#include <atomic>
#include <memory>

#include "framework/http/address_class.h"
#include "framework/http/http_types.h"

namespace pinnacove::web_images {

class DestinationCeiling {
public:
    // Judges one connection.
    bool Admit(framework::http::AddressClass addressClass);
    // Ends the time in which a connection may set the ceiling (after the first page request);
    // with no ceiling set by then, only public addresses are reached.
    void Close();

    // 0 public, 1 shared (CGNAT), 2 private and unique-local, 3 link-local, 4 loopback.
    static int Rank(framework::http::AddressClass addressClass);

private:
    std::atomic<bool> m_open{true};
    std::atomic<int> m_ceiling{-1};
};

// A destination policy that asks `ceiling`, with `classify` naming the classes.
framework::http::DestinationPolicy CeilingPolicy(
    std::shared_ptr<DestinationCeiling> ceiling,
    std::function<framework::http::AddressClass(const framework::http::IpAddress&)> classify);

}  // namespace pinnacove::web_images
