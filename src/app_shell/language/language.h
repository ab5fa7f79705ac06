#pragma once
// The interface language of the texts the back end draws itself (the tray menu, the settings
// window's title). Settled once at start-up from the stored "language", else the installer's
// one-time ".install_language" marker beside the executable, else Chinese; afterwards it
// follows the page's "pinnacove://language-changed" event (its listener is the tray's, which
// relabels itself). Kept only in TrayState.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_shell/startup/launch_on_startup.h"
#include "app_shell/state/shell_states.h"
#include "base/result.h"
#include "framework/app.h"

namespace pinnacove::language {

inline constexpr char kLanguageChangedEvent[] = "pinnacove://language-changed";
inline constexpr char kLanguageSetting[] = "language";
inline constexpr char kInstallLanguageMarker[] = ".install_language";
// A marker longer than this holds no language.
inline constexpr std::size_t kMaxInstallLanguageBytes = 4096;

// "zh" or "en" after trimming white space; anything else (other case included) is none.
std::optional<std::string> LanguageCode(std::string_view text);

struct LanguageEnvironment {
    std::function<Result<std::shared_ptr<settings::SettingsFile>>()> openSettings;
    // Folder of the running executable; nothing when it cannot be determined.
    std::optional<std::filesystem::path> executableFolder;
    // Receives each "Warning: ..." line.
    std::function<void(const std::string&)> warn;
};

// Reads (at most kMaxInstallLanguageBytes) and always deletes the marker; gives its language
// code when it holds one as UTF-8.
std::optional<std::string> TakeInstallLanguage(const std::filesystem::path& marker);

// The start-up choice; persists the marker's language when nothing was stored. Gives the
// chosen code.
std::string ResolveUiLanguage(app_state::TrayState& tray, const LanguageEnvironment& env);

// The page's announcement: `payloadJson` as sent. Gives whether it changed the flag (a
// malformed payload or another code is ignored).
bool ApplyLanguageChanged(app_state::TrayState& tray, std::string_view payloadJson);

// On the running application.
void ResolveUiLanguage(const framework::AppHandle& app, const LanguageEnvironment& env);
// "Settings" or "设置" on the window "settings" when it exists; failures are ignored.
void ApplySettingsWindowTitle(const framework::AppHandle& app);
std::string SettingsWindowTitle(bool english);

}  // namespace pinnacove::language
