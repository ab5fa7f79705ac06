// The update commands, the start-up check and the stored record, through the program's
// dispatcher, against an in-process release host and installer files kept in memory.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "fake_release_host.h"
#include "framework/plugins/store.h"
#include "support/dispatch_call.h"
#include "support/minisign_fixture.h"
#include "support/test_app.h"
#include "updater/pending_store.h"
#include "updater/pending_update.h"
#include "updater/startup_check.h"
#include "updater/updater_config.h"
#include "updater/updater_context.h"

namespace pinnacove::updater {
namespace {

using nlohmann::json;
using pinnacove::testing::DispatchAndWait;
using pinnacove::testing::MinisignKey;
using testing::FakeInstallerFiles;
using testing::FakeReleaseHost;
using testing::FakeRoute;
using testing::InstallerFilesLog;

// With target windows, arch x86_64 and running version 1.0.9 filled in, this template becomes
// kManifestUrl below. Routes are registered under the filled-in address, while status answers
// repeat the template as it was configured, so a change to one constant has to be matched in the
// other.
constexpr const char* kEndpoint = "https://releases.test/{{target}}/{{arch}}/{{current_version}}.json";
constexpr const char* kManifestUrl = "https://releases.test/windows/x86_64/1.0.9.json";
constexpr const char* kInstallerUrl = "https://downloads.test/pinnacove-1.3.0-setup.exe";
constexpr auto kWait = std::chrono::seconds(20);

// Binary mode keeps the bytes as they are on disk, without newline translation. A file that cannot
// be opened gives an empty text, not an error.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Start has to run before Call, StoreRecord or Pending, because the app and the store collection
// exist only from then on. The host and the installer log are made with the fixture, so routes may
// be added before or after Start. The settings are handed over once per app; tests that need other
// settings start their own fixture.
class UpdaterCommands : public ::testing::Test {
protected:
    void Start(json pluginSettings) {
        auto context = std::make_shared<UpdaterContext>();
        context->pluginSettings = std::move(pluginSettings);
        // Every client the updater asks for is this same fake host, held by a shared pointer of
        // its own. The options it was asked with are kept on the host, which lets a test look at
        // the limits afterwards through LastOptions.
        context->makeClient = [host = m_host](framework::http::ClientOptions options) {
            host->SetOptions(std::move(options));
            return Result<std::shared_ptr<framework::http::Client>>(host);
        };
        context->platform = std::make_shared<FakeInstallerFiles>(m_files);
        context->startupDelay = std::chrono::milliseconds(0);
        // Progress events are kept as their bare payload, and other events as name, space,
        // payload. That is why install tests compare plain JSON while start-up tests expect a line
        // beginning with the event name. The lock is needed because commands may emit from another
        // thread than the one reading Events.
        context->emit = [this](const std::string& event, const std::string& payload) {
            std::lock_guard lock(m_eventsMutex);
            m_events.push_back(event == "pinnacove://updater-progress" ? payload : event + " " + payload);
        };
        m_stores = std::make_shared<framework::StoreCollection>(framework::StoreCollectionOptions{m_storeDir.path()});
        pinnacove::testing::TestAppOptions options;
        // The app is given the very context and store collection the fixture holds. A record
        // written by StoreRecord is therefore seen by the commands, and what they save lands in
        // m_storeDir, where StoredValue looks.
        options.configure = [context, stores = m_stores](framework::AppBuilder& builder) {
            builder.Manage(context).Manage(stores);
        };
        m_app = std::make_unique<pinnacove::testing::TestApp>(std::move(options));
    }
    // The public key is that of m_key, so only signatures made with m_key.Signature can pass for a
    // release served here. The transport flag is left out entirely unless asked for, which keeps
    // the default under test.
    json Configured(std::vector<std::string> endpoints = {kEndpoint}, bool insecure = false) const {
        json entry = {{"endpoints", endpoints}, {"pubkey", m_key.PublicKeyConfig()}};
        if (insecure) entry["dangerousInsecureTransportProtocol"] = true;
        return {{"updater", entry}};
    }
    // Serves the manifest form with a platforms table; the refusal test further down uses the flat
    // form with url and signature at the top. Calling it again replaces the earlier manifest. The
    // signature is taken as given and need not fit any installer, which the failure tests rely on.
    void ServeRelease(const std::string& version, const std::string& signature) {
        const json manifest = {{"version", version},
                               {"notes", "修复了若干问题"},
                               {"pub_date", "2025-01-31T08:05:09Z"},
                               {"platforms", {{"windows-x86_64", {{"url", kInstallerUrl}, {"signature", signature}}}}}};
        m_host->Route(kManifestUrl, FakeRoute{200, {manifest.dump()}});
    }
    // Failures are JSON too: a refused command answers with ok false and a JSON string, so tests
    // parse it before comparing the message.
    pinnacove::testing::CommandAnswer Call(const std::string& command) {
        return DispatchAndWait(m_app->handle(), command, json::object(), kWait);
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(m_eventsMutex);
        return m_events;
    }
    // Reads the file itself, not the open store, so it shows what was really saved. There are
    // three outcomes: nullopt when no file exists, a null value when the file has no record or is
    // not a readable object, and otherwise the record. Comparing with json() thus means the file
    // is there and the record is gone.
    std::optional<json> StoredValue() {
        const auto file = m_storeDir.path() / kUpdateStateStore;
        if (!std::filesystem::exists(file)) return std::nullopt;
        // The last argument turns exceptions off: broken text gives a discarded value, which is no
        // object and so falls into the null answer below.
        const json all = json::parse(ReadText(file), nullptr, false);
        if (!all.is_object() || !all.contains(kPendingUpdateKey)) return json();
        return all.at(kPendingUpdateKey);
    }
    // Save is what brings the value to the file that StoredValue reads. A failed ASSERT here ends
    // only this helper, not the calling test, which would go on without the record.
    void StoreRecord(const json& value) {
        auto store = m_stores->Open(kUpdateStateStore);
        ASSERT_TRUE(store);
        (*store)->Set(kPendingUpdateKey, value);
        ASSERT_TRUE((*store)->Save());
    }
    // The slot is the update held in the running app's memory and is separate from the stored
    // record. Installing needs the slot; check_persisted_update answers from the record, so one
    // can be full while the other is empty.
    PendingUpdate& Pending() { return m_app->handle().State<PendingUpdate>(); }

