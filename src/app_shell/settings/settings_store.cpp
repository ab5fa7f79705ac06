#include "app_shell/settings/settings_store.h"

#include "framework/plugins/store.h"

namespace pinnacove::settings {
namespace {

// Adapts the shared store to the narrow interface the start-up logic is tested against.
class StoreSettingsFile final : public settings::SettingsFile {
public:
    explicit StoreSettingsFile(std::shared_ptr<framework::Store> store) : m_store(std::move(store)) {}
    std::optional<nlohmann::json> Get(const std::string& key) override { return m_store->Get(key); }
    void Set(const std::string& key, nlohmann::json value) override { m_store->Set(key, std::move(value)); }
    Status Save() override { return m_store->Save(); }

private:
    std::shared_ptr<framework::Store> m_store;
};

}  // namespace

Result<std::shared_ptr<settings::SettingsFile>> OpenSettings(const framework::AppHandle& app) {
    auto store = app.State<framework::StoreCollection>().Open(kSettingsFile);
    if (!store) return std::move(store).takeError();
    return std::shared_ptr<settings::SettingsFile>(std::make_shared<StoreSettingsFile>(std::move(store).value()));
}

std::optional<nlohmann::json> ReadSetting(framework::StoreCollection& stores, const std::string& key) {
    auto store = stores.Open(kSettingsFile);
    if (!store) return std::nullopt;
    return (*store)->Get(key);
}

std::optional<nlohmann::json> ReadSetting(const framework::AppHandle& app, const std::string& key) {
    return ReadSetting(app.State<framework::StoreCollection>(), key);
}

bool SettingIsTrue(const framework::AppHandle& app, const std::string& key) {
    const auto value = ReadSetting(app, key);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace pinnacove::settings
