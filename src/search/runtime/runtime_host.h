#pragma once
// Everything the search runtime reaches outside itself, as one seam: the debug log, the layout
// store, the installation and its start, the SDK library's copy and status, the IPC worker,
// and the clock. The system's host binds them to the application; tests bind fakes. Calls are
// blocking and may come from several blocking-pool threads at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/search_records.h"
#include "search/everything/paging.h"
#include "search/everything/sdk_library.h"
#include "search/runtime/everything_install.h"

namespace pinnacove::search {

class RuntimeHost {
public:
    virtual ~RuntimeHost() = default;

    virtual void Log(std::string_view line) = 0;
    // The stored text, or nothing when the key has no value or cannot be read.
    virtual std::optional<std::string> ReadLayout(std::string_view key) = 0;
    // Failures are not reported: nothing in the runtime depends on the write.
    virtual void WriteLayout(std::string_view key, std::string_view value) = 0;

    virtual std::optional<EverythingInstall> FindInstall() = 0;
    virtual Status StartInstall(const std::string& exePath) = 0;
    virtual Result<std::string> PrepareSdk() = 0;
    virtual Result<EverythingStatus> QueryStatus(const std::string& libraryPath) = 0;
    virtual Result<std::uint32_t> IncrementRunCount(const std::string& libraryPath, const std::string& filePath) = 0;

    virtual Status Probe(const std::string& libraryPath) = 0;
    // `queued` runs once the request is in the IPC worker's queue, before the answer is awaited.
    virtual Result<EverythingSearchPage> Search(const std::string& libraryPath, const records::SearchQuery& query,
                                                const std::function<void()>& queued) = 0;
    virtual Result<EverythingSearchPage> Snapshot(const std::string& libraryPath, const records::SearchQuery& query,
                                                  const std::function<void()>& queued) = 0;
    virtual void ShutdownWorker() = 0;

    virtual std::chrono::steady_clock::time_point Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace pinnacove::search
