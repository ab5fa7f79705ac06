#pragma once
// The engine's SDK library: the shipped file and its copy in the local data folder, loading it
// into a function table, and the two calls that load it by themselves instead of going through
// the IPC worker (the engine's status and a file's run count). Nothing is kept between calls;
// any thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/app.h"
#include "search/everything/sdk_api.h"

namespace pinnacove::search {

inline constexpr std::string_view kSdkLibraryName = "Everything64.dll";

// Where the shipped library may be, in the order tried. A base left empty could not be
// determined and is not tried.
struct SdkLocations {
    std::optional<std::filesystem::path> resolvedResource;  // the framework's resolution of the folder
    std::optional<std::filesystem::path> resourceDir;       // joined with resources/everything/Everything-SDK/dll
    std::filesystem::path developmentDir;                   // joined with the same four names
};

// The shipped locations of this program: its executable's folder, and the source tree's.
SdkLocations ShippedSdkLocations();

// Copies the shipped library into <local data>/everything-sdk unless the copy is up to date
// (same length and not older); the copy's path, or the failure text.
Result<std::filesystem::path> PrepareEverythingSdk(const SdkLocations& locations,
                                                   const Result<std::filesystem::path>& localDataDir);
Result<std::filesystem::path> PrepareEverythingSdk(const framework::AppHandle& app);

struct EverythingStatus {
    bool running = false;
    bool databaseLoaded = false;

    bool operator==(const EverythingStatus&) const = default;
};

using SdkLoader = std::function<Result<EverythingSdkApi>(const std::string& libraryPath)>;

// The library loaded by full path with its 26 exports resolved (Windows; elsewhere a failure).
Result<EverythingSdkApi> LoadEverythingSdk(const std::string& libraryPath);

Result<EverythingStatus> QueryEverythingStatus(const SdkLoader& load, const std::string& libraryPath,
                                               const std::function<void(std::string_view)>& log);
Result<EverythingStatus> QueryEverythingStatus(const std::string& libraryPath, const framework::AppHandle& app);

// Raises the engine's run count of a file; the new count (callers ignore it) or the failure.
Result<std::uint32_t> IncrementEverythingRunCount(const std::string& libraryPath, const std::string& filePath);

}  // namespace pinnacove::search
