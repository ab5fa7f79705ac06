// The updater service with the real HTTP client against the stand-in release host
// (tests/support/http_peer.py, HTTPS with its test CA, as peer.test and as mirror.test): the
// manifest check, the download through a redirect to a second host, the signature check on
// the held file, and the installer's start. Natively a recording launcher stands in for the
// start; under Wine a small stub installer really runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/http/curl_testing.h"
#include "framework/http/http_test_run.h"
#include "support/http_peer.h"
#include "support/minisign_fixture.h"
#include "support/test_app.h"
#include "updater/service/updater_service.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pinnacove::updater {
namespace {

using namespace std::chrono_literals;
using framework::http::testing::RunTask;
using nlohmann::json;
using pinnacove::testing::Base64;
using pinnacove::testing::HttpPeer;
using pinnacove::testing::MinisignKey;

std::string ReadFile(const std::filesystem::path& path) {
    // A file that does not exist reads as an empty string, so a missing marker shows up as a
    // failed comparison and not as an exception.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The downloads folders this process can see under the temporary folder.
int DownloadFolders() {
    // The count takes in folders left by other runs, so the tests compare it with a count taken
    // earlier and never with a fixed number. If the temporary folder cannot be opened, the error
    // code is set and the loop does not run.
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
        if (entry.path().filename().string().starts_with("pinnacove-update-")) ++count;
    }
    return count;
}

std::string Installer() {
#ifdef _WIN32
    // Built beside this program; under Wine its Unix path is reached through drive Z:.
    std::string path = PINNACOVE_STUB_INSTALLER;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    return ReadFile(path);
#else
    return "MZ a stand-in installer " + std::string(300000, 'i');
#endif
}

// Holds the peer, a signing key and the records that the service's callbacks fill in. The
// callbacks capture the fixture by pointer, so a service must not be used after its test has
// ended.
class ReleaseHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // The fatal failure leaves SetUp before Reset, and GoogleTest then does not run the test's
        // body.
        if (!HttpPeer::Find(m_peer, why)) GTEST_FAIL() << why;
        m_peer.Reset();
    }

    std::string Url(const std::string& host, const std::string& path) const { return m_peer.HttpsUrl(host, path); }

    // Builds a service that believes it is version 1.2.0 and trusts the fixture's key. The network
    // goes to the local peer, and the end of the program is replaced by an entry in m_steps.
    std::shared_ptr<UpdaterService> Service(std::vector<std::string> endpoints,
                                            std::chrono::milliseconds timeout = 30s) {
        UpdaterEnvironment environment;
        environment.currentVersion = "1.2.0";
        environment.makeClient = [this](framework::http::ClientOptions options) {
            framework::http::testing::CurlTestOverrides overrides;
            overrides.caFile = m_peer.CaFile();
            for (const char* host : {"peer.test", "mirror.test"})
                overrides.resolve.push_back(std::string(host) + ":" + std::to_string(m_peer.HttpsPort()) +
                                            ":127.0.0.1");
            return framework::http::testing::MakeCurlClientForTests(std::move(options), std::move(overrides));
        };
#ifdef _WIN32
        environment.platform = CreateSystemInstallerPlatform();
#else
        environment.platform =
            CreateSystemInstallerPlatform([this](const std::string& path, const std::vector<std::string>& arguments) {
                // The file is read at the moment of the start, so the test sees what an installer
                // would have been run from, not what was downloaded earlier.
                m_launchedBytes = ReadFile(path);
                m_launchedArguments = arguments;
                return Status();
            });
#endif
        // A real exit would end the test program, so the call is only noted, and its place in
        // m_steps shows when it came.
        environment.exitForInstaller = [this] { m_steps.push_back("exit"); };
        framework::UpdaterPluginConfig config;
        config.pubkey = m_key.PublicKeyConfig();
        UpdaterBuilder builder(config, std::move(environment));
        EXPECT_TRUE(builder.Endpoints(std::move(endpoints)));
        builder.Timeout(timeout).OnBeforeExit([this] { m_steps.push_back("beforeExit"); });
        auto service = builder.Build();
        EXPECT_TRUE(service) << service.error();
        return *service;
    }

    // Offers version 1.3.0 at the given path. Its installer URL on peer.test answers with a
    // redirect to /files/setup.exe on mirror.test, and that last path is left for the test to
    // route. The signature is passed in separately, so it need not fit the file served.
    void ServeManifest(const std::string& path, const std::string& signature) {
        const json manifest = {
            {"version", "1.3.0"},
            {"notes", "notes"},
            {"pub_date", "2025-01-31T08:05:09Z"},
            {"platforms",
             {{"windows-x86_64-nsis", {{"url", Url("peer.test", "/download/setup.exe")}, {"signature", signature}}}}}};
        m_peer.Route({{"path", path}, {"body", manifest.dump()}});
        m_peer.Route({{"path", "/download/setup.exe"},
                      {"status", 302},
                      {"headers", json::array({json::array({"Location", Url("mirror.test", "/files/setup.exe")})})}});
    }

    Status Install(const Update& update) {
        return RunTask(update.service->DownloadAndInstall(
            update, [this](std::uint64_t chunk, std::optional<std::uint64_t>) { m_downloaded += chunk; },
            [this] { m_steps.push_back("downloaded"); }));
    }

    HttpPeer m_peer;
    MinisignKey m_key;
    std::vector<std::string> m_steps;
    std::uint64_t m_downloaded = 0;
    std::string m_launchedBytes;
    std::vector<std::string> m_launchedArguments;
};

