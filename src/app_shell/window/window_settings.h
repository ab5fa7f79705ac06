#pragma once
// The appearance settings the shell reads from "settings.json" (theme mode, window mode,
// window persistence), the theme script that runs before each page's own code, and the
// page queries of the settings and wallpaper-viewer windows. Pure functions over a setting
// reader, so they are tested without a store.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/window/window_types.h"

namespace pinnacove::window {

// Reads one key of "settings.json"; nothing when the store cannot be opened or has no key.
using SettingReader = std::function<std::optional<nlohmann::json>(const std::string& key)>;

// "dark", "light" or "system" exactly as stored; nothing for anything else.
std::optional<std::string> ReadThemeMode(const SettingReader& settings);
// 1632 x 932 logical pixels for the "large" mode, 1312 x 752 for every other.
framework::WindowSize WindowSizeForMode(const SettingReader& settings);
// The stored boolean; true when missing or of another type.
bool ReadWindowPersistent(const SettingReader& settings);

// The script that sets the page's theme classes before its first frame.
std::string ThemeInitScript(std::string_view themeMode);

// Reset the root element's fade styles when the launchpad is shown and hidden.
inline constexpr char kShowFadeResetScript[] =
    "document.documentElement.style.transition='';document.documentElement.style.opacity='1';";
inline constexpr char kHideFadeResetScript[] =
    "document.documentElement.style.transition='';document.documentElement.style.opacity='1'";

// Every byte outside ASCII letters and digits as %XX (upper-case hexadecimal).
std::string PercentEncode(std::string_view text);

// "page=settings" with "&returnToMain=1" and "&tab=<tab>" as asked. The tab goes in as it
// is: the settings page reads it back from its own query.
std::string SettingsPageQuery(bool returnToMain, const std::optional<std::string>& tab);
std::string WallpaperViewerPageQuery(std::string_view src, std::string_view title, std::string_view subtitle);

}  // namespace pinnacove::window
