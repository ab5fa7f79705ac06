#pragma once
// The process-wide state that matches an arriving WM_COPYDATA against the query the worker
// sent: the SDK's IsQueryReply, the expected reply id and whether a reply is awaited, has come
// or is no longer taken. The worker thread writes it; the reply window's procedure, which runs
// on that same thread while it dispatches, asks it under the same lock.
#include <cstdint>

#include "search/everything/sdk_api.h"

namespace pinnacove::search {

enum class ReplyKind : std::uint32_t { kProbe = 1, kFirstPage = 2, kLaterPage = 3 };
enum class ReplyStatus : std::uint8_t { kClosed, kWaiting, kReceived };

// counter × 4 + kind, wrapping modulo 2^32; the counter steps once per query sent.
std::uint32_t NextReplyId(ReplyKind kind);
std::uint32_t ReplyIdFor(std::uint32_t counter, ReplyKind kind);
inline std::uint32_t ReplyKindTag(std::uint32_t replyId) {
    return replyId % 4;
}

void ExpectReply(decltype(EverythingSdkFunctions::IsQueryReply) isQueryReply, std::uint32_t replyId);
void CloseReplyState();
bool ReplyReceived();
ReplyStatus CurrentReplyStatus();

// The reply window's test of one WM_COPYDATA: true when it is the awaited reply (now
// received); false hands the message to the default procedure.
bool TakeReplyMessage(std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace pinnacove::search