TEST_F(ReleaseHost, ACheckFillsThePlaceholdersAndFindsTheNewerVersion) {
    // A check does not fetch the installer, so a signature over any bytes will do here.
    ServeManifest("/windows/x86_64/1.2.0", m_key.Signature("x"));
    // Plain and percent-encoded placeholders are mixed in one URL. They fill to
    // /windows/x86_64/1.2.0?kind=nsis, and the peer's route is given without the query.
    auto service = Service({Url("peer.test", "/{{target}}/%7B%7Barch%7D%7D/{{current_version}}?kind={{bundle_type}}")});
    auto found = RunTask(service->Check());
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(found.value());
    EXPECT_EQ(found.value()->version, "1.3.0");
    EXPECT_EQ(found.value()->currentVersion, "1.2.0");
    // The update's target joins system and architecture, whereas the {{target}} placeholder stands
    // for "windows" alone.
    EXPECT_EQ(found.value()->target, "windows-x86_64");
    EXPECT_EQ(found.value()->downloadUrl, Url("peer.test", "/download/setup.exe"));
    const auto log = m_peer.Log();
    // One request means that the check read the manifest and stopped there.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/windows/x86_64/1.2.0?kind=nsis");
    EXPECT_EQ(log[0].Header("User-Agent"), "Pinnacove/1.2.0");
}

TEST_F(ReleaseHost, StatusesOfTheManifestRequest) {
    m_peer.Route({{"path", "/none"}, {"status", 204}});
    m_peer.Route({{"path", "/broken"}, {"status", 500}});
    // The stall of 5000 ms is longer than the client's limit of 1000 ms used below, so the limit
    // has to end the request.
    m_peer.Route({{"path", "/stall"}, {"status", 200}, {"body", "{}"}, {"stall_ms", 5000}});
    ServeManifest("/good", m_key.Signature("x"));

    // The second endpoint has a newer version to offer, so an empty result shows that a 204 ends
    // the search.
    auto none = RunTask(Service({Url("peer.test", "/none"), Url("peer.test", "/good")})->Check());
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none.value()) << "204 is no update, and the next endpoint is not asked";

    // With a single endpoint there is nothing to fall back on, and its error becomes the result of
    // the check.
    auto missing = RunTask(Service({Url("peer.test", "/missing")})->Check());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "the server answered with status 404");

    // The silent port and the status 500 both count as failures, and the check moves on until
    // /good answers. The limit of 1500 ms keeps the wait for the silent port short.
    auto failover = RunTask(Service({"https://127.0.0.1:" + std::to_string(m_peer.SilentPort()) + "/x",
                                     Url("peer.test", "/broken"), Url("peer.test", "/good")},
                                    1500ms)
                                ->Check());
    ASSERT_TRUE(failover) << failover.error();
    EXPECT_TRUE(failover.value());

    const auto start = std::chrono::steady_clock::now();
    auto stalled = RunTask(Service({Url("peer.test", "/stall")}, 1000ms)->Check());
    ASSERT_FALSE(stalled);
    // 4500 ms lies below the stall of 5000 ms, so a pass means that the limit ended the request,
    // and it leaves 3500 ms of slack for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4500ms) << "the total limit covers the body";
}

