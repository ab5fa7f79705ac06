#include "search/everything/error_text.h"

#include "base/unicode.h"

namespace pinnacove::search {

namespace {

std::string_view CodeName(SearchErrorCode code) {
    switch (code) {
        case SearchErrorCode::kEverythingNotFound:
            return "EverythingNotFound";
        case SearchErrorCode::kEverythingSdkUnavailable:
            return "EverythingSdkUnavailable";
        case SearchErrorCode::kEverythingInitializing:
            return "EverythingInitializing";
        case SearchErrorCode::kEverythingIpcUnavailable:
            return "EverythingIpcUnavailable";
    }
    return "EverythingIpcUnavailable";
}

}  // namespace

std::string SearchErrorMessage(SearchErrorCode code, std::string_view message) {
    std::string text(CodeName(code));
    const auto trimmed = unicode::TrimWhiteSpace(message);
    if (!trimmed.empty()) {
        text += ": ";
        text += trimmed;
    }
    return text;
}

std::string_view StatusErrorText(std::uint32_t code) {
    switch (code) {
        case 1:
            return "Memory allocation failed";
        case 3:
            return "Failed to register search query window class";
        case 4:
            return "Failed to create search query window";
        case 5:
            return "Invalid query parameters";
        default:
            return "Unknown Everything IPC error";
    }
}

std::string_view QueryErrorText(std::uint32_t code) {
    switch (code) {
        case 0:
            return "No error";
        case 2:
            return "IPC unavailable: Everything is not running";
        default:
            return StatusErrorText(code);
    }
}

std::string QueryFailedMessage(std::uint32_t code) {
    return "Everything query failed (code=" + std::to_string(code) + "): " + std::string(QueryErrorText(code));
}

}  // namespace pinnacove::search
