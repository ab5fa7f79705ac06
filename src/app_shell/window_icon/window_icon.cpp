#include "app_shell/window_icon/window_icon.h"

#include "base/fatal.h"
#include "framework/asset_table.h"
#include "framework/state.h"

namespace pinnacove::window_icon {

std::shared_ptr<BuiltInLogo> BuiltInLogo::FromAssets(std::span<const framework::EmbeddedAsset> assets) {
    auto asset = framework::AssetTable(assets).Load(kLogoAsset);
    if (!asset) return std::make_shared<BuiltInLogo>(std::move(asset).takeError(), SystemPngDecoder());
    return std::make_shared<BuiltInLogo>(std::move(asset->body), SystemPngDecoder());
}

Result<framework::IconImage> BuiltInLogo::Frame(std::uint32_t edge) const {
    if (!m_file) return Err(m_file.error());
    return LoadIcoFrame(*m_file, edge, m_decodePng);
}

#ifndef _WIN32
PngDecoder SystemPngDecoder() {
    return {};
}
#endif

Result<framework::IconImage> LoadWindowIcon(const framework::AppHandle& app, std::uint32_t edge) {
    const auto logo = app.States().Shared<BuiltInLogo>();
    if (!logo) return Err("Failed to load the built-in logo: it is not registered");
    return logo->Frame(edge);
}

framework::IconImage TrayIconImage(const framework::AppHandle& app, double scaleFactor) {
    auto frame = LoadWindowIcon(app, TrayIconEdge(scaleFactor));
    if (!frame) FatalError("public/logo.ico must contain a valid tray icon frame");
    return std::move(frame).value();
}

framework::IconImage WindowIconImage(const framework::AppHandle& app, double scaleFactor) {
    auto frame = LoadWindowIcon(app, WindowIconEdge(scaleFactor));
    if (!frame) FatalError("public/logo.ico must contain a valid window icon frame");
    return std::move(frame).value();
}

}  // namespace pinnacove::window_icon