    MinisignKey m_key;
    std::shared_ptr<FakeReleaseHost> m_host = std::make_shared<FakeReleaseHost>();
    std::shared_ptr<InstallerFilesLog> m_files = std::make_shared<InstallerFilesLog>();
    pinnacove::testing::TempDir m_storeDir;
    std::shared_ptr<framework::StoreCollection> m_stores;
    std::mutex m_eventsMutex;
    std::vector<std::string> m_events;
    // Declared last so that it is destroyed first: the emit callback holds a bare pointer to the
    // fixture, and the events, their mutex and the store directory must outlive the app.
    std::unique_ptr<pinnacove::testing::TestApp> m_app;
};

// Calls the status function directly, without an app or a host. An unreadable entry reports no
// endpoints, while an endpoint that fails to parse leaves the whole list in the answer, the good
// address included. Plain http passes at this stage and is refused only when a check is made.
TEST(UpdaterConfiguration, MessagesComeInTheirOrder) {
    const std::string notConfigured = "此版本没有设置更新来源，不会检查更新。";
    struct Case {
        const char* name;
        json table;
        bool configured;
        std::vector<std::string> endpoints;
        std::string message;
    };
    // The blank key holds an ideographic space between ordinary ones, so trimming has to go beyond
    // ASCII to treat it as empty. A key with spaces around it still counts as set.
    const std::vector<Case> cases = {
        {"no entry", json::object(), false, {}, notConfigured},
        {"unreadable entry",
         {{"updater", {{"pubkey", 7}}}},
         false,
         {},
         "此版本的更新设置无效，不会检查更新：invalid updater setting `pubkey`: expected a text"},
        {"blank key, no endpoints",
         {{"updater", {{"pubkey", " \u3000 "}, {"endpoints", json::array()}}}},
         false,
         {},
         notConfigured},
        {"no endpoints", {{"updater", {{"pubkey", "a2V5"}}}}, false, {}, notConfigured},
        {"an endpoint the URL parser refuses",
         {{"updater", {{"pubkey", "a2V5"}, {"endpoints", {"https://ok.test/a.json", "https://[::1/x"}}}}},
         false,
         {"https://ok.test/a.json", "https://[::1/x"},
         ""},
        {"an http endpoint still counts as configured",
         {{"updater", {{"pubkey", " a2V5 "}, {"endpoints", {"http://127.0.0.1:9/latest.json"}}}}},
         true,
         {"http://127.0.0.1:9/latest.json"},
         "已检测到更新配置，可以直接检查更新。"},
    };
    for (const Case& c : cases) {
        const UpdaterConfigurationStatus status = ComputeConfigurationStatus(c.table, "1.2.0");
        EXPECT_EQ(status.configured, c.configured) << c.name;
        EXPECT_EQ(status.currentVersion, "1.2.0") << c.name;
        EXPECT_EQ(status.target, "windows-x86_64") << c.name;
        EXPECT_EQ(status.endpoints, c.endpoints) << c.name;
        ASSERT_TRUE(status.message) << c.name;
        // An empty message in the table marks the case whose text ends in the URL parser's own
        // words. Only the part up to the colon is compared, and since one case uses this, its
        // address can stand in the expected text.
        if (c.message.empty()) {
            EXPECT_TRUE(status.message->starts_with("更新地址 `https://[::1/x` 无法解析：")) << *status.message;
        } else {
            EXPECT_EQ(*status.message, c.message) << c.name;
        }
    }
}

TEST_F(UpdaterCommands, StatusOfABuildWithoutAnEntry) {
    Start(json::object());
    const auto answer = Call("get_updater_configuration_status");
    ASSERT_TRUE(answer.ok) << answer.json;
    // Compared as text and not as parsed JSON, so the order of the keys is part of what is
    // checked.
    EXPECT_EQ(answer.json, R"({"configured":false,"currentVersion":"1.0.9","target":"windows-x86_64","endpoints":[],)"
                           R"("message":"此版本没有设置更新来源，不会检查更新。"})");
}

TEST_F(UpdaterCommands, ACheckWithoutConfigurationAnswersAndForgetsTheRecord) {
    Start(json::object());
    StoreRecord({{"version", "1.3.0"}, {"currentVersion", "1.0.9"}, {"target", "windows-x86_64"}});
    // Shows that the record was readable to begin with; without this, the false answer after the
    // check could also come from a record that was never accepted.
    ASSERT_EQ(Call("check_persisted_update").json, "true");
    const auto answer = Call("check_for_app_update");
    ASSERT_TRUE(answer.ok) << answer.json;
    const json result = json::parse(answer.json);
    EXPECT_EQ(result["configured"], false);
    EXPECT_EQ(result["available"], false);
    EXPECT_TRUE(result["update"].is_null());
    EXPECT_EQ(result["message"], "此版本没有设置更新来源，不会检查更新。");
    EXPECT_EQ(StoredValue(), json()) << "the record is removed";
    EXPECT_EQ(Call("check_persisted_update").json, "false");
    EXPECT_TRUE(m_host->Requested().empty());
}

TEST_F(UpdaterCommands, AnHttpEndpointIsRefusedUnlessInsecureTransportIsAllowed) {
    Start(Configured({"http://releases.test/latest.json"}));
    // The status function calls such an endpoint configured, but the check refuses it with an
    // error, before any request goes out.
    const auto refused = Call("check_for_app_update");
    ASSERT_FALSE(refused.ok);
    EXPECT_TRUE(json::parse(refused.json).get<std::string>().starts_with("更新地址格式无效："));
    EXPECT_TRUE(m_host->Requested().empty());
}

TEST_F(UpdaterCommands, InsecureTransportAllowsAnHttpEndpoint) {
    Start(Configured({"http://releases.test/latest.json"}, true));
    m_host->Route("http://releases.test/latest.json", FakeRoute{204, {}});
    const auto answer = Call("check_for_app_update");
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(json::parse(answer.json)["message"], "当前已是最新版本。");
}

// The transport error and the 503 each move on to the next address. The 204 is a proper answer
// meaning no update, so the search ends there and the fourth address, which has no route, must not
// appear among the requests.
TEST_F(UpdaterCommands, EndpointsAreTriedInOrderPastTransportFailuresAnd5xx) {
    Start(Configured({"https://one.test/m.json", "https://two.test/m.json", "https://three.test/m.json",
                      "https://four.test/m.json"}));
    m_host->Route("https://one.test/m.json",
                  FakeRoute{0, {}, true, framework::http::HttpError{framework::http::ErrorKind::Transport, "refused"}});
    m_host->Route("https://two.test/m.json", FakeRoute{503, {"busy"}});
    m_host->Route("https://three.test/m.json", FakeRoute{204, {}});
    const auto answer = Call("check_for_app_update");
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(json::parse(answer.json)["available"], false);
    EXPECT_EQ(m_host->Requested(), (std::vector<std::string>{"https://one.test/m.json", "https://two.test/m.json",
                                                             "https://three.test/m.json"}));
    EXPECT_EQ(m_host->LastOptions().limits.total, std::chrono::milliseconds(30000));
}

TEST_F(UpdaterCommands, AllEndpointsFailingIsACheckFailure) {
    Start(Configured({"https://one.test/m.json", "https://two.test/m.json"}));
    m_host->Route("https://one.test/m.json", FakeRoute{500, {}});
    m_host->Route("https://two.test/m.json",
                  FakeRoute{0, {}, true, framework::http::HttpError{framework::http::ErrorKind::Timeout, "timed out"}});
    const auto answer = Call("check_for_app_update");
    ASSERT_FALSE(answer.ok);
    // Of the two failures, the 500 and then the timeout, the message carries the one that came
    // last.
    EXPECT_EQ(json::parse(answer.json), "检查更新失败：timed out");
}

// The file is read straight after the answer, with no waiting, so the record has to be on disk by
// the time the command answers. No route exists for the installer: a check neither downloads it
// nor compares it with the signature.
TEST_F(UpdaterCommands, AFoundUpdateIsStoredBeforeItIsAnsweredAndFillsTheSlot) {
    Start(Configured());
    ServeRelease("1.3.0", m_key.Signature("installer"));
    const auto answer = Call("check_for_app_update");
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json,
              R"({"configured":true,"available":true,"currentVersion":"1.0.9","target":"windows-x86_64",)"
              R"("endpoints":["https://releases.test/{{target}}/{{arch}}/{{current_version}}.json"],)"
              R"("update":{"version":"1.3.0","currentVersion":"1.0.9","target":"windows-x86_64",)"
              R"("body":"修复了若干问题","date":"2025-01-31 8:05:09.0 +00:00:00"},"message":"检测到可用更新。"})");
    // The record has no installer address and no signature, so it can remind the user of an update
    // but cannot be installed from. The date is stored in the displayed form, where the hour 08 of
    // the manifest has become 8.
    EXPECT_EQ(StoredValue(), (json{{"version", "1.3.0"},
                                   {"currentVersion", "1.0.9"},
                                   {"target", "windows-x86_64"},
                                   {"body", "修复了若干问题"},
                                   {"date", "2025-01-31 8:05:09.0 +00:00:00"}}));
    EXPECT_TRUE(Pending().Holds());
    EXPECT_EQ(Call("check_persisted_update").json, "true");

