#include "app_shell/language/language.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/unicode.h"
#include "framework/window/window_plugin.h"
#include "records/json_reader.h"
#include "records/language_records.h"

namespace pinnacove::language {

std::optional<std::string> LanguageCode(std::string_view text) {
    const std::string_view code = unicode::TrimWhiteSpace(text);
    if (code == "zh" || code == "en") return std::string(code);
    return std::nullopt;
}

namespace {

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t cp = unicode::DecodeUtf8(text, pos);
        // A decoded U+FFFD is only genuine when it took its three bytes EF BF BD.
        if (cp == U'\uFFFD' && text.substr(start, 3) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

std::optional<std::string> StoredLanguage(const LanguageEnvironment& env) {
    if (!env.openSettings) return std::nullopt;
    auto settings = env.openSettings();
    if (!settings) return std::nullopt;
    const auto value = (*settings)->Get(kLanguageSetting);
    if (!value || !value->is_string()) return std::nullopt;
    return LanguageCode(value->get_ref<const std::string&>());
}

void PersistInstallLanguage(const LanguageEnvironment& env, const std::string& code) {
    const auto warn = [&](const std::string& message) {
        if (env.warn) env.warn("Warning: Failed to persist installer language setting `" + code + "`: " + message);
    };
    if (!env.openSettings) return warn("无法打开本地语言设置存储：no settings store");
    auto settings = env.openSettings();
    if (!settings) return warn("无法打开本地语言设置存储：" + settings.error());
    (*settings)->Set(kLanguageSetting, code);
    if (auto saved = (*settings)->Save(); !saved) warn("无法保存界面语言设置：" + saved.error());
}

}  // namespace

std::optional<std::string> TakeInstallLanguage(const std::filesystem::path& marker) {
    std::optional<std::string> code;
    {
        std::ifstream in(marker, std::ios::binary);
        if (in) {
            // A code with some white space around it is all the marker ever holds; a larger
            // file is no marker, and is not read past the bound.
            std::string text(kMaxInstallLanguageBytes + 1, '\0');
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
            if (!in.bad() && text.size() <= kMaxInstallLanguageBytes && IsValidUtf8(text)) code = LanguageCode(text);
        }
    }
    // The installer's choice counts once: the marker goes on every start, valid or not.
    std::error_code ignored;
    std::filesystem::remove(marker, ignored);
    return code;
}

std::string ResolveUiLanguage(app_state::TrayState& tray, const LanguageEnvironment& env) {
    const auto stored = StoredLanguage(env);
    std::optional<std::string> marker;
    if (env.executableFolder) marker = TakeInstallLanguage(*env.executableFolder / kInstallLanguageMarker);

    std::string chosen = "zh";
    if (stored) {
        chosen = *stored;
    } else if (marker) {
        chosen = *marker;
        PersistInstallLanguage(env, chosen);
    }
    tray.SetEnglish(chosen == "en");
    return chosen;
}

bool ApplyLanguageChanged(app_state::TrayState& tray, std::string_view payloadJson) {
    auto payload = records::ReadFromText<records::LanguageChangedPayload>(payloadJson);
    if (!payload) return false;
    const auto code = LanguageCode(payload->language);
    if (!code) return false;
    tray.SetEnglish(*code == "en");
    return true;
}

void ResolveUiLanguage(const framework::AppHandle& app, const LanguageEnvironment& env) {
    ResolveUiLanguage(app.State<app_state::TrayState>(), env);
}

std::string SettingsWindowTitle(bool english) {
    return english ? "Settings" : "设置";
}

void ApplySettingsWindowTitle(const framework::AppHandle& app) {
    const auto system = app.States().Shared<framework::WindowSystem>();
    if (!system) return;
    const auto windows = system->Manager();
    if (!windows || !windows->Exists("settings")) return;
    (void)windows->SetTitle("settings", SettingsWindowTitle(app.State<app_state::TrayState>().English()));
}

}  // namespace pinnacove::language
