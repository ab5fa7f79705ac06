#include "search/everything/sdk_library.h"

#include <system_error>
#include <vector>

#include "app_shell/local_data/local_data.h"
#include "base/paths.h"
#include "base/process.h"
#include "search/everything/debug_log.h"
#include "search/everything/error_text.h"

#ifndef PINNACOVE_DEVELOPMENT_SDK_BASE
#define PINNACOVE_DEVELOPMENT_SDK_BASE "."
#endif

namespace pinnacove::search {
namespace fs = std::filesystem;

namespace {

fs::path SdkFolderUnder(const fs::path& base) {
    return base / "resources" / "everything" / "Everything-SDK" / "dll";
}

std::string Shown(const fs::path& path) {
    return PathToUtf8(path);
}

}  // namespace

SdkLocations ShippedSdkLocations() {
    SdkLocations locations;
    if (auto exe = ExecutablePath()) {
        // The framework resolves a resource's relative path in the executable's folder.
        locations.resolvedResource = exe->parent_path() / "everything" / "Everything-SDK" / "dll";
        locations.resourceDir = exe->parent_path();
    }
    // Programs run from a build tree find the library the build puts beside its executable.
    locations.developmentDir = PathFromUtf8(PINNACOVE_DEVELOPMENT_SDK_BASE);
    return locations;
}

Result<fs::path> PrepareEverythingSdk(const SdkLocations& locations, const Result<fs::path>& localDataDir) {
    std::vector<fs::path> tried;
    if (locations.resolvedResource) tried.push_back(*locations.resolvedResource);
    if (locations.resourceDir) tried.push_back(SdkFolderUnder(*locations.resourceDir));
    tried.push_back(SdkFolderUnder(locations.developmentDir));

    std::optional<fs::path> folder;
    for (const auto& candidate : tried) {
        std::error_code error;
        (void)fs::status(candidate, error);
        if (!error && fs::exists(candidate, error)) {
            folder = candidate;
            break;
        }
    }
    if (!folder) {
        std::string text = "Failed to locate packaged Everything SDK resources. Tried: ";
        for (std::size_t i = 0; i < tried.size(); ++i) {
            if (i > 0) text += " | ";
            text += Shown(tried[i]);
        }
        return Err(std::move(text));
    }
    const fs::path source = *folder / fs::path(std::string(kSdkLibraryName));
    std::error_code error;
    if (!fs::exists(source, error)) return Err("Everything SDK DLL is missing: " + Shown(source));

    if (!localDataDir) return Err(localDataDir.error());
    const fs::path targetRoot = *localDataDir / "everything-sdk";
    fs::create_directories(targetRoot, error);
    if (error) return Err("Failed to create SDK target root " + Shown(targetRoot) + ": " + OsErrorText(error));
    const fs::path target = targetRoot / fs::path(std::string(kSdkLibraryName));

    bool copy = true;
    std::error_code targetError;
    (void)fs::file_size(target, targetError);
    if (!targetError) {
        const auto sourceSize = fs::file_size(source, error);
        const auto sourceTime = error ? fs::file_time_type{} : fs::last_write_time(source, error);
        if (error) return Err("Failed to read source metadata " + Shown(source) + ": " + OsErrorText(error));
        const auto targetSize = fs::file_size(target, error);
        const auto targetTime = error ? fs::file_time_type{} : fs::last_write_time(target, error);
        if (error) return Err("Failed to read destination metadata " + Shown(target) + ": " + OsErrorText(error));
        copy = !(sourceSize == targetSize && targetTime >= sourceTime);
    }
    if (copy) {
        // Copied beside the target and renamed over it: the mingw runtime's copy_file refuses
        // to overwrite an existing file, and a rename never leaves half a library behind.
        const fs::path partial = targetRoot / "Everything64.dll.partial";
        fs::remove(partial, error);
        fs::copy_file(source, partial, error);
        if (!error) fs::rename(partial, target, error);
        if (error) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            return Err("Failed to copy Everything SDK DLL " + Shown(source) + " -> " + Shown(target) + ": " +
                       OsErrorText(error));
        }
    }
    return target;
}

Result<fs::path> PrepareEverythingSdk(const framework::AppHandle& app) {
    return PrepareEverythingSdk(ShippedSdkLocations(), local_data::AppLocalDataDir(app));
}

Result<EverythingStatus> QueryEverythingStatus(const SdkLoader& load, const std::string& libraryPath,
                                               const std::function<void(std::string_view)>& log) {
    auto sdk = load(libraryPath);
    if (!sdk) return std::move(sdk).takeError();
    const std::uint32_t major = sdk->fn.GetMajorVersion();
    const std::uint32_t code = sdk->fn.GetLastError();
    log("ipc inspect: major_version=" + std::to_string(major) + " error_code=" + std::to_string(code));
    if (major != 0) {
        const bool loaded = sdk->fn.IsDBLoaded() != 0;
        const std::uint32_t code2 = sdk->fn.GetLastError();
        log(std::string("ipc inspect: database_loaded=") + (loaded ? "true" : "false") +
            " error_code=" + std::to_string(code2));
        if (loaded || code2 == 0) return EverythingStatus{true, loaded};
        if (code2 == 2) return EverythingStatus{false, false};
        return Err("Everything database status query failed (code=" + std::to_string(code2) +
                   "): " + std::string(StatusErrorText(code2)));
    }
    if (code == 0 || code == 2) return EverythingStatus{false, false};
    return Err("Everything status query failed (code=" + std::to_string(code) +
               "): " + std::string(StatusErrorText(code)));
}

Result<EverythingStatus> QueryEverythingStatus(const std::string& libraryPath, const framework::AppHandle& app) {
    return QueryEverythingStatus(LoadEverythingSdk, libraryPath,
                                 [&app](std::string_view line) { LogSearchDebug(app, line); });
}

}  // namespace pinnacove::search