    // The same version again is nothing new: record and slot are emptied.
    ServeRelease("1.0.9", m_key.Signature("installer"));
    const auto latest = Call("check_for_app_update");
    ASSERT_TRUE(latest.ok) << latest.json;
    EXPECT_EQ(json::parse(latest.json)["update"], json());
    EXPECT_EQ(json::parse(latest.json)["message"], "当前已是最新版本。");
    EXPECT_FALSE(Pending().Holds());
    EXPECT_EQ(StoredValue(), json());
}

TEST_F(UpdaterCommands, AnInstallReportsEveryChunkAndStartsTheVerifiedInstaller) {
    Start(Configured());
    const std::string installer = std::string(100, 'a') + std::string(50, 'b') + std::string(25, 'c');
    ServeRelease("1.3.0", m_key.Signature(installer));
    // The three pieces arrive as separate chunks, so the running total goes 100, 150, 175. With no
    // length declared, content_length stays null in the started event and in each progress event.
    m_host->Route(kInstallerUrl, FakeRoute{200,
                                           {installer.substr(0, 100), installer.substr(100, 50), installer.substr(150)},
                                           /*declareLength=*/false});
    ASSERT_TRUE(Call("check_for_app_update").ok);
    m_events.clear();
    const auto answer = Call("install_app_update");
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, "null");
    EXPECT_EQ(Events(),
              (std::vector<std::string>{
                  R"({"event":"started","data":{"content_length":null}})",
                  R"({"event":"progress","data":{"chunk_length":100,"downloaded_length":100,"content_length":null}})",
                  R"({"event":"progress","data":{"chunk_length":50,"downloaded_length":150,"content_length":null}})",
                  R"({"event":"progress","data":{"chunk_length":25,"downloaded_length":175,"content_length":null}})",
                  R"({"event":"installing"})",
                  R"({"event":"beforeExit"})",
                  R"({"event":"finished"})",
              }));
    std::lock_guard lock(m_files->mutex);
    // Exactly one launch, with these two arguments in this order.
    EXPECT_EQ(m_files->launches, (std::vector<std::vector<std::string>>{{"/P", "/R"}}));
    EXPECT_EQ(m_files->bytes, installer);
    EXPECT_EQ(StoredValue(), json()) << "an installed update is forgotten";
}

