#pragma once
// The full name of a type as the compiler spells it, for messages that must name it.
#include <string_view>

namespace pinnacove::framework {

template <class T>
constexpr std::string_view TypeName() noexcept {
#if defined(__GNUC__)
    std::string_view pretty = __PRETTY_FUNCTION__;
    constexpr std::string_view kMarker = "T = ";
    const auto start = pretty.find(kMarker);
    if (start == std::string_view::npos) return pretty;
    pretty.remove_prefix(start + kMarker.size());
    const auto end = pretty.find_first_of(";]");
    return pretty.substr(0, end);
#else
    return "unknown type";
#endif
}

}  // namespace pinnacove::framework
