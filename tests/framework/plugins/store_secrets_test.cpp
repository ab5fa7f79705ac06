#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "framework/plugins/secret_seal.h"
#include "framework/plugins/store_plugin.h"
#include "plugin_fakes.h"
#include "routed_app.h"

namespace pinnacove {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using plugintest::Answer;
using plugintest::Ok;
using plugintest::Rejected;

constexpr const char* kKey = "sk-live-0123456789";

// Seals by flipping every byte behind a tag, so that the sealed form never contains the clear
// text; unsealing refuses anything without the tag. `refuse` makes sealing fail.
class FakeSealer final : public framework::SecretSealer {
public:
    std::atomic<bool> refuse = false;
    Result<std::string> Seal(std::string_view clear) const override {
        if (refuse) return Err("the data protection service is unavailable");
        std::string out = "TAG";
        for (char c : clear) out.push_back(static_cast<char>(c ^ 0x5a));
        return out;
    }
    Result<std::string> Unseal(std::string_view sealed) const override {
        if (!sealed.starts_with("TAG")) return Err("the data is invalid");
        std::string out;
        for (char c : sealed.substr(3)) out.push_back(static_cast<char>(c ^ 0x5a));
        return out;
    }
};

// A real application with the store plug-in sealing "api_key" of "aiConfig.json"; the store's
// timer is driven by hand and its change events are collected.
class SecretStoreApp {
public:
    explicit SecretStoreApp(const std::function<void(const fs::path&)>& seedFolder = {})
        : m_stores(std::make_shared<framework::StoreCollection>(
              framework::StoreCollectionOptions{{}, std::make_shared<plugintest::ManualScheduler>(), {}})),
          m_app(Build(seedFolder)) {}

    Answer Invoke(const std::string& command, json args = json::object()) {
        return m_app.Invoke("plugin:store|" + command, std::move(args));
    }
    json Load(const std::string& path, json options = nullptr) {
        json args = {{"path", path}};
        if (!options.is_null()) args["options"] = std::move(options);
        const Answer loaded = Invoke("load", std::move(args));
        EXPECT_TRUE(loaded.ok) << loaded.value;
        return loaded.value;
    }
    fs::path DataDir() const { return m_app.Folder() / "com.zorvik.pinnacove"; }
    framework::StoreCollection& Stores() { return *m_stores; }
    std::string EventsText() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    std::shared_ptr<FakeSealer> sealer = std::make_shared<FakeSealer>();

private:
    std::vector<std::unique_ptr<framework::Plugin>> Build(const std::function<void(const fs::path&)>& seedFolder) {
        auto secrets = std::make_shared<framework::SecretMembers>(
            sealer, std::vector<framework::SecretMember>{{"aiConfig.json", "api_key"}});
        auto sink = [this](const std::string& event, const std::string& payload) {
            std::lock_guard lock(m_mutex);
            m_events += event + " " + payload + "\n";
        };
        m_seed = seedFolder;
        return plugintest::Plugins(std::make_unique<SeedingStorePlugin>(m_stores, sink, std::move(secrets), m_seed));
    }

    // Writes the seed files into the data folder before the plug-in binds it.
    class SeedingStorePlugin final : public framework::Plugin {
    public:
        SeedingStorePlugin(std::shared_ptr<framework::StoreCollection> stores, framework::StoreEventSink sink,
                           std::shared_ptr<const framework::SecretMembers> secrets,
                           std::function<void(const fs::path&)> seed)
            : m_inner(std::move(stores), std::move(sink), std::move(secrets)), m_seed(std::move(seed)) {}
        std::string_view Name() const override { return m_inner.Name(); }
        Status Initialize(const framework::AppHandle& handle) override {
            if (m_seed) {
                auto folder = handle.LocalDataDirPath();
                if (folder) {
                    fs::create_directories(*folder);
                    m_seed(*folder);
                }
            }
            return m_inner.Initialize(handle);
        }
        bool HandleCommand(const framework::AppHandle& handle, std::string_view command,
                           framework::InvokeRequest& request, framework::Responder& responder) override {
            return m_inner.HandleCommand(handle, command, request, responder);
        }
        void OnRunEvent(const framework::AppHandle& handle, const framework::RunEvent& event) override {
            m_inner.OnRunEvent(handle, event);
        }

    private:
        framework::StorePlugin m_inner;
        std::function<void(const fs::path&)> m_seed;
    };

