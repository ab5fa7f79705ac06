#include "search/everything/error_text.h"

#include <gtest/gtest.h>

#include "search/everything/reply_state.h"

namespace pinnacove::search {
namespace {

TEST(SearchErrorText, CodedMessages) {
    struct Case {
        SearchErrorCode code;
        const char* message;
        const char* expected;
    } cases[] = {
        {SearchErrorCode::kEverythingNotFound, "no engine", "EverythingNotFound: no engine"},
        {SearchErrorCode::kEverythingSdkUnavailable, "x", "EverythingSdkUnavailable: x"},
        {SearchErrorCode::kEverythingInitializing, "  loading index \n", "EverythingInitializing: loading index"},
        {SearchErrorCode::kEverythingIpcUnavailable, "   ", "EverythingIpcUnavailable"},
        {SearchErrorCode::kEverythingIpcUnavailable, "", "EverythingIpcUnavailable"},
        {SearchErrorCode::kEverythingInitializing, "\xE3\x80\x80wide\xE3\x80\x80", "EverythingInitializing: wide"},
    };
    for (const auto& c : cases) EXPECT_EQ(SearchErrorMessage(c.code, c.message), c.expected) << c.message;
}

TEST(SearchErrorText, EngineCodes) {
    EXPECT_EQ(QueryFailedMessage(2), "Everything query failed (code=2): IPC unavailable: Everything is not running");
    EXPECT_EQ(QueryFailedMessage(7), "Everything query failed (code=7): Unknown Everything IPC error");
    EXPECT_EQ(QueryFailedMessage(0), "Everything query failed (code=0): No error");
    EXPECT_EQ(QueryErrorText(5), "Invalid query parameters");
    EXPECT_EQ(StatusErrorText(1), "Memory allocation failed");
    EXPECT_EQ(StatusErrorText(3), "Failed to register search query window class");
    EXPECT_EQ(StatusErrorText(4), "Failed to create search query window");
    EXPECT_EQ(StatusErrorText(0), "Unknown Everything IPC error");
    EXPECT_EQ(QueryFailedMessage(4294967295u),
              "Everything query failed (code=4294967295): Unknown Everything IPC error");
}

TEST(ReplyIds, CounterTimesFourPlusKindWrapping) {
    EXPECT_EQ(ReplyIdFor(0, ReplyKind::kProbe), 1u);
    EXPECT_EQ(ReplyIdFor(5, ReplyKind::kFirstPage), 22u);
    EXPECT_EQ(ReplyIdFor(5, ReplyKind::kLaterPage), 23u);
    EXPECT_EQ(ReplyIdFor(0x40000000u, ReplyKind::kFirstPage), 2u);  // wraps modulo 2^32
    EXPECT_EQ(ReplyIdFor(0xFFFFFFFFu, ReplyKind::kLaterPage), 0xFFFFFFFFu);
    EXPECT_EQ(ReplyKindTag(ReplyIdFor(0xFFFFFFFFu, ReplyKind::kLaterPage)), 3u);
    const std::uint32_t first = NextReplyId(ReplyKind::kProbe);
    const std::uint32_t second = NextReplyId(ReplyKind::kFirstPage);
    EXPECT_EQ(second, first + 5);  // (c + 1) * 4 + 2 after c * 4 + 1
    EXPECT_EQ(ReplyKindTag(first), 1u);
    EXPECT_EQ(ReplyKindTag(second), 2u);
}

}  // namespace
}  // namespace pinnacove::search
