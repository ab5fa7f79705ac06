#pragma once
// The permission manifests of the plug-ins in use: each plug-in key with its commands and
// its default permission set. Every command has an "allow-" and a "deny-" permission
// (underscores written as hyphens); the opener also has "allow-default-urls", a scope of
// URL patterns without commands.
#include <span>
#include <string_view>

namespace pinnacove::config {

struct PluginManifest {
    std::string_view key;                        // "core:window", "store", ...
    std::span<const std::string_view> commands;  // snake_case command names
    std::span<const std::string_view> defaults;  // permission identifiers of the default set
};

std::span<const PluginManifest> PluginManifests() noexcept;

// The URL patterns of the opener's "allow-default-urls".
std::span<const std::string_view> OpenerDefaultUrlPatterns() noexcept;

}  // namespace pinnacove::config