TEST_F(UpdaterCommands, AnnouncedLengthIsPassedOn) {
    Start(Configured());
    ServeRelease("1.3.0", m_key.Signature("xyz"));
    m_host->Route(kInstallerUrl, FakeRoute{200, {"xyz"}});
    ASSERT_TRUE(Call("check_for_app_update").ok);
    m_events.clear();
    ASSERT_TRUE(Call("install_app_update").ok);
    // Stops the test here if events are missing, since the lines below index into the list.
    ASSERT_GE(Events().size(), 2u);
    EXPECT_EQ(Events()[0], R"({"event":"started","data":{"content_length":3}})");
    EXPECT_EQ(Events()[1],
              R"({"event":"progress","data":{"chunk_length":3,"downloaded_length":3,"content_length":3}})");
}

TEST_F(UpdaterCommands, ATamperedInstallerIsNeverStartedAndTheSlotStaysEmpty) {
    Start(Configured());
    // The real and the tampered text are both 18 bytes long, so a length comparison could not tell
    // them apart and only the signature can.
    const std::string installer = "the real installer";
    ServeRelease("1.3.0", m_key.Signature(installer));
    m_host->Route(kInstallerUrl, FakeRoute{200, {"the evil installer"}});
    ASSERT_TRUE(Call("check_for_app_update").ok);
    m_events.clear();
    const auto failed = Call("install_app_update");
    ASSERT_FALSE(failed.ok);
    const std::string message = "下载安装更新失败：the installer is refused: the signature does not match the file";
    EXPECT_EQ(json::parse(failed.json), message);
    const auto events = Events();
    ASSERT_FALSE(events.empty());
    // Ordered JSON keeps event before data, as the program sends them. The plain json type sorts
    // its keys and would put data first, and the texts would differ.
    EXPECT_EQ(events.back(), nlohmann::ordered_json({{"event", "error"}, {"data", {{"message", message}}}}).dump());
    // The installing event comes before the signature is found wrong, so seeing it does not mean
    // that an installer was started. The discard count below shows that the downloaded file was
    // dropped, once.
    EXPECT_EQ(events[events.size() - 2], R"({"event":"installing"})");
    {
        std::lock_guard lock(m_files->mutex);
        EXPECT_TRUE(m_files->launches.empty());
        EXPECT_EQ(m_files->discarded, 1);
    }
    // The record stays; the slot needs a new check.
    EXPECT_EQ(Call("check_persisted_update").json, "true");
    // The failed attempt has used up the slot, although the record is still there, so the second
    // attempt is refused for want of an update.
    const auto again = Call("install_app_update");
    EXPECT_EQ(json::parse(again.json), "没有待安装的更新，请先执行“检查更新”。");
}

