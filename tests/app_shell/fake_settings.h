#pragma once
// An in-memory settings.json for the start-up steps, with switches for the failures a real
// store can have.
#include <map>
#include <memory>
#include <string>

#include "app_shell/startup/launch_on_startup.h"

namespace pinnacove::testing {

struct FakeSettingsData {
    nlohmann::json values = nlohmann::json::object();
    bool openFails = false;
    bool saveFails = false;
    int saves = 0;
};

class FakeSettingsFile final : public settings::SettingsFile {
public:
    explicit FakeSettingsFile(std::shared_ptr<FakeSettingsData> data) : m_data(std::move(data)) {}
    std::optional<nlohmann::json> Get(const std::string& key) override {
        if (!m_data->values.contains(key)) return std::nullopt;
        return m_data->values[key];
    }
    void Set(const std::string& key, nlohmann::json value) override { m_data->values[key] = std::move(value); }
    Status Save() override {
        if (m_data->saveFails) return Err("disk full");
        ++m_data->saves;
        return {};
    }

private:
    std::shared_ptr<FakeSettingsData> m_data;
};

inline std::function<Result<std::shared_ptr<settings::SettingsFile>>()> OpenFake(
    std::shared_ptr<FakeSettingsData> data) {
    return [data]() -> Result<std::shared_ptr<settings::SettingsFile>> {
        if (data->openFails) return Err("store locked");
        return std::shared_ptr<settings::SettingsFile>(std::make_shared<FakeSettingsFile>(data));
    };
}

}  // namespace pinnacove::testing
