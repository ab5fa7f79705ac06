#include "app_shell/startup/launch_on_startup.h"

#include "base/unicode.h"

namespace pinnacove::startup {
namespace {

constexpr char kSettingKey[] = "launchOnStartup";

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

Result<std::string> LaunchOnStartup::CommandLine() {
    auto path = m_env.executablePath();
    if (!path) return Err("无法获取当前程序路径：" + path.error());
    return "\"" + *path + "\" --hidden";
}

std::optional<bool> LaunchOnStartup::ReadStored() {
    auto settings = m_env.openSettings();
    if (!settings) return std::nullopt;
    const auto value = (*settings)->Get(kSettingKey);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

Status LaunchOnStartup::Persist(bool enabled) {
    auto settings = m_env.openSettings();
    if (!settings) return Err("无法打开本地设置存储：" + settings.error());
    (*settings)->Set(kSettingKey, enabled);
    if (auto saved = (*settings)->Save(); !saved) return Err("无法保存开机自启设置：" + saved.error());
    return {};
}

Status LaunchOnStartup::Apply(bool enabled) {
    if (!enabled) return m_env.runKey->Remove();
    auto data = CommandLine();
    if (!data) return std::move(data).takeError();
    return m_env.runKey->Write(*data);
}

void LaunchOnStartup::Sync() {
    const std::optional<bool> stored = ReadStored();
    if (!stored) {
        // First run: switch it on, and remember that only once the registry took it.
        if (auto applied = Apply(true); !applied) {
            m_env.warn("Warning: Failed to update launch on startup state `true`: " + applied.error());
            return;
        }
        if (auto persisted = Persist(true); !persisted) {
            m_env.warn("Warning: Failed to persist default launch on startup setting `true`: " + persisted.error());
        }
        return;
    }
    if (auto applied = Apply(*stored); !applied) {
        m_env.warn(std::string("Warning: Failed to update launch on startup state `") + BoolText(*stored) +
                   "`: " + applied.error());
    }
}

Result<bool> LaunchOnStartup::GetEnabled() {
    auto value = m_env.runKey->Read();
    if (!value) return std::move(value).takeError();
    bool enabled = false;
    if (*value) {
        auto expected = CommandLine();
        if (!expected) return std::move(expected).takeError();
        enabled = unicode::TrimWhiteSpace(**value) == *expected;
    }
    const std::optional<bool> stored = ReadStored();
    if (stored != enabled) {
        if (auto persisted = Persist(enabled); !persisted) {
            m_env.warn(std::string("Warning: Failed to synchronize launch on startup setting `") + BoolText(enabled) +
                       "`: " + persisted.error());
        }
    }
    return enabled;
}

Result<bool> LaunchOnStartup::UpdateEnabled(bool enabled) {
    auto value = m_env.runKey->Read();
    if (!value) return std::move(value).takeError();
    const bool previous = *value && !unicode::TrimWhiteSpace(**value).empty();
    if (auto applied = Apply(enabled); !applied) return std::move(applied).takeError();
    auto persisted = Persist(enabled);
    if (persisted) return enabled;
    auto undone = Apply(previous);
    const std::string rollback =
        undone ? "已回滚系统开机自启状态。" : "回滚系统开机自启状态也失败了：" + undone.error();
    return Err(persisted.error() + " " + rollback);
}

bool ShouldShowOnLaunch(const std::optional<std::filesystem::path>& executableFolder,
                        const std::vector<std::string>& arguments,
                        const std::function<bool(const std::filesystem::path& marker)>& takeMarker) {
    if (executableFolder && takeMarker(*executableFolder / ".show_on_launch")) return true;
    for (const std::string& argument : arguments) {
        if (argument == "--hidden") return false;
    }
    return true;
}

}  // namespace pinnacove::startup

namespace pinnacove::startup {

bool TakeMarkerFile(const std::filesystem::path& marker) {
    std::error_code ec;
    (void)std::filesystem::symlink_status(marker, ec);
    if (ec) return false;
    std::filesystem::remove(marker, ec);
    return true;
}

}  // namespace pinnacove::startup
