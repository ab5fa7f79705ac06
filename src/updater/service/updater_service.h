#pragma once
// The updater service: fetches the release manifest from the endpoints, offers a newer
// version for this platform, downloads its installer, checks the installer's minisign
// signature against the configured public key and starts it. Built through UpdaterBuilder;
// immutable afterwards and usable from any thread.
//
// The release host answers GET <endpoint> (placeholders filled in, see manifest.h) with a
// manifest (any 2xx but 204), 204 for "no update"; a transport failure or a 5xx goes on to
// the next endpoint. The platform entry is "windows-x86_64-nsis", then "windows-x86_64", then
// the manifest's top-level url and signature. Endpoints must be https unless insecure
// transport is allowed; the installer's address and every redirect of its download are https
// only. Every request has one total time limit, the body included.
#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "base/result.h"
#include "framework/http/http_client.h"
#include "framework/plugins/updater_plugin.h"
#include "updater/service/installer_platform.h"
#include "updater/service/update_date.h"

namespace pinnacove::updater {

template <class T>
using Task = boost::asio::awaitable<T>;

inline constexpr const char* kUpdateOs = "windows";
inline constexpr const char* kUpdateArch = "x86_64";
inline constexpr const char* kUpdateTarget = "windows-x86_64";
inline constexpr const char* kInstallerKind = "nsis";

// The installer's arguments for each install mode (the installer's own switches).
std::vector<std::string> InstallerArguments(framework::UpdaterInstallMode mode);

using HttpClientFactory =
    std::function<Result<std::shared_ptr<framework::http::Client>>(framework::http::ClientOptions)>;

// What the service needs from its surroundings.
struct UpdaterEnvironment {
    std::string currentVersion;
    HttpClientFactory makeClient;
    std::shared_ptr<InstallerPlatform> platform;
    // Ends the program after the installer has started (the framework's exit, code 0).
    std::function<void()> exitForInstaller;
};

class UpdaterService;

// A found update: what is reported, and what the installation needs.
struct Update {
    std::string version;
    std::string currentVersion;
    std::string target;
    std::optional<std::string> body;
    std::optional<UpdateDate> date;
    std::string downloadUrl;
    std::string signature;  // base64 of the .minisig file
    std::shared_ptr<const UpdaterService> service;
};

using ChunkCallback = std::function<void(std::uint64_t chunkLength, std::optional<std::uint64_t> contentLength)>;

class UpdaterService : public std::enable_shared_from_this<UpdaterService> {
public:
    struct Settings {
        std::vector<std::string> endpoints;
        std::string pubkey;
        framework::UpdaterInstallMode installMode = framework::UpdaterInstallMode::Passive;
        bool allowInsecureTransport = false;
        std::chrono::milliseconds timeout{30000};
        std::function<void()> beforeExit;
    };
    UpdaterService(Settings settings, UpdaterEnvironment environment);

    // The update, or none when the release host offers nothing newer.
    Task<Result<std::optional<Update>>> Check() const;

    // Downloads `update`'s installer (calling `onChunk` for every piece and `onDownloaded` once
    // the body has ended), verifies it, calls the before-exit hook, starts the installer and
    // asks the program to exit. Nothing unverified is ever started.
    Task<Status> DownloadAndInstall(const Update& update, ChunkCallback onChunk,
                                    std::function<void()> onDownloaded) const;

    const Settings& GetSettings() const { return m_settings; }

private:
    Result<std::shared_ptr<framework::http::Client>> Client(bool httpsRedirectsOnly) const;
    Settings m_settings;
    UpdaterEnvironment m_environment;
};

// Starts from the service's reading of its settings entry; each setter replaces that part.
class UpdaterBuilder {
public:
    UpdaterBuilder(const framework::UpdaterPluginConfig& config, UpdaterEnvironment environment);
    // Refuses endpoints that are not https while insecure transport is not allowed.
    Status Endpoints(std::vector<std::string> urls);
    UpdaterBuilder& Pubkey(std::string pubkey);
    UpdaterBuilder& Timeout(std::chrono::milliseconds timeout);
    UpdaterBuilder& OnBeforeExit(std::function<void()> hook);
    // Fails when the public key cannot be read or the environment lacks a part.
    Result<std::shared_ptr<UpdaterService>> Build();

private:
    UpdaterService::Settings m_settings;
    UpdaterEnvironment m_environment;
};

}  // namespace pinnacove::updater
