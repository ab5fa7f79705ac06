#include "shell_integration/launch/running_app.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "base/unicode.h"

namespace pinnacove::launch {

namespace {

constexpr std::uint32_t kToolWindow = 0x00000080;     // WS_EX_TOOLWINDOW
constexpr std::uint32_t kFrameAndBoxes = 0x000F0000;  // WS_SYSMENU | WS_THICKFRAME | boxes
constexpr std::int64_t kMinimumSide = 100;
constexpr std::uint32_t kIconIdsProbed = 16;

constexpr std::array<std::string_view, 7> kIgnoredClasses = {"ime",
                                                             "ddemlmom",
                                                             "msctfime ui",
                                                             "tooltips_class32",
                                                             "Chrome_WidgetWin_0",
                                                             "OleMainThreadWndClass",
                                                             "GDI+ Hook Window Class"};

bool IsHelperClass(const std::string& className) {
    for (std::string_view ignored : kIgnoredClasses)
        if (unicode::EqualsIgnoreAsciiCase(className, ignored)) return true;
    const std::string lower = unicode::ToLowerAscii(className);
    return lower.find("messagewindow") != std::string::npos || lower.find("notifyiconhost") != std::string::npos;
}

// The state of one search, dropped at its end.
class AppWindowSearch {
public:
    AppWindowSearch(WindowSystem& windows, const std::string& exePath, bool probeTray)
        : m_windows(windows), m_exePath(exePath), m_stem(ExeStem(exePath)), m_probeTray(probeTray) {}

    std::optional<AppWindows> Run() {
        m_windows.EnumTopLevelWindows([this](WindowHandle window) { CollectAppWindow(window); });
        if (m_probeTray && !m_trayIcon) {
            // Icons of hidden hosts (Electron's, for one) belong to message-only windows, which
            // EnumWindows never reports.
            WindowHandle window = nullptr;
            while (!m_trayIcon && (window = m_windows.NextMessageOnlyWindow(window)))
                if (WindowBelongsToExe(window)) ProbeTrayIcon(window);
        }
        const AppWindowCandidate* best = nullptr;
        for (const AppWindowCandidate& candidate : m_candidates) {
            if (!candidate.eligible) continue;
            // ">=": of equal pairs the one enumerated later wins.
            if (!best || std::pair(candidate.visible, candidate.area) >= std::pair(best->visible, best->area))
                best = &candidate;
        }
        if (!best) return std::nullopt;
        return AppWindows{m_trayIcon, *best};
    }

private:
    void CollectAppWindow(WindowHandle window) {
        if (!WindowBelongsToExe(window)) return;
        ProbeTrayIcon(window);
        AppWindowCandidate candidate{window};
        Classify(window, candidate);
        candidate.visible = m_windows.IsVisible(window);
        candidate.minimized = m_windows.IsMinimized(window);
        m_candidates.push_back(candidate);
    }

    void Classify(WindowHandle window, AppWindowCandidate& candidate) {
        if (m_windows.TitleLength(window) <= 0) return;
        if (m_windows.HasOwner(window)) return;
        if (m_windows.ExtendedStyle(window) & kToolWindow) return;
        if (!(m_windows.Style(window) & kFrameAndBoxes)) return;
        const std::optional<ScreenRect> rect = m_windows.NormalRect(window);
        if (!rect) return;
        const std::int64_t width = std::int64_t(rect->right) - rect->left;
        const std::int64_t height = std::int64_t(rect->bottom) - rect->top;
        if (width < kMinimumSide || height < kMinimumSide) return;
        candidate.area = std::uint64_t(width) * std::uint64_t(height);
        candidate.eligible = !IsHelperClass(m_windows.ClassName(window));
    }

    bool WindowBelongsToExe(WindowHandle window) {
        const std::uint32_t processId = m_windows.ProcessId(window);
        if (processId == 0) return false;
        auto found = m_images.find(processId);
        if (found == m_images.end()) {
            std::optional<std::string> image = m_windows.ProcessImagePath(processId);
            if (image) image = NormalizeExePath(*image);
            found = m_images.emplace(processId, std::move(image)).first;
        }
        return found->second && *found->second == m_exePath;
    }

    void ProbeTrayIcon(WindowHandle window) {
        if (!m_probeTray || m_trayIcon) return;
        const std::string className = m_windows.ClassName(window);
        for (std::uint32_t id = 0; id < kIconIdsProbed; ++id) {
            if (!m_windows.IconRect(window, id)) continue;
            m_trayIcon = TrayIconRef{m_stem, unicode::EqualsIgnoreAsciiCase(className, "Electron_NotifyIconHostWindow"),
                                     kTrayCallbackMessage, window, id};
            return;
        }
    }

    WindowSystem& m_windows;
    const std::string& m_exePath;
    std::string m_stem;
    bool m_probeTray;
    std::unordered_map<std::uint32_t, std::optional<std::string>> m_images;
    std::vector<AppWindowCandidate> m_candidates;
    std::optional<TrayIconRef> m_trayIcon;
};

}  // namespace

std::string NormalizeExePath(std::string_view path) {
    std::string text(unicode::TrimWhiteSpace(path));
    for (char& c : text)
        if (c == '/') c = '\\';
    return unicode::ToLowerFull(text);
}

std::string ExeStem(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return {};
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return unicode::ToLowerFull(name);
}

std::optional<AppWindows> FindAppWindows(WindowSystem& windows, const std::string& exePath, bool probeTray) {
    return AppWindowSearch(windows, exePath, probeTray).Run();
}

bool HasShownAppWindow(WindowSystem& windows, const std::string& exePath) {
    const std::optional<AppWindows> found = FindAppWindows(windows, exePath, false);
    return found && found->window.visible && !found->window.minimized;
}

}  // namespace pinnacove::launch