TEST_F(UpdaterCommands, RefusalsBeforeTheDownloadSendOnlyTheError) {
    Start(Configured());
    struct Case {
        const char* name;
        std::string url;
        std::string signature;
        std::string cause;
    };
    // The check succeeds for all four releases, because address and signature are judged only at
    // installation. The base64 case ends in a colon and a space since the decoder's reason
    // follows, which is why messages are compared by their beginning.
    const std::vector<Case> cases = {
        {"an unsigned release", kInstallerUrl, "", "the signature is empty"},
        {"a signature that is no base64", kInstallerUrl, "@@@", "the signature is not valid base64: "},
        {"an http installer", "http://downloads.test/setup.exe", m_key.Signature("x"),
         "the installer's address is not https"},
        {"another key", kInstallerUrl, MinisignKey().Signature("x"), "the signature was made with another key"},
    };
    for (const Case& c : cases) {
        const json manifest = {{"version", "1.3.0"}, {"url", c.url}, {"signature", c.signature}};
        m_host->Route(kManifestUrl, FakeRoute{200, {manifest.dump()}});
        // A new check is needed in each round, because the failed installation before it left the
        // slot empty.
        ASSERT_TRUE(Call("check_for_app_update").ok) << c.name;
        m_events.clear();
        const auto failed = Call("install_app_update");
        ASSERT_FALSE(failed.ok) << c.name;
        EXPECT_TRUE(json::parse(failed.json).get<std::string>().starts_with("下载安装更新失败：" + c.cause))
            << c.name << ": " << failed.json;
        // A single event means that the refusal came before started was sent.
        ASSERT_EQ(Events().size(), 1u) << c.name;
        EXPECT_TRUE(Events()[0].starts_with(R"({"event":"error")")) << c.name;
    }
    std::lock_guard lock(m_files->mutex);
    EXPECT_EQ(m_files->created, 0) << "nothing was downloaded";
}