    std::mutex m_mutex;
    std::string m_events;
    std::function<void(const fs::path&)> m_seed;
    std::shared_ptr<framework::StoreCollection> m_stores;
    plugintest::RoutedApp m_app;  // last: it goes first at destruction
};

json Config(std::string key) {
    return {{"provider", "openai"}, {"base_url", "https://api.test/v1"}, {"api_key", std::move(key)}, {"model", "m"}};
}

TEST(StoreSecrets, PagesReadTheKeyInClearWhileTheFileAndTheEventsHoldItSealed) {
    SecretStoreApp app;
    const json rid = app.Load("aiConfig.json");
    EXPECT_EQ(app.Invoke("set", {{"rid", rid}, {"key", "config"}, {"value", Config(kKey)}}), Ok(nullptr));
    EXPECT_EQ(app.Invoke("get", {{"rid", rid}, {"key", "config"}}), Ok({Config(kKey), true}));
    EXPECT_EQ(app.Invoke("values", {{"rid", rid}}), Ok(json::array({Config(kKey)})));
    EXPECT_EQ(app.Invoke("entries", {{"rid", rid}}), Ok(json::array({json::array({"config", Config(kKey)})})));
    EXPECT_EQ(app.Invoke("save", {{"rid", rid}}), Ok(nullptr));

    const std::string file = plugintest::ReadFile(app.DataDir() / "aiConfig.json");
    EXPECT_EQ(file.find(kKey), std::string::npos) << file;
    const json stored = json::parse(file)["config"];
    EXPECT_TRUE(stored["api_key"].get<std::string>().starts_with("dpapi:")) << stored;
    EXPECT_EQ(stored["base_url"], "https://api.test/v1");
    // The back end's own view of the store is the sealed one too.
    EXPECT_EQ((*app.Stores().Open("aiConfig.json"))->Get("config"), stored);
    const std::string events = app.EventsText();
    EXPECT_NE(events.find("store://change"), std::string::npos);
    EXPECT_EQ(events.find(kKey), std::string::npos) << events;

    // Other stores and other members are left alone; an empty key stays empty.
    const json settings = app.Load("settings.json");
    EXPECT_EQ(app.Invoke("set", {{"rid", settings}, {"key", "config"}, {"value", Config(kKey)}}), Ok(nullptr));
    EXPECT_EQ((*app.Stores().Open("settings.json"))->Get("config"), Config(kKey));
    EXPECT_EQ(app.Invoke("set", {{"rid", rid}, {"key", "config"}, {"value", Config("")}}), Ok(nullptr));
    EXPECT_EQ((*app.Stores().Open("aiConfig.json"))->Get("config"), Config(""));
    EXPECT_EQ(app.Invoke("set", {{"rid", rid}, {"key", "note"}, {"value", "api_key"}}), Ok(nullptr));
    EXPECT_EQ(app.Invoke("get", {{"rid", rid}, {"key", "note"}}), Ok({"api_key", true}));
}

TEST(StoreSecrets, AFailedSealRefusesTheWriteWithoutNamingTheKey) {
    SecretStoreApp app;
    const json rid = app.Load("aiConfig.json");
    EXPECT_EQ(app.Invoke("set", {{"rid", rid}, {"key", "config"}, {"value", Config("old")}}), Ok(nullptr));
    app.sealer->refuse = true;
    const Answer refused = app.Invoke("set", {{"rid", rid}, {"key", "config"}, {"value", Config(kKey)}});
    EXPECT_EQ(refused,
              Rejected("Failed to set `config` of store `aiConfig.json`: Failed to protect `api_key`: the data "
                       "protection service is unavailable"));
    EXPECT_FALSE(
        app.Invoke("load", {{"path", "aiConfig.json"}, {"options", {{"defaults", {{"c", Config(kKey)}}}}}}).ok);
    app.sealer->refuse = false;
    EXPECT_EQ(app.Invoke("get", {{"rid", rid}, {"key", "config"}}), Ok({Config("old"), true}));
    EXPECT_EQ(app.EventsText().find(kKey), std::string::npos);
}

TEST(StoreSecrets, AClearKeyInTheFileIsSealedWhenAPageOpensTheStore) {
    SecretStoreApp app([](const fs::path& folder) {
        plugintest::WriteFile(folder / "aiConfig.json", json{{"config", Config(kKey)}}.dump());
    });
    const json rid = app.Load("aiConfig.json");
    EXPECT_EQ(app.Invoke("get", {{"rid", rid}, {"key", "config"}}), Ok({Config(kKey), true}));
    EXPECT_EQ(app.Invoke("save", {{"rid", rid}}), Ok(nullptr));
    const std::string file = plugintest::ReadFile(app.DataDir() / "aiConfig.json");
    EXPECT_EQ(file.find(kKey), std::string::npos) << file;

    // A file edited by hand again is sealed on reload.
    plugintest::WriteFile(app.DataDir() / "aiConfig.json", json{{"config", Config(kKey)}}.dump());
    EXPECT_EQ(app.Invoke("reload", {{"rid", rid}}), Ok(nullptr));
    EXPECT_EQ(app.Invoke("save", {{"rid", rid}}), Ok(nullptr));
    EXPECT_EQ(plugintest::ReadFile(app.DataDir() / "aiConfig.json").find(kKey), std::string::npos);
    EXPECT_EQ(app.Invoke("get", {{"rid", rid}, {"key", "config"}}), Ok({Config(kKey), true}));
}

TEST(StoreSecrets, ASealedTextThatCannotBeUnsealedReadsAsNoKey) {
    for (const char* sealed : {"dpapi:", "dpapi:abc", "dpapi:zz", "dpapi:00ff", "dpapi:54414"}) {
        SecretStoreApp app([&](const fs::path& folder) {
            plugintest::WriteFile(folder / "aiConfig.json", json{{"config", Config(sealed)}}.dump());
        });
        const json rid = app.Load("aiConfig.json");
        EXPECT_EQ(app.Invoke("get", {{"rid", rid}, {"key", "config"}}), Ok({Config(""), true})) << sealed;
    }
}

TEST(StoreSecrets, LoadDefaultsAreSealedToo) {
    SecretStoreApp app;
    const json rid = app.Load("aiConfig.json", {{"defaults", {{"config", Config(kKey)}}}});
    EXPECT_EQ(app.Invoke("get", {{"rid", rid}, {"key", "config"}}), Ok({Config(kKey), true}));
    const auto held = (*app.Stores().Open("aiConfig.json"))->Get("config");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->dump().find(kKey), std::string::npos);
}

}  // namespace
}  // namespace pinnacove
