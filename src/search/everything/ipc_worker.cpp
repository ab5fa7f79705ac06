#include "search/everything/ipc_worker.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/text_encoding.h"
#include "search/everything/error_text.h"
#include "search/everything/reply_state.h"

namespace pinnacove::search {

namespace {

using Clock = std::chrono::steady_clock;
using PageResult = Result<EverythingSearchPage>;
using Log = std::function<void(std::string_view)>;

constexpr std::string_view kTimedOutText = "Everything query timed out while waiting for reply";
constexpr std::string_view kProbeSupersededText =
    "EverythingBusy: Previous Everything IPC request was superseded by a newer request";
constexpr std::string_view kSearchSupersededText =
    "EverythingBusy: Previous Everything IPC request was superseded by a newer search";
constexpr std::string_view kSnapshotIncompleteText =
    "SearchSnapshotUnavailable: the current SDK result snapshot is incomplete";
constexpr std::size_t kPathBufferUnits = 32768;

struct WorkerRegistry {
    std::mutex senderLock;
    std::optional<IpcRequestSender> sender;
    // Held across one start-up (at most kWorkerStartupWait); a caller behind it waits as long.
    std::timed_mutex startupLock;
};

WorkerRegistry& Registry() {
    static WorkerRegistry registry;
    return registry;
}

struct PendingProbe {
    OneShot<Status>::Sender reply;
    Clock::time_point sent;
    std::uint32_t replyId = 0;
};
struct PendingSearch {
    OneShot<PageResult>::Sender reply;
    records::SearchQuery query;
    Clock::time_point sent;
    std::uint32_t replyId = 0;
    bool laterPage = false;
};
using PendingRequest = std::variant<std::monostate, PendingProbe, PendingSearch>;

std::u16string ToSdkText(std::string_view utf8) {
    return Utf8ToUtf16(utf8);
}

std::string FromSdkText(const SdkChar* text) {
    if (text == nullptr) return {};
    return Utf16ToUtf8(std::u16string_view(text));
}

long long ElapsedMillis(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

std::string WindowText(SdkWindow window) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "HWND(0x%llx)",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return buffer;
}

// Everything one worker thread owns, from its start-up to its end.
class Worker {
public:
    Worker(EverythingSdkApi sdk, SdkWindow window, RequestQueue<EverythingIpcRequest>::Receiver requests,
           IpcEnvironment env)
        : m_sdk(std::move(sdk)), m_window(window), m_requests(std::move(requests)), m_env(std::move(env)) {}

