#include "config/grants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace pinnacove::config {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::string_view kWindows[] = {"main"sv, "settings"sv, "wallpaper-viewer"sv};
constexpr std::string_view kPermissions[] = {
    "core:default"sv,
    "core:window:allow-close"sv,
    "core:window:allow-create"sv,
    "core:window:allow-destroy"sv,
    "core:window:allow-hide"sv,
    "core:window:allow-maximize"sv,
    "core:window:allow-minimize"sv,
    "core:window:allow-set-focus"sv,
    "core:window:allow-set-fullscreen"sv,
    "core:window:allow-set-position"sv,
    "core:window:allow-set-size"sv,
    "core:window:allow-set-title"sv,
    "core:window:allow-show"sv,
    "core:window:allow-start-dragging"sv,
    "core:window:allow-toggle-maximize"sv,
    "core:window:allow-unmaximize"sv,
    "core:window:allow-unminimize"sv,
    // Already in the window defaults; listed again, so they carry two grants.
    "core:window:allow-current-monitor"sv,
    "core:window:allow-inner-size"sv,
    "core:window:allow-is-fullscreen"sv,
    "core:window:allow-is-maximized"sv,
    "core:window:allow-outer-position"sv,
    "core:window:allow-outer-size"sv,
    "core:window:allow-scale-factor"sv,
    "core:webview:allow-create-webview-window"sv,
    "dialog:allow-open"sv,
    "log:default"sv,
    "opener:default"sv,
    "opener:allow-open-path"sv,
    "shell:allow-open"sv,
    "shell:allow-execute"sv,
    "store:default"sv,
};

std::string CommandForPermission(std::string_view permission) {
    std::string command(permission);
    std::replace(command.begin(), command.end(), '-', '_');
    return command;
}

// "plugin:<key>|<command>", with the core groups named without "core:".
std::string FullCommandName(std::string_view key, std::string_view command) {
    if (key.substr(0, 5) == "core:") key.remove_prefix(5);
    return "plugin:" + std::string(key) + "|" + std::string(command);
}

}  // namespace

Capability DefaultCapability() noexcept {
    return {kWindows, kPermissions};
}

Result<GrantTable> GrantTable::Resolve(std::span<const PluginManifest> manifests, const Capability& capability) {
    GrantTable table;
    const auto findManifest = [&](std::string_view key) -> const PluginManifest* {
        for (const auto& manifest : manifests) {
            if (manifest.key == key) return &manifest;
        }
        return nullptr;
    };
    Grant grant;
    for (std::string_view window : capability.windows) grant.windows.emplace_back(window);

    std::function<Status(const PluginManifest&, std::string_view, int)> addPermission =
        [&](const PluginManifest& manifest, std::string_view name, int depth) -> Status {
        if (depth > 8) return Err("permission sets nest too deeply at " + std::string(manifest.key));
        if (name == "default") {
            for (std::string_view member : manifest.defaults) {
                // Members are either this manifest's own permissions or fully qualified
                // "<key>:<name>" references to other manifests' sets.
                const auto colon = member.rfind(':');
                if (colon == std::string_view::npos) {
                    if (auto added = addPermission(manifest, member, depth + 1); !added) return added;
                    continue;
                }
                const PluginManifest* other = findManifest(member.substr(0, colon));
                if (!other) return Err("unknown plug-in in permission " + std::string(member));
                if (auto added = addPermission(*other, member.substr(colon + 1), depth + 1); !added) return added;
            }
            return {};
        }
        if (manifest.key == "opener" && name == "allow-default-urls") {
            auto& scope = table.m_scopes["opener"];
            for (std::string_view pattern : OpenerDefaultUrlPatterns()) scope.emplace_back(pattern);
            return {};
        }
        if (name.substr(0, 6) == "allow-") {
            const std::string command = CommandForPermission(name.substr(6));
            if (std::find(manifest.commands.begin(), manifest.commands.end(), command) == manifest.commands.end()) {
                return Err("unknown permission " + std::string(manifest.key) + ":" + std::string(name));
            }
            table.m_grants[FullCommandName(manifest.key, command)].push_back(grant);
            return {};
        }
        if (name.substr(0, 5) == "deny-") return {};  // no denial is used; nothing to grant
        return Err("unknown permission " + std::string(manifest.key) + ":" + std::string(name));
    };

    for (std::string_view permission : capability.permissions) {
        const auto colon = permission.rfind(':');
        if (colon == std::string_view::npos) return Err("permission without plug-in: " + std::string(permission));
        const PluginManifest* manifest = findManifest(permission.substr(0, colon));
        if (!manifest) return Err("unknown plug-in in permission " + std::string(permission));
        if (auto added = addPermission(*manifest, permission.substr(colon + 1), 0); !added) {
            return std::move(added).takeError();
        }
    }
    return table;
}

bool GrantTable::Allows(std::string_view windowLabel, std::string_view command) const {
    const auto it = m_grants.find(command);
    if (it == m_grants.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const Grant& grant) {
        return std::find(grant.windows.begin(), grant.windows.end(), windowLabel) != grant.windows.end();
    });
}

const std::vector<std::string>& GrantTable::GlobalScope(std::string_view pluginKey) const {
    static const std::vector<std::string> kNone;
    const auto it = m_scopes.find(pluginKey);
    return it == m_scopes.end() ? kNone : it->second;
}

const GrantTable& ProgramGrants() {
    static const GrantTable table = [] {
        auto resolved = GrantTable::Resolve(PluginManifests(), DefaultCapability());
        if (!resolved) {
            std::fprintf(stderr, "failed to resolve the permission tables: %s\n", resolved.error().c_str());
            std::abort();
        }
        return std::move(resolved).value();
    }();
    return table;
}

bool MatchesUrlPattern(std::string_view pattern, std::string_view url) {
    // Classic glob with '*' only; iterative with one backtrack point.
    std::size_t p = 0, u = 0, star = std::string_view::npos, mark = 0;
    while (u < url.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = u;
        } else if (p < pattern.size() && pattern[p] == url[u]) {
            ++p;
            ++u;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            u = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace pinnacove::config
