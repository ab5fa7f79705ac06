#include "shell_integration/app_scan/app_finds.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>

#include "base/text_encoding.h"
#include "base/unicode.h"
#include "library/targets/entry_kind.h"
#include "library/targets/shell_target.h"
#include "library/targets/url_shortcut.h"

namespace pinnacove::app_scan {

namespace fs = std::filesystem;
using unicode::TrimWhiteSpace;

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string_view TrimQuotes(std::string_view text) {
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

// The find a folder entry makes, or nothing when the entry is no application.
std::optional<ScannedApp> FolderFind(ScanSystem& system, const DirectoryEntry& entry, ImportSourceLabel label,
                                     std::uint8_t rank) {
    if (!entry.nameValid) return std::nullopt;
    if (entry.name.starts_with(".") || unicode::EqualsIgnoreAsciiCase(entry.name, "desktop.ini")) return std::nullopt;
    ScannedApp app;
    app.display_name = std::string(TrimWhiteSpace(FileStem(entry.name)));
    if (IsSkippedAppName(app.display_name)) return std::nullopt;
    app.source_path = entry.pathText;
    std::string pathKey = unicode::ToLowerFull(app.source_path);
    const std::optional<std::string_view> extension = FileExtension(entry.name);
    if (!extension) return std::nullopt;
    if (unicode::EqualsIgnoreAsciiCase(*extension, "lnk")) {
        app.item_type = ImportItemType::kShortcut;
        std::optional<std::string> target = system.ShortcutTarget(app.source_path);
        if (target && !target->empty()) {
            if (icons::IsShellNamespaceTarget(*target) || system.IsDirectory(*target)) return std::nullopt;
            app.match_key = unicode::ToLowerFull(*target);
            app.target_path = std::move(*target);
        } else {
            app.match_key = std::move(pathKey);
        }
    } else if (unicode::EqualsIgnoreAsciiCase(*extension, "url")) {
        const std::optional<icons::UrlShortcut> shortcut = icons::ReadInternetShortcut(app.source_path);
        const std::string_view url = shortcut ? TrimWhiteSpace(shortcut->url) : std::string_view();
        if (url.empty()) return std::nullopt;
        app.item_type = ImportItemType::kShortcut;
        app.target_path = std::string(url);
        app.match_key = unicode::ToLowerFull(url);
    } else if (unicode::EqualsIgnoreAsciiCase(*extension, "exe")) {
        app.item_type = ImportItemType::kExecutable;
        app.target_path = pathKey;
        app.match_key = std::move(pathKey);
    } else {
        return std::nullopt;
    }
    app.source_label = label;
    app.source_rank = rank;
    return app;
}

}  // namespace

std::string_view LastComponent(std::string_view path) {
    while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FileStem(std::string_view name) {
    if (name == "..") return name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::optional<std::string_view> FileExtension(std::string_view name) {
    if (name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::optional<std::string> KnownFolderPath(ScanSystem& system, KnownFolder folder) {
    std::optional<std::string> path = system.KnownFolderPath(folder);
    if (!path || path->empty()) return std::nullopt;
    return path;
}

void CollectFolderApps(ScanSystem& system, const fs::path& folder, std::uint32_t depth, ImportSourceLabel label,
                       std::uint8_t rank, std::vector<ScannedApp>& finds) {
    if (depth == 0 || finds.size() >= kMaxFolderFinds) return;
    const std::optional<std::vector<DirectoryEntry>> entries = system.ListDirectory(folder);
    if (!entries) return;
    for (const DirectoryEntry& entry : *entries) {
        if (finds.size() >= kMaxFolderFinds) return;
        // Links to folders are never followed: they lead out of the tree or round in a loop.
        if (entry.IsLinkToDirectory()) continue;
        if (entry.isDirectory) {
            CollectFolderApps(system, entry.path, depth - 1, label, rank, finds);
            continue;
        }
        if (std::optional<ScannedApp> app = FolderFind(system, entry, label, rank)) finds.push_back(std::move(*app));
    }
}

bool IsSkippedAppName(std::string_view name) {
    static constexpr std::array<std::string_view, 23> kSkipped = {
        "uninstall", "卸载", "setup",     "installer", "安装程序", "readme",        "帮助文档", "help",
        "license",   "许可", "configure", "crash",     "debug",    "documentation", "manual",   "手册",
        "更新程序",  "升级", "upgrade",   "修复",      "repair",   "register",      "install"};
    const std::string lowered = unicode::ToLowerFull(TrimWhiteSpace(name));
    if (lowered.empty()) return true;
    return std::any_of(kSkipped.begin(), kSkipped.end(),
                       [&lowered](std::string_view word) { return lowered.find(word) != std::string::npos; });
}

std::optional<std::string> RegistryText(const RegistryValue& value) {
    if (value.type != kRegSz && value.type != kRegExpandSz && value.type != kRegMultiSz) return std::nullopt;
    std::u16string_view units = value.units;
    while (!units.empty() && units.back() == u'\0') units.remove_suffix(1);
    return Utf16ToUtf8(units);
}

std::string ExpandEnvironmentReferences(ScanSystem& system, std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('%', pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, open - pos));
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        if (name.empty()) {
            out.push_back('%');
        } else if (const std::optional<std::string> value = system.Environment(name)) {
            out.append(*value);
        } else {
            out.push_back('%');
            out.append(name);
            out.push_back('%');
        }
        pos = close + 1;
    }
    return out;
}

std::string AppPathsDisplayName(std::string_view subkey) {
    std::string_view name = TrimWhiteSpace(subkey);
    if (name.size() > 3 && name.ends_with(".exe")) name.remove_suffix(4);
    name = TrimWhiteSpace(name);
    while (!name.empty() && name.back() == '.') name.remove_suffix(1);
    return std::string(name);
}

std::vector<ScannedApp> CollectAppPathsApps(ScanSystem& system) {
    std::vector<ScannedApp> finds;
    for (const AppPathsKey& key : kAppPathsKeys) {
        if (finds.size() >= kMaxAppPathsFinds) break;
        const std::optional<std::vector<std::string>> subkeys = system.RegistrySubkeys(key.root, key.path);
        if (!subkeys) continue;
        for (const std::string& subkey : *subkeys) {
            if (finds.size() >= kMaxAppPathsFinds) return finds;
            const std::optional<RegistryValue> value =
                system.RegistryDefaultValue(key.root, std::string(key.path) + "\\" + subkey);
            if (!value) continue;
            const std::optional<std::string> text = RegistryText(*value);
            if (!text) continue;
            const std::string expanded = ExpandEnvironmentReferences(system, *text);
            const std::string program(TrimWhiteSpace(TrimQuotes(TrimWhiteSpace(expanded))));
            if (program.empty()) continue;
            if (!icons::HasExtensionIgnoreCase(program, "exe") || !system.IsFile(program)) continue;
            ScannedApp app;
            app.display_name = AppPathsDisplayName(subkey);
            if (IsSkippedAppName(app.display_name)) continue;
            app.source_path = program;
            app.target_path = program;
            app.match_key = unicode::ToLowerFull(program);
            app.item_type = ImportItemType::kExecutable;
            app.source_label = ImportSourceLabel::kRegistry;
            app.source_rank = kRegistryRank;
            finds.push_back(std::move(app));
        }
    }
    return finds;
}

std::vector<ScannedApp> CollectStoreApps(ScanSystem& system) {
    std::vector<ScannedApp> finds;
    system.EnumerateStoreApps([&finds](const StoreAppItem& item) {
        if (!item.appUserModelId || !item.displayName) return true;
        // Only packaged applications: "<family name>!<application id>".
        const std::string_view id = TrimWhiteSpace(*item.appUserModelId);
        if (id.find('!') == std::string_view::npos) return true;
        const std::string_view name = TrimWhiteSpace(*item.displayName);
        if (name.empty() || IsSkippedAppName(name)) return true;
        ScannedApp app;
        app.display_name = std::string(name);
        app.source_path = "shell:AppsFolder\\" + std::string(id);
        app.target_path = app.source_path;
        app.match_key = unicode::ToLowerFull(app.source_path);
        app.item_type = ImportItemType::kUwp;
        app.source_label = ImportSourceLabel::kStoreApp;
        app.source_rank = kStoreRank;
        finds.push_back(std::move(app));
        return finds.size() < kMaxStoreFinds;
    });
    return finds;
}

std::vector<ScannedApp> CollectRegisteredApps(ScanSystem& system) {
    std::vector<ScannedApp> finds = CollectAppPathsApps(system);
    std::vector<ScannedApp> store = CollectStoreApps(system);
    finds.insert(finds.end(), std::make_move_iterator(store.begin()), std::make_move_iterator(store.end()));
    return MergeScannedApps(std::move(finds)).apps;
}

MergedApps MergeScannedApps(std::vector<ScannedApp> finds) {
    MergedApps result;
    std::unordered_map<std::string, std::size_t> held;
    held.reserve(finds.size());
    for (ScannedApp& find : finds) {
        const auto [slot, added] = held.try_emplace(find.match_key, result.apps.size());
        if (added) {
            result.apps.push_back(std::move(find));
            continue;
        }
        ScannedApp& current = result.apps[slot->second];
        if (find.source_rank < current.source_rank) {
            result.merged.emplace_back(current.source_label, current.match_key);
            current = std::move(find);
        } else {
            result.merged.emplace_back(find.source_label, find.match_key);
        }
    }
    SortAndCut(result.apps);
    return result;
}

void SortAndCut(std::vector<ScannedApp>& apps) {
    std::vector<std::string> lowered;
    lowered.reserve(apps.size());
    for (const ScannedApp& app : apps) lowered.push_back(unicode::ToLowerFull(app.display_name));
    std::vector<std::size_t> order(apps.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // std::string compares as unsigned bytes, a prefix first.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (apps[a].source_rank != apps[b].source_rank) return apps[a].source_rank < apps[b].source_rank;
        return lowered[a] < lowered[b];
    });
    const std::size_t kept = std::min(order.size(), kMaxMergedFinds);
    std::vector<ScannedApp> sorted;
    sorted.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) sorted.push_back(std::move(apps[order[i]]));
    apps = std::move(sorted);
}

}  // namespace pinnacove::app_scan
