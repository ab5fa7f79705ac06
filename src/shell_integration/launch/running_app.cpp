#include "shell_integration/launch/running_app.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/unicode.h"

namespace pinnacove::launch {

namespace {

constexpr std::uint32_t kToolWindow = 0x00000080;     // WS_EX_TOOLWINDOW
constexpr std::uint32_t kFrameAndBoxes = 0x000F0000;  // WS_SYSMENU | WS_THICKFRAME | boxes
constexpr std::uint32_t kVisible = 0x10000000;        // WS_VISIBLE
constexpr std::uint32_t kMinimized = 0x20000000;      // WS_MINIMIZE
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

// The normalised file name of a path, the last component: what a snapshot of the processes
// names each image by. Equal keys are necessary for equal normalised paths, never sufficient.
std::string FileNameKey(std::string_view path) {
    const std::string normalised = NormalizeExePath(path);
    const std::size_t slash = normalised.rfind('\\');
    return NormalizeExePath(slash == std::string::npos ? normalised : normalised.substr(slash + 1));
}

// The state of one search, dropped at its end.
//
// The search first finds the windows of the executable and only then reads their facts,
// cheapest rejecting test first. Under Wine every fact about another process's window is one
// wineserver round trip, so a desktop of 200 windows costs 200 round trips for the process ids
// alone; the process snapshot and EnumThreadWindows name the executable's windows in a few
// calls instead, and windows of other programs cost nothing.
class AppWindowSearch {
public:
    AppWindowSearch(WindowSystem& windows, const std::string& exePath, bool probeTray)
        : m_windows(windows),
          m_exePath(exePath),
          m_stem(ExeStem(exePath)),
          m_fileKey(FileNameKey(exePath)),
          m_probeTray(probeTray) {}

    std::optional<AppWindows> Run() {
        const std::vector<WindowHandle> own = OwnWindows();
        for (WindowHandle window : own) ProbeTrayIcon(window);
        if (m_probeTray && !m_trayIcon) {
            // Icons of hidden hosts (Electron's, for one) belong to message-only windows, which
            // EnumWindows never reports.
            WindowHandle window = nullptr;
            while (!m_trayIcon && (window = m_windows.NextMessageOnlyWindow(window)))
                if (WindowBelongsToExe(window)) ProbeTrayIcon(window);
        }
        std::optional<AppWindowCandidate> best = ChooseWindow(own);
        if (!best) return std::nullopt;
        return AppWindows{m_trayIcon, *best};
    }

private:
    struct Pending {
        WindowHandle hwnd;
        std::size_t position;  // in enumeration order
        bool minimized;
        std::uint64_t area = 0;
    };

    // The executable's top-level windows, in EnumWindows order.
    std::vector<WindowHandle> OwnWindows() {
        if (std::optional<std::vector<ProcessThreads>> processes = m_windows.ListProcesses()) {
            m_listed.emplace();
            std::vector<std::uint32_t> threads;
            for (const ProcessThreads& process : *processes) {
                if (process.process_id == 0) continue;
                // A process the snapshot names without an image name may still be ours.
                if (!process.image_name.empty() && FileNameKey(process.image_name) != m_fileKey) continue;
                m_listed->insert(process.process_id);
                if (ImageMatches(process.process_id))
                    threads.insert(threads.end(), process.thread_ids.begin(), process.thread_ids.end());
            }
            if (threads.empty()) return {};
            const std::vector<WindowHandle> order = m_windows.TopLevelWindowOrder();
            // One EnumThreadWindows per thread: cheaper than one process id per window only
            // while the executable has no more threads than the desktop has windows.
            if (threads.size() <= order.size()) {
                std::unordered_set<WindowHandle> ownSet;
                for (std::uint32_t thread : threads)
                    for (WindowHandle window : m_windows.ThreadWindows(thread)) ownSet.insert(window);
                std::vector<WindowHandle> own;
                for (WindowHandle window : order)
                    if (ownSet.count(window)) own.push_back(window);
                return own;
            }
        }
        std::vector<WindowHandle> own;
        m_windows.EnumTopLevelWindows([&](WindowHandle window) {
            if (WindowBelongsToExe(window)) own.push_back(window);
        });
        return own;
    }

    // The eligible window with the greatest (visible, area), the later of equals. The candidates
    // are ranked by the facts that rank them and then tested best first, so that the title,
    // owner, extended style and class are read for the winner and for the windows ranked above
    // it that fail, not for every window; a hidden window is not even measured while a visible
    // one is eligible.
    std::optional<AppWindowCandidate> ChooseWindow(const std::vector<WindowHandle>& own) {
        std::vector<Pending> shown;
        std::vector<Pending> hidden;
        for (std::size_t i = 0; i < own.size(); ++i) {
            const std::uint32_t style = m_windows.Style(own[i]);
            if (!(style & kFrameAndBoxes)) continue;
            (style & kVisible ? shown : hidden).push_back({own[i], i, (style & kMinimized) != 0});
        }
        for (bool visible : {true, false}) {
            std::vector<Pending> ranked;
            for (Pending& pending : visible ? shown : hidden) {
                const std::optional<ScreenRect> rect = m_windows.NormalRect(pending.hwnd);
                if (!rect) continue;
                const std::int64_t width = std::int64_t(rect->right) - rect->left;
                const std::int64_t height = std::int64_t(rect->bottom) - rect->top;
                if (width < kMinimumSide || height < kMinimumSide) continue;
                pending.area = std::uint64_t(width) * std::uint64_t(height);
                ranked.push_back(pending);
            }
            std::sort(ranked.begin(), ranked.end(), [](const Pending& a, const Pending& b) {
                return std::pair(a.area, a.position) > std::pair(b.area, b.position);
            });
            for (const Pending& pending : ranked)
                if (PassesOtherTests(pending.hwnd))
                    return AppWindowCandidate{pending.hwnd, pending.area, visible, pending.minimized, true};
        }
        return std::nullopt;
    }

    bool PassesOtherTests(WindowHandle window) {
        return m_windows.TitleLength(window) > 0 && !m_windows.HasOwner(window) &&
               !(m_windows.ExtendedStyle(window) & kToolWindow) && !IsHelperClass(m_windows.ClassName(window));
    }

    bool WindowBelongsToExe(WindowHandle window) {
        const std::uint32_t processId = m_windows.ProcessId(window);
        if (processId == 0) return false;
        // A process the snapshot listed under another file name cannot have the image.
        if (m_listed && !m_listed->count(processId)) return false;
        return ImageMatches(processId);
    }

    // Each process is opened at most once per search.
    bool ImageMatches(std::uint32_t processId) {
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
    std::string m_fileKey;
    bool m_probeTray;
    // The processes of the snapshot whose image may be the executable; none without a snapshot.
    std::optional<std::unordered_set<std::uint32_t>> m_listed;
    std::unordered_map<std::uint32_t, std::optional<std::string>> m_images;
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
