#pragma once
// The Everything IPC worker: one thread that loads the SDK library, owns the message-only
// reply window and the one outstanding query, and alone calls the SDK's query functions.
// Callers (blocking-pool threads) send one request each through the worker's queue and wait
// on a reply channel of their own: probe 4 s, search 32 s, snapshot 30 s. The worker is
// started by the first request and stopped by ShutdownEverythingIpcWorker (2 s, never joined).
// The platform (library loading, the reply window, the message pump) is a seam so that the
// worker logic runs natively against a fake SDK.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "records/search_records.h"
#include "search/everything/channel.h"
#include "search/everything/paging.h"
#include "search/everything/sdk_api.h"

namespace pinnacove::search {

// What the worker thread needs of the system. Every call but LoadSdk runs on the worker thread.
class IpcWorkerPlatform {
public:
    virtual ~IpcWorkerPlatform() = default;
    virtual Result<EverythingSdkApi> LoadSdk(const std::string& libraryPath) = 0;
    virtual Result<SdkWindow> CreateReplyWindow() = 0;
    virtual void DestroyReplyWindow(SdkWindow window) = 0;
    // Removes and dispatches every waiting message; false when WM_QUIT was among them.
    virtual bool PumpMessages() = 0;
};

struct IpcEnvironment {
    std::shared_ptr<IpcWorkerPlatform> platform;
    std::function<void(std::string_view)> log;
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void()> requestQueued;  // the caller's request is in the worker's queue
};

struct ProbeRequest {
    OneShot<Status>::Sender reply;
};
struct SearchRequest {
    records::SearchQuery query;
    OneShot<Result<EverythingSearchPage>>::Sender reply;
};
struct SnapshotRequest {
    records::SearchQuery query;
    OneShot<Result<EverythingSearchPage>>::Sender reply;
};
struct ShutdownRequest {
    OneShot<bool>::Sender reply;
};
using EverythingIpcRequest = std::variant<ProbeRequest, SearchRequest, SnapshotRequest, ShutdownRequest>;
using IpcRequestSender = RequestQueue<EverythingIpcRequest>::Sender;

inline constexpr auto kProbeReplyTimeout = std::chrono::seconds(3);
inline constexpr auto kSearchReplyTimeout = std::chrono::seconds(30);
inline constexpr auto kWorkerStartupWait = std::chrono::seconds(5);
inline constexpr auto kProbeCallerWait = std::chrono::seconds(4);
inline constexpr auto kSearchCallerWait = std::chrono::seconds(32);
inline constexpr auto kSnapshotCallerWait = std::chrono::seconds(30);
inline constexpr auto kShutdownWait = std::chrono::seconds(2);

Result<IpcRequestSender> EnsureEverythingIpcWorker(const std::string& libraryPath, const IpcEnvironment& env);

Status EverythingIpcProbe(const std::string& libraryPath, const IpcEnvironment& env);
Result<EverythingSearchPage> EverythingIpcSearch(const std::string& libraryPath, const records::SearchQuery& query,
                                                 const IpcEnvironment& env);
Result<EverythingSearchPage> EverythingIpcSnapshot(const std::string& libraryPath, const records::SearchQuery& query,
                                                   const IpcEnvironment& env);

void ShutdownEverythingIpcWorker(const std::function<void(std::string_view)>& log);

// Reads a range of the SDK's current result list (on the worker thread).
EverythingSearchPage ExtractEverythingResults(const EverythingSdkApi& sdk,
                                              const std::function<void(std::string_view)>& log,
                                              std::uint32_t localOffset, std::uint32_t count);

// Sends one query that the caller has set up; the time sent, or the failure text.
Result<std::chrono::steady_clock::time_point> RunEverythingQuery(const EverythingSdkApi& sdk, SdkWindow window,
                                                                 std::uint32_t replyId, const IpcEnvironment& env,
                                                                 std::string_view label);

}  // namespace pinnacove::search
