#pragma once
// The tray's notification-area icons on Windows: TrayShell over the tray plug-in's icon
// registry, turning the tray's plain TrayIconSpec into a native icon and the icon's click and
// menu events back into the tray's own. Main thread for AddIcon; changes from any thread.
#include <memory>

#include "app_shell/tray/tray.h"

#ifdef _WIN32
#include "framework/desktop/tray_icon.h"

namespace pinnacove::tray_icon {

std::shared_ptr<tray::TrayShell> CreateWin32TrayShell(std::shared_ptr<framework::TrayIcons> icons);

}  // namespace pinnacove::tray_icon
#endif
