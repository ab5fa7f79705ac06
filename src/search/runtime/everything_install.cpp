#include "search/runtime/everything_install.h"

#include <filesystem>

#include "base/paths.h"
#include "base/unicode.h"

namespace pinnacove::search {
namespace fs = std::filesystem;

namespace {

constexpr UninstallRoot kRoots[] = {UninstallRoot::kCurrentUser, UninstallRoot::kLocalMachine,
                                    UninstallRoot::kLocalMachineWow6432};

// Every double quote at either end goes, as the registry's quoted paths need.
std::string_view StripQuotes(std::string_view text) {
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

std::string Joined(std::string_view base, std::initializer_list<std::string_view> names) {
    fs::path path = PathFromUtf8(base);
    for (const auto name : names) path /= PathFromUtf8(name);
    return PathToUtf8(path);
}

std::optional<std::string> FirstExisting(InstallSystem& system, const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        if (system.Exists(path)) return path;
    }
    return std::nullopt;
}

std::optional<std::string> InstallLocationCandidate(InstallSystem& system, const UninstallEntry& entry) {
    if (!entry.installLocation) return std::nullopt;
    const auto folder = StripQuotes(unicode::TrimWhiteSpace(*entry.installLocation));
    if (folder.empty()) return std::nullopt;
    std::string candidate = Joined(folder, {"Everything.exe"});
    if (!system.Exists(candidate)) return std::nullopt;
    return candidate;
}

std::optional<std::string> DisplayIconCandidate(InstallSystem& system, const UninstallEntry& entry) {
    if (!entry.displayIcon) return std::nullopt;
    std::string_view icon = StripQuotes(unicode::TrimWhiteSpace(*entry.displayIcon));
    // "C:\...\Everything.exe,0": the icon index after the comma is not part of the path.
    if (const auto comma = icon.find(','); comma != std::string_view::npos) icon = icon.substr(0, comma);
    icon = StripQuotes(unicode::TrimWhiteSpace(icon));
    if (icon.empty() || !system.Exists(std::string(icon))) return std::nullopt;
    return std::string(icon);
}

}  // namespace

bool IsEverythingDisplayName(std::string_view displayName) {
    const std::string name = unicode::ToLowerAscii(unicode::TrimWhiteSpace(displayName));
    return name == "everything" || name.starts_with("everything ");
}

std::vector<std::string> DefaultEverythingPaths(InstallSystem& system) {
    std::vector<std::string> paths;
    if (auto folder = system.Environment("ProgramFiles"))
        paths.push_back(Joined(*folder, {"Everything", "Everything.exe"}));
    if (auto folder = system.Environment("ProgramFiles(x86)")) {
        paths.push_back(Joined(*folder, {"Everything", "Everything.exe"}));
    }
    if (auto folder = system.Environment("LOCALAPPDATA")) {
        paths.push_back(Joined(*folder, {"Programs", "Everything", "Everything.exe"}));
        paths.push_back(Joined(*folder, {"Everything", "Everything.exe"}));
    }
    return paths;
}

std::optional<EverythingInstall> FindInstalledEverything(InstallSystem& system) {
    for (const UninstallRoot root : kRoots) {
        const auto subkeys = system.UninstallSubkeys(root);
        if (!subkeys) continue;
        for (const auto& subkey : *subkeys) {
            const auto entry = system.ReadUninstallEntry(root, subkey);
            if (!entry || !IsEverythingDisplayName(entry->displayName.value_or(""))) continue;
            // Only the first matching entry of a root counts, whether or not it gives a path.
            std::optional<std::string> exe = InstallLocationCandidate(system, *entry);
            if (!exe) exe = DisplayIconCandidate(system, *entry);
            if (!exe) exe = FirstExisting(system, DefaultEverythingPaths(system));
            if (!exe) break;
            return EverythingInstall{std::move(*exe), entry->displayVersion};
        }
    }
    if (auto exe = FirstExisting(system, DefaultEverythingPaths(system))) return EverythingInstall{std::move(*exe), {}};
    return std::nullopt;
}

Status StartInstalledEverything(InstallSystem& system, const std::string& exePath) {
    if (!system.Exists(exePath)) return Err("Installed Everything executable not found: " + exePath);
    const fs::path parent = PathFromUtf8(exePath).parent_path();
    if (parent.empty()) return Err("Failed to resolve Everything parent directory for " + exePath);
    const std::string workingDir = PathToUtf8(parent);
    if (system.Spawn(exePath, {"-startup"}, workingDir)) return {};
    // An engine that refuses the argument at process creation gets one plain start.
    auto retry = system.Spawn(exePath, {}, workingDir);
    if (retry) return {};
    return Err("Failed to start installed Everything " + exePath + ": " + retry.error());
}

}  // namespace pinnacove::search
