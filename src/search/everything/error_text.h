#pragma once
// The texts of search failures: the coded form the front end tells apart
// ("EverythingIpcUnavailable: ..."), and the wording of the engine's own error codes.
#include <cstdint>
#include <string>
#include <string_view>

namespace pinnacove::search {

enum class SearchErrorCode : std::uint8_t {
    kEverythingNotFound = 0,
    kEverythingSdkUnavailable = 1,
    kEverythingInitializing = 2,
    kEverythingIpcUnavailable = 3,
};

// "<code name>: <message trimmed>", or the code name alone when the trimmed message is empty.
std::string SearchErrorMessage(SearchErrorCode code, std::string_view message);

// The engine's error code as the failure of a query that did not start (0 and 2 included).
std::string_view QueryErrorText(std::uint32_t code);
// The engine's error code as the failure of a status query (0 and 2 never reach it).
std::string_view StatusErrorText(std::uint32_t code);

// "Everything query failed (code=<code>): <text>".
std::string QueryFailedMessage(std::uint32_t code);

}  // namespace pinnacove::search
