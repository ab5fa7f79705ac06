#pragma once
// The program's logo on its windows and its tray icon. BuiltInLogo holds the ICO file built
// into the program (the front end's "logo.ico") and is registered as managed state; frames
// are picked from it by the display's scale. On Windows the executable's icon resource
// 32512 also becomes the window class icons and each window's big and small icons; the pair
// a window was given is destroyed when it is replaced or the window goes. Frames are read
// from any thread; the Win32 operations run where the window manager runs them.
#include <memory>
#include <span>
#include <string>

#include "app_shell/window_icon/ico_frames.h"
#include "base/result.h"
#include "framework/app.h"
#include "framework/embedded_assets.h"
#include "framework/window/window_types.h"

namespace pinnacove::window_icon {

inline constexpr char kLogoAsset[] = "logo.ico";

// Owns the bytes of the built-in ICO file (or why they could not be had) and the decoder of
// its PNG frames. Immutable after construction, so any thread may read frames.
class BuiltInLogo {
public:
    BuiltInLogo(Result<std::string> icoFile, PngDecoder decodePng)
        : m_file(std::move(icoFile)), m_decodePng(std::move(decodePng)) {}

    // "logo.ico" of the front-end assets, with the system's PNG decoder.
    static std::shared_ptr<BuiltInLogo> FromAssets(std::span<const framework::EmbeddedAsset> assets);

    Result<framework::IconImage> Frame(std::uint32_t edge) const;

private:
    Result<std::string> m_file;
    PngDecoder m_decodePng;
};

// The system's PNG decoder (the Windows imaging component); empty elsewhere.
PngDecoder SystemPngDecoder();

// The decoded frame for `edge` pixels; fails when the application has no BuiltInLogo.
Result<framework::IconImage> LoadWindowIcon(const framework::AppHandle& app, std::uint32_t edge);

// The tray frame for `scaleFactor`. A built-in file without a usable frame is a programming
// error: the process stops.
framework::IconImage TrayIconImage(const framework::AppHandle& app, double scaleFactor);
// The same for a window icon.
framework::IconImage WindowIconImage(const framework::AppHandle& app, double scaleFactor);

#ifdef _WIN32
// Sets the window's icon from the frame for its scale, then its class and own icons from
// the executable's resource.
Status ApplyWindowIconForScale(const framework::AppHandle& app, const std::string& label);
// The executable's icons for the window, the big one at the frame's width.
Status LoadAppIcons(const framework::AppHandle& app, const std::string& label, const framework::IconImage& frame);
// Takes the window's own icons back and destroys them.
void ReleaseWindowIcons(const framework::AppHandle& app, const std::string& label);
// The handler to subscribe on each window: new icons when the scale changes, release when
// the window is destroyed.
framework::WindowEventHandler RefreshWindowIconsForDpi(const framework::AppHandle& app);
// How many windows hold icons of the window icon table (diagnostics and tests).
std::size_t WindowIconTableSize();
#endif

}  // namespace pinnacove::window_icon