TEST_F(ReleaseHost, AnInstallFollowsTheRedirectVerifiesAndStartsTheHeldFile) {
    const std::string installer = Installer();
    ServeManifest("/m", m_key.Signature(installer));
    m_peer.Route({{"path", "/files/setup.exe"}, {"body_base64", Base64(installer)}});
    auto found = RunTask(Service({Url("peer.test", "/m")})->Check());
    ASSERT_TRUE(found && found.value()) << (found ? "no update" : found.error());
    // Counted after the check and before the install, so the difference at the end belongs to this
    // install.
    const int foldersBefore = DownloadFolders();
#ifdef _WIN32
    pinnacove::testing::TempDir markerDir;
    const auto marker = markerDir.path() / "installed.txt";
    // The installer is started as a child of this process and inherits the variable, so it has to
    // be set before the install.
    SetEnvironmentVariableW(L"PINNACOVE_STUB_INSTALLER_MARKER", marker.wstring().c_str());
#endif
    const Status installed = Install(*found.value());
    ASSERT_TRUE(installed) << installed.error();
    // The body of the redirect is not counted, only the bytes of the file itself.
    EXPECT_EQ(m_downloaded, installer.size());
    // The order matters: the download is complete before the program is told to prepare its exit,
    // and the exit itself comes last.
    EXPECT_EQ(m_steps, (std::vector<std::string>{"downloaded", "beforeExit", "exit"}));
    const auto log = m_peer.Log();
    // The three requests are the manifest, the redirect on peer.test and the file on mirror.test.
    ASSERT_EQ(log.size(), 3u);
    // The 12 characters are "mirror.test" and the colon; the port after them changes with the
    // peer.
    EXPECT_EQ(log[2].Header("Host").substr(0, 12), "mirror.test:") << "the second host";
#ifdef _WIN32
    // Waits up to 500 * 20 ms = 10 s for the marker, since the installer runs on its own. A file
    // can exist before its content is written, hence the further pause before it is read.
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ReadFile(marker), "/P\n/R\n");
#else
    EXPECT_EQ(m_launchedBytes, installer);
    EXPECT_EQ(m_launchedArguments, (std::vector<std::string>{"/P", "/R"}));
#endif
    EXPECT_EQ(DownloadFolders(), foldersBefore + 1) << "the started installer keeps its file";
}

TEST_F(ReleaseHost, ATamperedOrMisdirectedDownloadIsDeletedAndNeverStarted) {
    const std::string installer = Installer();
    std::string tampered = installer;
    // One bit in the middle is changed and the size stays the same, so the signature is the only
    // thing that can tell the two files apart.
    tampered[tampered.size() / 2] ^= 0x01;
    // Taken once for all the cases: a folder left behind by one case would make its own check
    // fail.
    const int foldersBefore = DownloadFolders();
#ifdef _WIN32
    pinnacove::testing::TempDir markerDir;
    const auto marker = markerDir.path() / "installed.txt";
    SetEnvironmentVariableW(L"PINNACOVE_STUB_INSTALLER_MARKER", marker.wstring().c_str());
#endif
    struct Case {
        const char* name;
        json route;
        std::string cause;
    };
    // An empty cause means that the install has to fail but its message is not compared.
    const std::vector<Case> cases = {
        {"one flipped byte",
         {{"path", "/files/setup.exe"}, {"body_base64", Base64(tampered)}},
         "the installer is refused: the signature does not match the file"},
        {"a redirect to plain http",
         {{"path", "/files/setup.exe"},
          {"status", 302},
          {"headers", json::array({json::array({"Location", m_peer.HttpUrl("/files/other.exe")})})}},
         ""},
        {"a 404", {{"path", "/files/setup.exe"}, {"status", 404}}, "the server answered with status 404"},
    };
    for (const Case& c : cases) {
        ServeManifest("/m", m_key.Signature(installer));
        m_peer.Route(c.route);
        // The target of the plain http redirect serves the genuine installer with a matching
        // signature. If the client followed the redirect, the install would succeed and the case
        // would fail, so the refusal has to come from the change of scheme.
        m_peer.Route({{"path", "/files/other.exe"}, {"body_base64", Base64(installer)}});
        auto found = RunTask(Service({Url("peer.test", "/m")})->Check());
        ASSERT_TRUE(found && found.value()) << c.name;
        // Without this, steps noted in an earlier case would be taken for this one's.
        m_steps.clear();
        const Status installed = Install(*found.value());
        ASSERT_FALSE(installed) << c.name;
        if (!c.cause.empty()) {
            EXPECT_EQ(installed.error(), c.cause) << c.name;
        }
        // "downloaded" is not ruled out, since the flipped file may arrive complete before it is
        // refused. What must not happen is the step that prepares the exit.
        EXPECT_TRUE(std::find(m_steps.begin(), m_steps.end(), "beforeExit") == m_steps.end()) << c.name;
        EXPECT_EQ(DownloadFolders(), foldersBefore) << c.name << ": the download and its folder are gone";
    }
#ifdef _WIN32
    // A wrongly started stub would need a moment to write its marker, so its absence counts only
    // after this pause.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the stub never ran";
#else
    // Only the recording launcher fills this string, and it is not cleared between the cases, so
    // one check covers them all.
    EXPECT_TRUE(m_launchedBytes.empty()) << "nothing was started";
#endif
}

}  // namespace
}  // namespace pinnacove::updater