TEST_F(UpdaterCommands, ASecondInstallWhileOneRunsIsRefusedAndTheFirstGoesOn) {
    Start(Configured());
    // The first installation ends in a refused signature, so that the program stays up.
    const std::string installer = "slow installer";
    ServeRelease("1.3.0", m_key.Signature("another installer"));
    // The route holds back the installer until this turns true, which keeps the first installation
    // running for as long as the test needs it.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    m_host->Route(kInstallerUrl, FakeRoute{200, {installer}, true, std::nullopt, gate});
    ASSERT_TRUE(Call("check_for_app_update").ok);
    auto first = std::async(std::launch::async, [this] { return Call("install_app_update"); });
    // Waits up to 400 times 10 ms, about four seconds, for the first installation to reach its
    // download; only then is it sure to hold the guard. The check has already made a request, so
    // back() has an element to return.
    for (int i = 0; i < 400 && m_host->Requested().back() != kInstallerUrl; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_host->Requested().back(), kInstallerUrl);
    const auto second = Call("install_app_update");
    EXPECT_EQ(json::parse(second.json), "更新安装已在进行中，请稍候。");
    // The gate has to open before first.get(), or the first installation would stay in its
    // download until the wait in Call runs out.
    gate->store(true);
    const auto done = first.get();
    ASSERT_TRUE(done.answered);
    EXPECT_TRUE(json::parse(done.json).get<std::string>().starts_with("下载安装更新失败：")) << done.json;
    // The guard is free again: the next refusal is the empty slot's.
    EXPECT_EQ(json::parse(Call("install_app_update").json), "没有待安装的更新，请先执行“检查更新”。");
}

// The second round matters: if the first refusal kept the installation guard, the answer would be
// that an installation is already running. An empty slot also sends no error event, unlike the
// refusals that come after an update was taken.
TEST_F(UpdaterCommands, InstallingTwiceWithoutACheckFindsNothingBothTimes) {
    Start(Configured());
    for (int i = 0; i < 2; ++i) {
        const auto answer = Call("install_app_update");
        ASSERT_FALSE(answer.ok);
        EXPECT_EQ(json::parse(answer.json), "没有待安装的更新，请先执行“检查更新”。");
    }
    EXPECT_TRUE(Events().empty());
}

TEST_F(UpdaterCommands, StartUpAnnouncesOrClearsTheRememberedRecord) {
    Start(Configured());
    struct Case {
        const char* name;
        const char* version;
        const char* currentVersion;
        bool kept;
    };
    // The running version is 1.0.9. A record for 1.0.9 is already installed, and one made while
    // 1.0.8 ran is out of date even though it offers 1.3.0. Only a record made by 1.0.9 for a
    // different version is kept and announced.
    const Case cases[] = {
        {"already installed", "1.0.9", "1.0.8", false},
        {"made by another version", "1.3.0", "1.0.8", false},
        {"waiting for this version", "1.3.0", "1.0.9", true},
    };
    for (const Case& c : cases) {
        const json record = {{"version", c.version},
                             {"currentVersion", c.currentVersion},
                             {"target", "windows-x86_64"},
                             {"body", nullptr},
                             {"date", nullptr}};
        StoreRecord(record);
        m_events.clear();
        // Called directly on the test's thread, so its effects are complete when it returns and no
        // waiting is needed.
        detail::AnnounceOrClearPersistedUpdate(m_app->handle());
        EXPECT_EQ(StoredValue(), c.kept ? record : json()) << c.name;
        if (c.kept) {
            EXPECT_EQ(Events(),
                      (std::vector<std::string>{R"(pinnacove://update-available {"body":null,"version":"1.3.0"})"}));
        } else {
            EXPECT_TRUE(Events().empty()) << c.name;
        }
    }
    EXPECT_FALSE(Pending().Holds()) << "an announced record does not fill the slot";
}