    void Run() {
        for (;;) {
            if (!m_env.platform->PumpMessages()) {
                Supersede();
                EndSession();
                return;
            }
            std::deque<EverythingIpcRequest> taken;
            for (;;) {
                while (auto request = m_requests.TryTake()) taken.push_back(std::move(*request));
                if (taken.empty()) break;
                EverythingIpcRequest request = std::move(taken.front());
                taken.pop_front();
                if (auto* shutdown = std::get_if<ShutdownRequest>(&request)) {
                    Supersede();
                    m_env.log("ipc worker shutdown requested");
                    EndSession();
                    shutdown->reply.Send(true);
                    return;
                }
                // A search with a newer one already waiting behind it would be superseded as
                // soon as that one starts. It is answered so now, without a query: the engine
                // would answer that query in full, and while it sends that reply it takes no
                // newer query, so typed letters would each wait for an earlier letter's reply.
                if (auto* search = std::get_if<SearchRequest>(&request);
                    search != nullptr && std::any_of(taken.begin(), taken.end(), [](const auto& later) {
                        return std::holds_alternative<SearchRequest>(later);
                    })) {
                    m_env.log("ipc request superseded by newer query");
                    search->reply.Send(Err(std::string(kSearchSupersededText)));
                    continue;
                }
                Handle(std::move(request));
            }
            if (ReplyReceived()) {
                Finish(false);
            } else if (TimedOut()) {
                Finish(true);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    void EndSession() {
        CloseReplyState();
        m_sdk.fn.SetReplyWindow(nullptr);
        m_sdk.fn.CleanUp();
        m_env.platform->DestroyReplyWindow(m_window);
    }

    void Handle(EverythingIpcRequest request) {
        if (auto* probe = std::get_if<ProbeRequest>(&request)) return HandleProbe(std::move(*probe));
        if (auto* search = std::get_if<SearchRequest>(&request)) return HandleSearch(std::move(*search));
        if (auto* snapshot = std::get_if<SnapshotRequest>(&request)) return HandleSnapshot(std::move(*snapshot));
    }

    void Supersede() {
        PendingRequest pending = std::exchange(m_pending, std::monostate{});
        if (std::holds_alternative<std::monostate>(pending)) return;
        CloseReplyState();
        m_env.log("ipc request superseded by newer query");
        if (auto* probe = std::get_if<PendingProbe>(&pending))
            probe->reply.Send(Err(std::string(kProbeSupersededText)));
        if (auto* search = std::get_if<PendingSearch>(&pending)) {
            search->reply.Send(Err(std::string(kSearchSupersededText)));
        }
    }

    bool TimedOut() const {
        const auto now = m_env.now();
        if (auto* probe = std::get_if<PendingProbe>(&m_pending)) return now - probe->sent >= kProbeReplyTimeout;
        if (auto* search = std::get_if<PendingSearch>(&m_pending)) return now - search->sent >= kSearchReplyTimeout;
        return false;
    }

    void HandleProbe(ProbeRequest probe) {
        Supersede();
        m_snapshot.reset();
        m_sdk.fn.Reset();
        const std::u16string empty;
        m_sdk.fn.SetSearchW(empty.c_str());
        m_sdk.fn.SetOffset(0);
        m_sdk.fn.SetMax(1);
        const std::uint32_t replyId = NextReplyId(ReplyKind::kProbe);
        auto sent = RunEverythingQuery(m_sdk, m_window, replyId, m_env, "probe");
        if (!sent) {
            m_env.log("ipc worker failed to start probe: " + sent.error());
            probe.reply.Send(Err(std::move(sent).error()));
            return;
        }
        m_pending = PendingProbe{std::move(probe.reply), *sent, replyId};
    }

    void HandleSearch(SearchRequest search) {
        if (m_snapshot) {
            if (const auto range = SnapshotCoversPage(*m_snapshot, search.query)) {
                m_env.log("ipc search: reused SDK result snapshot offset=" + std::to_string(search.query.offset) +
                          " limit=" + std::to_string(search.query.limit));
                search.reply.Send(ExtractEverythingResults(m_sdk, m_env.log, range->offset, range->count));
                return;
            }
        }
        Supersede();
        StartSearch(std::move(search.query), std::move(search.reply));
    }

    void HandleSnapshot(SnapshotRequest request) {
        if (m_snapshot) {
            if (const auto range = SnapshotIsComplete(*m_snapshot, request.query)) {
                request.reply.Send(ExtractEverythingResults(m_sdk, m_env.log, 0, range->count));
                return;
            }
        }
        if (request.query.limit > kMinimumSearchMax) {
            Supersede();
            StartSearch(std::move(request.query), std::move(request.reply));
            return;
        }
        request.reply.Send(Err(std::string(kSnapshotIncompleteText)));
    }

    void StartSearch(records::SearchQuery query, OneShot<PageResult>::Sender reply) {
        if (query.offset == 0) {
            if (m_firstPage && m_firstPage->query == query) {
                m_env.log("ipc search: reused cached first page");
                reply.Send(EverythingSearchPage{m_firstPage->items, m_firstPage->total});
                return;
            }
            m_firstPage.reset();
        }
        m_snapshot.reset();
        const std::u16string keyword = ToSdkText(query.keyword);
        m_sdk.fn.SetSearchW(keyword.c_str());
        m_sdk.fn.SetMatchPath(query.matchPath ? 1 : 0);
        m_sdk.fn.SetMatchCase(query.matchCase ? 1 : 0);
        m_sdk.fn.SetMatchWholeWord(query.wholeWord && !query.regex ? 1 : 0);
        m_sdk.fn.SetRegex(query.regex ? 1 : 0);
        m_sdk.fn.SetRequestFlags(kSearchRequestFlags);
        m_sdk.fn.SetSort(EverythingSortCode(query.sort));
        m_sdk.fn.SetOffset(query.offset);
        m_sdk.fn.SetMax(SearchMaxResults(query.limit));
        const bool laterPage = query.offset != 0;
        const std::uint32_t replyId = NextReplyId(laterPage ? ReplyKind::kLaterPage : ReplyKind::kFirstPage);
        auto sent = RunEverythingQuery(m_sdk, m_window, replyId, m_env, laterPage ? "range" : "count");
        if (!sent) {
            m_env.log("ipc worker failed to start search: " + sent.error());
            reply.Send(Err(std::move(sent).error()));
            return;
        }
        m_pending = PendingSearch{std::move(reply), std::move(query), *sent, replyId, laterPage};
    }

    void Finish(bool timedOut) {
        PendingRequest pending = std::exchange(m_pending, std::monostate{});
        if (std::holds_alternative<std::monostate>(pending)) {
            CloseReplyState();
            return;
        }
        std::uint32_t replyId = 0;
        if (auto* probe = std::get_if<PendingProbe>(&pending)) {
            replyId = probe->replyId;
            const long long ms = ElapsedMillis(probe->sent, m_env.now());
            CloseReplyState();
            if (timedOut) {
                m_env.log("ipc probe: timed out after " + std::to_string(ms) + "ms waiting for reply");
                probe->reply.Send(Err(std::string(kTimedOutText)));
            } else {
                m_env.log("ipc probe: reply received after " + std::to_string(ms) + "ms");
                probe->reply.Send(Status{});
            }
        } else if (auto* search = std::get_if<PendingSearch>(&pending)) {
            replyId = search->replyId;
            const long long ms = ElapsedMillis(search->sent, m_env.now());
            CloseReplyState();
            FinishSearch(*search, ms, timedOut);
        }
        m_env.log("ipc request " + std::to_string(replyId) + " (kind_tag=" + std::to_string(ReplyKindTag(replyId)) +
                  ") finished");
    }

    void FinishSearch(PendingSearch& search, long long ms, bool timedOut) {
        if (timedOut) {
            m_env.log("ipc search: timed out after " + std::to_string(ms) + "ms waiting for reply");
            search.reply.Send(Err(std::string(kTimedOutText)));
            return;
        }
        m_env.log("ipc search: reply received after " + std::to_string(ms) + "ms");
        const std::uint32_t held = m_sdk.fn.GetNumResults();
        const std::uint32_t total = m_sdk.fn.GetTotResults();
        EverythingSearchPage page = ExtractEverythingResults(m_sdk, m_env.log, 0, search.query.limit);
        m_snapshot = SnapshotOf(search.query, held, total);
        if (search.query.offset == 0 && page.items.size() <= kCachedFirstPageMaxItems) {
            m_firstPage = CachedFirstPage{search.query, page.items, page.total};
        }
        search.reply.Send(std::move(page));
    }

    EverythingSdkApi m_sdk;
    SdkWindow m_window;
    RequestQueue<EverythingIpcRequest>::Receiver m_requests;
    IpcEnvironment m_env;
    PendingRequest m_pending;
    std::optional<EverythingResultSnapshot> m_snapshot;
    std::optional<CachedFirstPage> m_firstPage;
};

void RunWorkerThread(OneShot<Status>::Sender startup, IpcEnvironment env,
                     RequestQueue<EverythingIpcRequest>::Receiver requests, std::string libraryPath) {
    auto sdk = env.platform->LoadSdk(libraryPath);
    if (!sdk) {
        startup.Send(Err(std::move(sdk).error()));
        return;
    }
    auto window = env.platform->CreateReplyWindow();
    if (!window) {
        startup.Send(Err(std::move(window).error()));
        return;  // dropping the table unloads the library
    }
    sdk->fn.SetReplyWindow(*window);
    env.log("ipc worker ready hwnd=" + WindowText(*window));
    if (!startup.Send(Status{})) {
        // The caller stopped waiting: nobody can reach this worker, and left running it would
        // share the library's reply window with the next one.
        sdk->fn.SetReplyWindow(nullptr);
        sdk->fn.CleanUp();
        env.platform->DestroyReplyWindow(*window);
        return;
    }
    Worker worker(std::move(*sdk), *window, std::move(requests), std::move(env));
    worker.Run();
}

std::optional<IpcRequestSender> RegisteredSender() {
    auto& registry = Registry();
    const std::lock_guard guard(registry.senderLock);
    return registry.sender;
}

// A send refused because the worker ended clears the slot, so the next request starts anew.
// Only that worker's sender is cleared: another caller may already have started and
// registered a new worker, and forgetting that one would let a second worker start beside it.
void ForgetEndedWorker(const IpcRequestSender& ended) {
    auto& registry = Registry();
    const std::lock_guard guard(registry.senderLock);
    if (registry.sender && registry.sender->SendsToSameQueue(ended)) registry.sender.reset();
}

template <class Answer, class MakeRequest>
Answer CallWorker(const std::string& libraryPath, const IpcEnvironment& env, std::chrono::milliseconds wait,
                  std::string_view timeoutText, MakeRequest makeRequest) {
    auto sender = EnsureEverythingIpcWorker(libraryPath, env);
    if (!sender) return std::move(sender).takeError();
    auto [replySender, replyReceiver] = OneShot<Answer>::Make();
    if (!sender->Send(makeRequest(std::move(replySender)))) {
        ForgetEndedWorker(*sender);
        return Err("Everything IPC worker is unavailable");
    }
    if (env.requestQueued) env.requestQueued();
    Answer answer = Err(std::string(timeoutText));
    switch (replyReceiver.Wait(wait, answer)) {
        case WaitOutcome::kAnswered:
            return answer;
        case WaitOutcome::kTimedOut:
            return Err(std::string(timeoutText));
        case WaitOutcome::kClosed:
            break;
    }
    return Err("Everything IPC worker stopped");
}

}  // namespace

Result<std::chrono::steady_clock::time_point> RunEverythingQuery(const EverythingSdkApi& sdk, SdkWindow window,
                                                                 std::uint32_t replyId, const IpcEnvironment& env,
                                                                 std::string_view label) {
    ExpectReply(sdk.fn.IsQueryReply, replyId);
    sdk.fn.SetReplyWindow(window);
    sdk.fn.SetReplyID(replyId);
    const std::string prefix = "ipc " + std::string(label) + ": ";
    env.log(prefix + "query_w call start");
    const auto before = Clock::now();
    const SdkBool ok = sdk.fn.QueryW(0);
    const long long took = ElapsedMillis(before, Clock::now());
    env.log(prefix + "query_w call returned ok=" + std::to_string(ok) + " took_ms=" + std::to_string(took));
    if (ok != 0) return env.now();
    CloseReplyState();
    sdk.fn.SetReplyWindow(nullptr);
    sdk.fn.CleanUp();
    return Err(QueryFailedMessage(sdk.fn.GetLastError()));
}

EverythingSearchPage ExtractEverythingResults(const EverythingSdkApi& sdk, const Log& log, std::uint32_t localOffset,
                                              std::uint32_t count) {
    const auto began = Clock::now();
    const std::uint32_t held = sdk.fn.GetNumResults();
    const std::uint32_t total = sdk.fn.GetTotResults();
    const std::uint32_t start = localOffset < held ? localOffset : held;
    const std::uint32_t wanted = SaturatingAdd(start, count);
    const std::uint32_t end = wanted < held ? wanted : held;
    log("ipc search: extracting " + std::to_string(end - start) + " results at local offset " + std::to_string(start) +
        " (snapshot=" + std::to_string(held) + ", total=" + std::to_string(total) + ")");

    std::vector<SdkChar> buffer(kPathBufferUnits);
    EverythingSearchPage page;
    page.total = total;
    page.items.reserve(end - start);
    for (std::uint32_t i = start; i < end; ++i) {
        const SdkDword written = sdk.fn.GetResultFullPathNameW(i, buffer.data(), kPathBufferUnits);
        if (written == 0) continue;
        std::u16string_view units(buffer.data(), written < kPathBufferUnits ? written : kPathBufferUnits);
        if (const auto nul = units.find(u'\0'); nul != std::u16string_view::npos) units = units.substr(0, nul);
        if (units.empty()) continue;
        records::SearchResultItem item;
        item.path = Utf16ToUtf8(units);
        item.isFolder = sdk.fn.IsFolderResult != nullptr && sdk.fn.IsFolderResult(i) != 0;
        item.isFile = sdk.fn.IsFileResult != nullptr ? sdk.fn.IsFileResult(i) != 0 : !item.isFolder;
        auto parts = SplitResultPath(item.path);
        item.name = std::move(parts.name);
        item.parent = std::move(parts.parent);
        item.highlightedName = FromSdkText(sdk.fn.GetResultHighlightedFileNameW(i));
        item.highlightedPath = FromSdkText(sdk.fn.GetResultHighlightedPathW(i));
        item.runCount = sdk.fn.GetResultRunCount != nullptr ? sdk.fn.GetResultRunCount(i) : 0;
        page.items.push_back(std::move(item));
    }
    log("ipc search: extracted " + std::to_string(page.items.size()) + " results in " +
        std::to_string(ElapsedMillis(began, Clock::now())) + "ms");
    return page;
}

Result<IpcRequestSender> EnsureEverythingIpcWorker(const std::string& libraryPath, const IpcEnvironment& env) {
    if (auto sender = RegisteredSender()) return *sender;
    auto& registry = Registry();
    std::unique_lock startupGuard(registry.startupLock, std::defer_lock);
    if (!startupGuard.try_lock_for(kWorkerStartupWait)) return Err("Everything IPC worker startup timed out");
    if (auto sender = RegisteredSender()) return *sender;

    auto [requestSender, requestReceiver] = RequestQueue<EverythingIpcRequest>::Make();
    auto [startupSender, startupReceiver] = OneShot<Status>::Make();
    try {
        std::thread(RunWorkerThread, std::move(startupSender), env, std::move(requestReceiver), libraryPath).detach();
    } catch (const std::system_error& error) {
        return Err(std::string("Failed to start Everything IPC worker: ") + error.what());
    }
    Status started = Err("Everything IPC worker startup timed out");
    switch (startupReceiver.Wait(kWorkerStartupWait, started)) {
        case WaitOutcome::kTimedOut:
            return Err("Everything IPC worker startup timed out");
        case WaitOutcome::kClosed:
            return Err("Everything IPC worker stopped during startup");
        case WaitOutcome::kAnswered:
            break;
    }
    if (!started) return std::move(started).takeError();
    {
        const std::lock_guard guard(registry.senderLock);
        registry.sender = requestSender;
    }
    return requestSender;
}

Status EverythingIpcProbe(const std::string& libraryPath, const IpcEnvironment& env) {
    return CallWorker<Status>(libraryPath, env, kProbeCallerWait, kTimedOutText, [](OneShot<Status>::Sender reply) {
        return EverythingIpcRequest{ProbeRequest{std::move(reply)}};
    });
}

Result<EverythingSearchPage> EverythingIpcSearch(const std::string& libraryPath, const records::SearchQuery& query,
                                                 const IpcEnvironment& env) {
    return CallWorker<PageResult>(libraryPath, env, kSearchCallerWait, kTimedOutText,
                                  [&query](OneShot<PageResult>::Sender reply) {
                                      return EverythingIpcRequest{SearchRequest{query, std::move(reply)}};
                                  });
}

Result<EverythingSearchPage> EverythingIpcSnapshot(const std::string& libraryPath, const records::SearchQuery& query,
                                                   const IpcEnvironment& env) {
    return CallWorker<PageResult>(libraryPath, env, kSnapshotCallerWait,
                                  "Everything result snapshot extraction timed out",
                                  [&query](OneShot<PageResult>::Sender reply) {
                                      return EverythingIpcRequest{SnapshotRequest{query, std::move(reply)}};
                                  });
}

void ShutdownEverythingIpcWorker(const Log& log) {
    std::optional<IpcRequestSender> sender;
    {
        auto& registry = Registry();
        const std::lock_guard guard(registry.senderLock);
        sender = std::exchange(registry.sender, std::nullopt);
    }
    if (!sender) return;
    log("ipc worker shutdown dispatch");
    auto [replySender, replyReceiver] = OneShot<bool>::Make();
    if (!sender->Send(EverythingIpcRequest{ShutdownRequest{std::move(replySender)}})) {
        log("ipc worker already stopped before shutdown");
        return;
    }
    bool acknowledged = false;
    switch (replyReceiver.Wait(kShutdownWait, acknowledged)) {
        case WaitOutcome::kAnswered:
            log("ipc worker shutdown complete");
            return;
        case WaitOutcome::kTimedOut:
            log("ipc worker shutdown timed out");
            return;
        case WaitOutcome::kClosed:
            log("ipc worker stopped during shutdown");
            return;
    }
}

}  // namespace pinnacove::search
