#include "app_shell/tray/tray_icon.h"

#include "framework/window/win32_icon.h"

namespace pinnacove::tray_icon {
namespace {

class Win32TrayShell final : public tray::TrayShell {
public:
    explicit Win32TrayShell(std::shared_ptr<framework::TrayIcons> icons) : m_icons(std::move(icons)) {}

    Status AddIcon(tray::TrayIconSpec spec) override {
        auto picture = framework::CreateIconFromImage(spec.image);
        if (!picture) return std::move(picture).takeError();
        framework::TrayIconOptions options;
        options.id = std::move(spec.id);
        options.image = std::move(*picture);
        options.tooltip = std::move(spec.tooltip);
        options.menu = std::move(spec.menu);
        options.menuOnLeftClick = true;
        if (spec.handlers.onClick) {
            options.onIconEvent = [onClick = std::move(spec.handlers.onClick)](const framework::TrayIconEvent& event) {
                tray::TrayClick click;
                click.doubleClick = event.kind == framework::TrayIconEvent::Kind::DoubleClick;
                switch (event.button) {
                    case framework::MouseButton::Left:
                        click.button = tray::TrayButton::Left;
                        break;
                    case framework::MouseButton::Right:
                        click.button = tray::TrayButton::Right;
                        break;
                    case framework::MouseButton::Middle:
                        click.button = tray::TrayButton::Middle;
                        break;
                }
                onClick(click);
            };
        }
        if (spec.handlers.onMenuPick) {
            options.onMenuEvent = [onPick = std::move(spec.handlers.onMenuPick)](
                                      const framework::TrayMenuEvent& event) { onPick(event.itemId); };
        }
        auto added = m_icons->Add(std::move(options));
        if (!added) return std::move(added).takeError();
        return {};
    }

    void RemoveAll() override { m_icons->RemoveAll(); }

    bool HasIcon(std::string_view iconId) override { return m_icons->ById(iconId) != nullptr; }

    Status SetItemText(std::string_view iconId, std::string_view itemId, std::string text) override {
        const auto icon = m_icons->ById(iconId);
        if (!icon)
            return Err("Failed to set the text of tray menu item `" + std::string(itemId) + "`: no tray icon `" +
                       std::string(iconId) + "`");
        return icon->SetItemText(itemId, std::move(text));
    }

    Status SetTooltip(std::string_view iconId, std::string text) override {
        const auto icon = m_icons->ById(iconId);
        if (!icon)
            return Err("Failed to set the tooltip of tray icon `" + std::string(iconId) + "`: it does not exist");
        return icon->SetTooltip(std::move(text));
    }

private:
    std::shared_ptr<framework::TrayIcons> m_icons;
};

}  // namespace

std::shared_ptr<tray::TrayShell> CreateWin32TrayShell(std::shared_ptr<framework::TrayIcons> icons) {
    return std::make_shared<Win32TrayShell>(std::move(icons));
}

}  // namespace pinnacove::tray_icon
