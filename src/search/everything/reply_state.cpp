#include "search/everything/reply_state.h"

#include <atomic>
#include <mutex>

namespace pinnacove::search {

namespace {

struct ReplyState {
    std::mutex lock;
    decltype(EverythingSdkFunctions::IsQueryReply) isQueryReply = nullptr;
    std::uint32_t expectedId = 0;
    ReplyStatus status = ReplyStatus::kClosed;
};

ReplyState& State() {
    static ReplyState state;
    return state;
}

std::atomic<std::uint32_t> g_replyCounter{0};

}  // namespace

std::uint32_t ReplyIdFor(std::uint32_t counter, ReplyKind kind) {
    return counter * 4u + static_cast<std::uint32_t>(kind);
}

std::uint32_t NextReplyId(ReplyKind kind) {
    return ReplyIdFor(g_replyCounter.fetch_add(1, std::memory_order_relaxed), kind);
}

void ExpectReply(decltype(EverythingSdkFunctions::IsQueryReply) isQueryReply, std::uint32_t replyId) {
    auto& state = State();
    const std::lock_guard guard(state.lock);
    state.isQueryReply = isQueryReply;
    state.expectedId = replyId;
    state.status = ReplyStatus::kWaiting;
}

void CloseReplyState() {
    auto& state = State();
    const std::lock_guard guard(state.lock);
    state.status = ReplyStatus::kClosed;
}

ReplyStatus CurrentReplyStatus() {
    auto& state = State();
    const std::lock_guard guard(state.lock);
    return state.status;
}

bool ReplyReceived() {
    return CurrentReplyStatus() == ReplyStatus::kReceived;
}

bool TakeReplyMessage(std::uintptr_t wParam, std::intptr_t lParam) {
    auto& state = State();
    const std::lock_guard guard(state.lock);
    if (state.status == ReplyStatus::kClosed || state.isQueryReply == nullptr) return false;
    if (state.isQueryReply(kCopyDataMessage, wParam, lParam, state.expectedId) == 0) return false;
    state.status = ReplyStatus::kReceived;
    return true;
}

}  // namespace pinnacove::search
