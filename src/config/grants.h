#pragma once
// The resolved grant table: which window may call which plug-in command. It is resolved
// once from the plug-in manifests and the program's one capability, then only read, from
// any thread.
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/manifests.h"

namespace pinnacove::config {

struct Capability {
    std::span<const std::string_view> windows;      // exact window labels
    std::span<const std::string_view> permissions;  // "<plug-in key>:<permission or set>"
};

// The capability that the program's windows get.
Capability DefaultCapability() noexcept;

struct Grant {
    std::vector<std::string> windows;
};

class GrantTable {
public:
    // Resolves `capability` against `manifests`; an unknown plug-in key, permission or set
    // is an error (a fault of the compiled-in tables, caught by the tests).
    static Result<GrantTable> Resolve(std::span<const PluginManifest> manifests, const Capability& capability);

    // True when a grant for `command` ("plugin:<key>|<name>") names `windowLabel`.
    bool Allows(std::string_view windowLabel, std::string_view command) const;

    const std::map<std::string, std::vector<Grant>, std::less<>>& Entries() const { return m_grants; }
    // URL patterns of a plug-in's global scope ("opener").
    const std::vector<std::string>& GlobalScope(std::string_view pluginKey) const;

private:
    std::map<std::string, std::vector<Grant>, std::less<>> m_grants;
    std::map<std::string, std::vector<std::string>, std::less<>> m_scopes;
};

// The program's table, resolved on first use.
const GrantTable& ProgramGrants();

// "*"-wildcard match of a URL pattern such as "https://*".
bool MatchesUrlPattern(std::string_view pattern, std::string_view url);

}  // namespace pinnacove::config
