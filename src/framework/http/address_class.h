#pragma once
// Classes of IP addresses, for the client's destination policy.
#include <array>
#include <cstdint>
#include <string>

namespace pinnacove::framework::http {

enum class AddressClass {
    Loopback,     // 127.0.0.0/8, ::1
    Private,      // 10/8, 172.16/12, 192.168/16
    LinkLocal,    // 169.254/16, fe80::/10
    Cgnat,        // 100.64/10
    UniqueLocal,  // fc00::/7
    Multicast,    // 224/4, ff00::/8
    Unspecified,  // 0.0.0.0/8, ::
    Public,       // everything else
};

// An IPv4 address is stored as an IPv4-mapped IPv6 address (::ffff:a.b.c.d).
struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};
    static IpAddress V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    bool IsV4() const;
    std::string Text() const;
};

AddressClass ClassifyAddress(const IpAddress& address);
const char* AddressClassName(AddressClass addressClass);

}  // namespace pinnacove::framework::http
