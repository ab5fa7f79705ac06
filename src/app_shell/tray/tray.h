#pragma once
// The notification-area icon "main" and its menu: a status line, show or hide the
// launchpad, open settings, quit. Texts follow the interface language (TrayState) and the
// launchpad's visibility; a left press brings the launchpad up (the menu opens too), a right
// press relabels the menu. The icon itself is behind TrayShell, registered as managed state,
// so the menu logic is tested without a notification area. Main thread, except
// RefreshTrayMenu, which may also come from the language listener.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/app.h"
#include "framework/desktop/tray_menu.h"
#include "framework/window/window_types.h"

namespace pinnacove::tray {

inline constexpr char kTrayIconId[] = "main";
inline constexpr char kTrayTooltip[] = "Pinnacove";
inline constexpr char kStatusItem[] = "tray-status";
inline constexpr char kToggleItem[] = "tray-toggle-launchpad";
inline constexpr char kSettingsItem[] = "tray-open-settings";
inline constexpr char kQuitItem[] = "tray-quit";

enum class TrayButton { Left, Right, Middle };

struct TrayClick {
    TrayButton button = TrayButton::Left;
    bool doubleClick = false;
};

// What the tray icon tells the program; called on the main thread.
struct TrayHandlers {
    std::function<void(const TrayClick&)> onClick;  // each press and each release
    std::function<void(const std::string& itemId)> onMenuPick;
};

struct TrayIconSpec {
    std::string id;
    framework::IconImage image;
    std::string tooltip;
    std::vector<framework::TrayMenuEntry> menu;
    TrayHandlers handlers;
};

// The notification area as the tray needs it. Implementations own the icons they add until
// the exit event. AddIcon on the main thread; the changes from any thread.
class TrayShell {
public:
    virtual ~TrayShell() = default;
    virtual Status AddIcon(TrayIconSpec spec) = 0;
    // Removes every icon and drops its handlers. Main thread.
    virtual void RemoveAll() = 0;
    virtual bool HasIcon(std::string_view iconId) = 0;
    virtual Status SetItemText(std::string_view iconId, std::string_view itemId, std::string text) = 0;
    virtual Status SetTooltip(std::string_view iconId, std::string text) = 0;

    // The id of the language listener that BuildTray installed, for ReleaseTray.
    void SetLanguageListener(std::uint64_t id) { m_languageListener = id; }
    std::uint64_t TakeLanguageListener() { return m_languageListener.exchange(0); }

private:
    std::atomic<std::uint64_t> m_languageListener{0};
};

// The four item texts for a language and a launchpad state, in menu order.
std::array<std::string, 4> ItemTexts(bool english, bool launchpadVisible);
// The six entries: status (disabled), separator, toggle, settings, separator, quit.
std::vector<framework::TrayMenuEntry> MenuEntries(bool english, bool launchpadVisible);

// Builds the icon and its menu once; the error of the failing step otherwise. Only when the
// icon exists does the tray start following "pinnacove://language-changed".
Status BuildTray(const framework::AppHandle& app);
// Relabels the items for the current language and visibility; nothing before BuildTray.
// Failures become one warning line.
void RefreshTrayMenu(const framework::AppHandle& app);
void HandleTrayClick(const framework::AppHandle& app, const TrayClick& click);
void HandleTrayMenuPick(const framework::AppHandle& app, std::string_view itemId);
// The listener of the page's language announcement.
void OnLanguageChanged(const framework::AppHandle& app, std::string_view payloadJson);

// At the exit event: stops following the language and removes the icon, which lets go of
// the application handle its handlers hold.
void ReleaseTray(const framework::AppHandle& app);

// The primary monitor's scale factor, 1.0 when it cannot be read.
double PrimaryScaleFactor(const framework::AppHandle& app);

}  // namespace pinnacove::tray
