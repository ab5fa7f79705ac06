/*
 * Finds a newer release and installs it. The builder gathers settings and moves them into a shared
 * service; a check asks the endpoints in order until one gives a final answer, and the update it
 * returns carries a pointer to the service that found it. Installing streams the installer into a
 * file, verifies the signature over the bytes read back from that file, and only then launches it.
 * Both operations are coroutines that leave the service's members unchanged.
 */
#include "updater/service/updater_service.h"

#include <boost/asio/use_awaitable.hpp>

#include "updater/service/manifest.h"
#include "updater/service/minisign.h"
#include "updater/service/semver.h"

namespace pinnacove::updater {
namespace {

namespace http = framework::http;

constexpr std::uint64_t kManifestLimit = 1u << 20;        // 1 MiB of JSON
constexpr std::uint64_t kInstallerLimit = 1024ull << 20;  // 1 GiB
constexpr int kMaxRedirects = 5;

bool IsHttps(std::string_view url) {
    if (url.size() < 8) return false;
    std::string scheme(url.substr(0, 8));
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return scheme == "https://";
}

std::string StatusText(long status) {
    return "the server answered with status " + std::to_string(status);
}

}  // namespace

std::vector<std::string> InstallerArguments(framework::UpdaterInstallMode mode) {
    switch (mode) {
        case framework::UpdaterInstallMode::Passive:
            return {"/P", "/R"};
        case framework::UpdaterInstallMode::Quiet:
            return {"/S", "/R"};
        case framework::UpdaterInstallMode::BasicUi:
            return {"/R"};
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

UpdaterService::UpdaterService(Settings settings, UpdaterEnvironment environment)
    : m_settings(std::move(settings)), m_environment(std::move(environment)) {}

// Makes a new client for each call. `httpsRedirectsOnly` overrides the insecure-transport setting:
// a check passes false, so its redirects may go to http where the setting permits it, while a
// download passes true and is held to https whatever the setting says.
Result<std::shared_ptr<http::Client>> UpdaterService::Client(bool httpsRedirectsOnly) const {
    http::ClientOptions options;
    options.userAgent = "Pinnacove/" + m_environment.currentVersion;
    options.limits.total = m_settings.timeout;
    const bool insecure = m_settings.allowInsecureTransport && !httpsRedirectsOnly;
    // The lambda copies `insecure` because the client goes on using it after this method has
    // returned.
    options.redirects = http::RedirectPolicy::Approved(
        kMaxRedirects, [insecure](const std::string&, const std::string& to) { return insecure || IsHttps(to); });
    return m_environment.makeClient(std::move(options));
}

// An endpoint's answer has one of three effects. A transport failure, a 5xx or an unreadable body
// moves on to the next endpoint; a 204 or a version that is not newer ends the check with no
// update; any other status outside 2xx, a bad manifest or a bad version ends it with an error. So
// a 404 from the first endpoint is final even when a second one is configured.
Task<Result<std::optional<Update>>> UpdaterService::Check() const {
    using Outcome = Result<std::optional<Update>>;
    auto current = ParseSemver(m_environment.currentVersion);
    if (!current) co_return Outcome(Err("the running version is not readable: " + current.error()));
    auto client = Client(false);
    if (!client) co_return Outcome(Err("cannot set up the HTTP client: " + client.error()));
    const PlaceholderValues placeholders{m_environment.currentVersion, kUpdateOs, kUpdateArch, kInstallerKind};
    const std::vector<std::string> platformKeys = {std::string(kUpdateTarget) + "-" + kInstallerKind, kUpdateTarget};

    // Returned as it stands when the endpoint list is empty; otherwise each path that moves on
    // replaces it, and the last endpoint's failure is the one reported.
    std::string lastFailure = "no endpoint is configured";
    for (const std::string& endpoint : m_settings.endpoints) {
        http::Request request;
        request.url = FillEndpointPlaceholders(endpoint, placeholders);
        request.headers = {{"Accept", "application/json"}};
        std::unique_ptr<http::Exchange> exchange = (*client)->Start(std::move(request));
        auto head = co_await exchange->Head();
        if (!head) {
            lastFailure = head.error().text;
            continue;
        }
        const long status = head->status;
        if (status >= 500) {
            lastFailure = StatusText(status);
            continue;
        }
        // Must come before the 2xx test, which 204 would pass, sending a response without content
        // on to the manifest parser.
        if (status == 204) co_return Outcome(std::optional<Update>());
        if (status < 200 || status > 299) co_return Outcome(Err(StatusText(status)));
        auto body = co_await http::ReadWholeBody(*exchange, head.value(), kManifestLimit);
        if (!body) {
            lastFailure = body.error().text;
            continue;
        }
        auto manifest = ParseReleaseManifest(body.value(), platformKeys);
        if (!manifest) co_return Outcome(Err(manifest.error()));
        auto offered = ParseSemver(manifest->version);
        if (!offered) co_return Outcome(Err("the release manifest's " + offered.error()));
        // Equal and older versions both count as no update. With 1.4.0 running, 1.4.0-beta.2 sorts
        // below it and is not offered; with 1.9.0 running, 1.10.0 is offered because the numbers
        // are compared, not the text.
        if (CompareSemver(*offered, *current) <= 0) co_return Outcome(std::optional<Update>());
        Update update;
        update.version = manifest->version;
        update.currentVersion = m_environment.currentVersion;
        update.target = kUpdateTarget;
        update.body = manifest->notes;
        update.date = manifest->pubDate;
        update.downloadUrl = manifest->url;
        update.signature = manifest->signature;
        // Keeps the service alive for as long as the update exists. This needs a service owned by
        // a shared_ptr, which is how the builder creates it.
        update.service = shared_from_this();
        co_return Outcome(std::optional<Update>(std::move(update)));
    }
    co_return Outcome(Err(lastFailure));
}

// `update` is a reference that is read again after the coroutine has been suspended, so the caller
// must keep it, and the service, alive until the task ends.
Task<Status> UpdaterService::DownloadAndInstall(const Update& update, ChunkCallback onChunk,
                                                std::function<void()> onDownloaded) const {
    // Everything that can be refused before a byte arrives is refused first.
    if (!IsHttps(update.downloadUrl)) co_return Status(Err("the installer's address is not https"));
    auto key = ParseMinisignPublicKey(m_settings.pubkey);
    if (!key) co_return Status(Err(key.error()));
    auto signature = ParseMinisignSignature(update.signature);
    if (!signature) co_return Status(Err(signature.error()));
    auto verifier = MinisignVerifier::Begin(*key, *signature);
    if (!verifier) co_return Status(Err(verifier.error()));
    auto client = Client(true);
    if (!client) co_return Status(Err("cannot set up the HTTP client: " + client.error()));

    http::Request request;
    request.url = update.downloadUrl;
    std::unique_ptr<http::Exchange> exchange = (*client)->Start(std::move(request));
    auto head = co_await exchange->Head();
    if (!head) co_return Status(Err(head.error().text));
    if (head->status < 200 || head->status > 299) co_return Status(Err(StatusText(head->status)));
    const std::optional<std::uint64_t> contentLength = head->ContentLength();

    auto download = m_environment.platform->CreateDownload("pinnacove-" + update.version + "-setup.exe");
    if (!download) co_return Status(Err(download.error()));
    InstallerDownload& file = **download;
    // The byte callback can only answer true or false, so the reason for a failed write is kept
    // here. The locals it captures by reference live in the coroutine's frame until the download
    // is over.
    Status written;
    std::function<bool(std::string_view)> onBytes = [&](std::string_view bytes) {
        written = file.Write(bytes);
        if (!written) return false;
        onChunk(bytes.size(), contentLength);
        return true;
    };
    auto body = co_await http::ReadBody(*exchange, head.value(), kInstallerLimit, onBytes);
    if (!body) co_return Status(Err(body.error().text));
    // A write failure is recorded here and need not show in `body`; both must be good before the
    // download is announced as complete.
    if (!written) co_return written;
    onDownloaded();

    // The order matters: hold the file, read it back, finish the verification, launch. The
    // verifier is fed from the held file and not from the network chunks, so the signature is
    // checked against what was stored.
    if (auto held = file.Hold(); !held) co_return held;
    if (auto read = file.ReadHeld([&](std::string_view bytes) { verifier->Update(bytes); }); !read) co_return read;
    if (auto verified = verifier->Finish(); !verified)
        co_return Status(Err("the installer is refused: " + verified.error()));

    // Runs after verification, so a refused installer never triggers the hook. It also runs before
    // the launch, so a launch failure is reported after the hook has been called.
    if (m_settings.beforeExit) m_settings.beforeExit();
    if (auto started = file.Launch(InstallerArguments(m_settings.installMode)); !started) co_return started;
    if (m_environment.exitForInstaller) m_environment.exitForInstaller();
    co_return Status();
}

// The timeout and the before-exit hook are not taken from the configuration; they stay at 30,000
// ms and empty until their setters are called.
UpdaterBuilder::UpdaterBuilder(const framework::UpdaterPluginConfig& config, UpdaterEnvironment environment)
    : m_environment(std::move(environment)) {
    m_settings.endpoints = config.endpoints;
    m_settings.pubkey = config.pubkey;
    m_settings.installMode = config.installMode;
    m_settings.allowInsecureTransport = config.allowInsecureTransport;
}

// All or nothing: the whole list is checked before it replaces the old one, so one refused address
// leaves the previous endpoints in place. An empty list is accepted, and a later check then fails
// for want of an endpoint.
Status UpdaterBuilder::Endpoints(std::vector<std::string> urls) {
    if (!m_settings.allowInsecureTransport) {
        for (const std::string& url : urls) {
            if (!IsHttps(url))
                return Err("the endpoint `" + url +
                           "` does not use https, and insecure transport is not allowed in the configuration");
        }
    }
    m_settings.endpoints = std::move(urls);
    return {};
}

UpdaterBuilder& UpdaterBuilder::Pubkey(std::string pubkey) {
    m_settings.pubkey = std::move(pubkey);
    return *this;
}

UpdaterBuilder& UpdaterBuilder::Timeout(std::chrono::milliseconds timeout) {
    m_settings.timeout = timeout;
    return *this;
}

UpdaterBuilder& UpdaterBuilder::OnBeforeExit(std::function<void()> hook) {
    m_settings.beforeExit = std::move(hook);
    return *this;
}

// Parses the key only to reject a bad one early; the service keeps the text and parses it again
// for each installation. Success moves the settings and environment out, so a builder yields one
// service, while a failed call leaves them in place.
Result<std::shared_ptr<UpdaterService>> UpdaterBuilder::Build() {
    if (auto key = ParseMinisignPublicKey(m_settings.pubkey); !key) return std::move(key).takeError();
    if (!m_environment.makeClient) return Err("no HTTP client is available");
    if (!m_environment.platform) return Err("no installer platform is available");
    return std::make_shared<UpdaterService>(std::move(m_settings), std::move(m_environment));
}

}  // namespace pinnacove::updater