TEST_F(UpdaterCommands, TheDelayedCheckStoresAnnouncesAndFillsTheSlot) {
    Start(Configured());
    ServeRelease("1.3.0", m_key.Signature("i"));
    // Runs the body of the delayed check on this thread with no delay. Unlike announcing a
    // remembered record, a real check also fills the slot, so an installation could follow at
    // once.
    detail::UpdateCheckThreadMain(m_app->handle(), std::chrono::milliseconds(0));
    EXPECT_EQ(
        Events(),
        (std::vector<std::string>{R"(pinnacove://update-available {"body":"修复了若干问题","version":"1.3.0"})"}));
    EXPECT_TRUE(Pending().Holds());
    ASSERT_TRUE(StoredValue());
    EXPECT_EQ((*StoredValue())["version"], "1.3.0");

    // A failing check leaves record and slot alone.
    m_host->Route(kManifestUrl, FakeRoute{502, {}});
    detail::UpdateCheckThreadMain(m_app->handle(), std::chrono::milliseconds(0));
    EXPECT_EQ((*StoredValue())["version"], "1.3.0");
    EXPECT_TRUE(Pending().Holds());
}

TEST_F(UpdaterCommands, TheDelayedCheckWithoutConfigurationClearsTheRecord) {
    Start(json::object());
    StoreRecord({{"version", "1.3.0"}, {"currentVersion", "1.0.9"}, {"target", "windows-x86_64"}});
    detail::UpdateCheckThreadMain(m_app->handle(), std::chrono::milliseconds(0));
    EXPECT_EQ(StoredValue(), json());
    // Nothing is announced, even though the record cleared here would have been valid for the
    // running version.
    EXPECT_TRUE(Events().empty());
}

TEST_F(UpdaterCommands, StoredRecordsReadLeniently) {
    Start(json::object());
    const framework::AppHandle app = m_app->handle();
    struct Case {
        const char* name;
        json stored;
        bool readable;
    };
    // Unknown keys are ignored, and an array is read by position as version, current version,
    // target, body and date. A missing target or a bare text makes the record unreadable, which
    // LoadPendingUpdate reports as no value.
    const std::vector<Case> cases = {
        {"without target", {{"version", "1.3.0"}, {"currentVersion", "1.0.9"}}, false},
        {"with an extra key", {{"version", "1.3.0"}, {"currentVersion", "1.0.9"}, {"target", "t"}, {"x", 1}}, true},
        {"as five elements", {"1.3.0", "1.0.9", "t", nullptr, nullptr}, true},
        {"of the wrong type", "1.3.0", false},
    };
    for (const Case& c : cases) {
        StoreRecord(c.stored);
        EXPECT_EQ(LoadPendingUpdate(app).has_value(), c.readable) << c.name;
        EXPECT_EQ(StoredValue(), c.stored) << c.name << ": reading leaves the value as it is";
    }
    // Body and date are left unset, to show that they come back as empty optionals after a round
    // through the store and not as empty texts.
    Update bare;
    bare.version = "1.3.0";
    bare.currentVersion = "1.0.9";
    bare.target = "windows-x86_64";
    SavePendingUpdate(app, bare);
    EXPECT_EQ((*StoredValue())["body"], json());
    EXPECT_EQ((*StoredValue())["date"], json());
    const auto back = LoadPendingUpdate(app);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->body);
    EXPECT_FALSE(back->date);

    ClearPendingUpdate(app);
    // With the file gone StoredValue would give nullopt, so the null value expected below can only
    // come from a file that the second clearing wrote anew.
    std::filesystem::remove(m_storeDir.path() / kUpdateStateStore);
    ClearPendingUpdate(app);
    EXPECT_EQ(StoredValue(), json()) << "clearing nothing still writes the file";
}

}  // namespace
}  // namespace pinnacove::updater
