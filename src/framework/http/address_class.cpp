#include "framework/http/address_class.h"

#include <cstdio>

namespace pinnacove::framework::http {

IpAddress IpAddress::V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress address;
    address.bytes[10] = 0xff;
    address.bytes[11] = 0xff;
    address.bytes[12] = a;
    address.bytes[13] = b;
    address.bytes[14] = c;
    address.bytes[15] = d;
    return address;
}

bool IpAddress::IsV4() const {
    for (int i = 0; i < 10; ++i) {
        if (bytes[i] != 0) return false;
    }
    return bytes[10] == 0xff && bytes[11] == 0xff;
}

std::string IpAddress::Text() const {
    char text[48];
    if (IsV4()) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[12], bytes[13], bytes[14], bytes[15]);
    } else {
        int at = 0;
        for (int i = 0; i < 16; i += 2) {
            at += std::snprintf(text + at, sizeof text - at, i ? ":%x" : "%x", (bytes[i] << 8) | bytes[i + 1]);
        }
    }
    return text;
}

namespace {

AddressClass ClassifyV4(std::uint8_t a, std::uint8_t b) {
    if (a == 127) return AddressClass::Loopback;
    if (a == 0) return AddressClass::Unspecified;
    if (a == 10 || (a == 172 && (b & 0xf0) == 16) || (a == 192 && b == 168)) return AddressClass::Private;
    if (a == 169 && b == 254) return AddressClass::LinkLocal;
    if (a == 100 && (b & 0xc0) == 64) return AddressClass::Cgnat;
    if ((a & 0xf0) == 224) return AddressClass::Multicast;
    return AddressClass::Public;
}

}  // namespace

AddressClass ClassifyAddress(const IpAddress& address) {
    const auto& b = address.bytes;
    if (address.IsV4()) return ClassifyV4(b[12], b[13]);
    bool zeroUpTo15 = true;
    for (int i = 0; i < 15; ++i) zeroUpTo15 = zeroUpTo15 && b[i] == 0;
    if (zeroUpTo15 && b[15] == 1) return AddressClass::Loopback;
    if (zeroUpTo15 && b[15] == 0) return AddressClass::Unspecified;
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return AddressClass::LinkLocal;
    if ((b[0] & 0xfe) == 0xfc) return AddressClass::UniqueLocal;
    if (b[0] == 0xff) return AddressClass::Multicast;
    return AddressClass::Public;
}

const char* AddressClassName(AddressClass addressClass) {
    switch (addressClass) {
        case AddressClass::Loopback:
            return "loopback";
        case AddressClass::Private:
            return "private";
        case AddressClass::LinkLocal:
            return "link-local";
        case AddressClass::Cgnat:
            return "CGNAT";
        case AddressClass::UniqueLocal:
            return "unique-local";
        case AddressClass::Multicast:
            return "multicast";
        case AddressClass::Unspecified:
            return "unspecified";
        case AddressClass::Public:
            return "public";
    }
    return "public";
}

}  // namespace pinnacove::framework::http
