#include "app_shell/window/window_settings.h"

namespace pinnacove::window {

std::optional<std::string> ReadThemeMode(const SettingReader& settings) {
    const auto value = settings("themeMode");
    if (!value || !value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    if (text == "dark" || text == "light" || text == "system") return text;
    return std::nullopt;
}

framework::WindowSize WindowSizeForMode(const SettingReader& settings) {
    const auto value = settings("windowMode");
    // The page's mode sizes (1600 x 900, 1280 x 720) plus the 32-pixel margin that
    // set_window_mode adds, so a window created in a mode matches one switched to it.
    if (value && value->is_string() && value->get_ref<const std::string&>() == "large")
        return {1632, 932, framework::PixelUnit::Logical};
    return {1312, 752, framework::PixelUnit::Logical};
}

bool ReadWindowPersistent(const SettingReader& settings) {
    const auto value = settings("windowPersistent");
    return !value || !value->is_boolean() || value->get<bool>();
}

std::string ThemeInitScript(std::string_view themeMode) {
    // The mode is one of three fixed words; it is still written as a JSON string so no
    // text can ever leave the literal.
    const std::string quoted = nlohmann::json(std::string(themeMode)).dump();
    return "\n"
           "(() => {\n"
           "  const root = document.documentElement;\n"
           "  if (!root) return;\n"
           "  const themeMode = " +
           quoted +
           ";\n"
           "  root.classList.remove('dark', 'window-style-native-acrylic', 'window-style-native-mica');\n"
           "  root.style.opacity = '1';\n"
           "  root.style.transition = '';\n"
           "\n"
           "  if (\n"
           "    themeMode === 'dark' ||\n"
           "    (themeMode === 'system' && window.matchMedia('(prefers-color-scheme: dark)').matches)\n"
           "  ) {\n"
           "    root.classList.add('dark');\n"
           "  }\n"
           "\n"
           "})();\n";
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

std::string SettingsPageQuery(bool returnToMain, const std::optional<std::string>& tab) {
    std::string query = "page=settings";
    if (returnToMain) query += "&returnToMain=1";
    if (tab) query += "&tab=" + *tab;
    return query;
}

std::string WallpaperViewerPageQuery(std::string_view src, std::string_view title, std::string_view subtitle) {
    return "page=wallpaper-viewer&src=" + PercentEncode(src) + "&title=" + PercentEncode(title) +
           "&subtitle=" + PercentEncode(subtitle);
}

}  // namespace pinnacove::window
