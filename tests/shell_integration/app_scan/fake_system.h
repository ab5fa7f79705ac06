#pragma once
// A scan system over real temporary trees (std::filesystem, listed in name order so that
// "the first one listed" is fixed) with known folders, registry, environment, Store items
// and shortcut targets set by the test, and a log of what was asked.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "base/unicode.h"
#include "shell_integration/app_scan/scan_system.h"

namespace pinnacove::app_scan::testing {

namespace fs = std::filesystem;

struct FakeRegistryKey {
    std::vector<std::string> subkeys;
};

class FakeScanSystem : public PortableScanSystem {
public:
    std::map<KnownFolder, std::string> knownFolders;
    std::map<std::pair<RegistryRoot, std::string>, FakeRegistryKey> registryKeys;
    std::map<std::pair<RegistryRoot, std::string>, RegistryValue> registryValues;
    std::map<std::string, std::string> environment;
    std::vector<StoreAppItem> storeItems;
    std::map<std::string, std::string> shortcutTargets;  // by path text
    std::set<std::string> files;                         // existing beyond the real file system

    std::vector<std::string> listed;        // folders listed, as UTF-8
    std::vector<std::string> subkeysAsked;  // "<root>|<key>"
    std::size_t valuesRead = 0;
    std::size_t storeItemsVisited = 0;
    std::size_t shortcutReads = 0;

    std::optional<std::vector<DirectoryEntry>> ListDirectory(const fs::path& folder) override {
        listed.push_back(PathToUtf8(folder));
        auto entries = PortableScanSystem::ListDirectory(folder);
        if (entries) {
            std::sort(entries->begin(), entries->end(),
                      [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.path < b.path; });
        }
        return entries;
    }
    std::optional<std::string> KnownFolderPath(KnownFolder folder) override {
        const auto found = knownFolders.find(folder);
        if (found == knownFolders.end()) return std::nullopt;
        return found->second;
    }
    bool IsFile(std::string_view path) override {
        return files.contains(std::string(path)) || PortableScanSystem::IsFile(path);
    }
    std::optional<std::vector<std::string>> RegistrySubkeys(RegistryRoot root, std::string_view key) override {
        subkeysAsked.push_back(std::to_string(static_cast<int>(root)) + "|" + std::string(key));
        const auto found = registryKeys.find({root, std::string(key)});
        if (found == registryKeys.end()) return std::nullopt;
        return found->second.subkeys;
    }
    std::optional<RegistryValue> RegistryDefaultValue(RegistryRoot root, std::string_view key) override {
        ++valuesRead;
        const auto found = registryValues.find({root, std::string(key)});
        if (found == registryValues.end()) return std::nullopt;
        return found->second;
    }
    std::optional<std::string> Environment(std::string_view name) override {
        const auto found = environment.find(std::string(name));
        if (found == environment.end()) return std::nullopt;
        return found->second;
    }
    void EnumerateStoreApps(const std::function<bool(const StoreAppItem&)>& visit) override {
        for (const StoreAppItem& item : storeItems) {
            ++storeItemsVisited;
            if (!visit(item)) return;
        }
    }
    std::optional<std::string> ShortcutTarget(const std::string& path) override {
        if (!path.ends_with(".lnk")) return std::nullopt;
        ++shortcutReads;
        const auto found = shortcutTargets.find(path);
        if (found == shortcutTargets.end()) return std::nullopt;
        return found->second;
    }

    // A text default value for an App Paths subkey of the given key.
    void AddAppPath(RegistryRoot root, const std::string& key, const std::string& subkey, std::u16string value,
                    std::uint32_t type = kRegSz) {
        registryKeys[{root, key}].subkeys.push_back(subkey);
        registryValues[{root, key + "\\" + subkey}] = RegistryValue{type, std::move(value)};
    }
};

inline void Touch(const fs::path& path, const std::string& content = {}) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline void WriteUrlShortcut(const fs::path& path, const std::string& url) {
    Touch(path, "[InternetShortcut]\r\nURL=" + url + "\r\n");
}

// Folder symbolic links stand for the name-surrogate reparse points of Windows; false where
// the file system cannot make one.
inline bool MakeFolderLink(const fs::path& target, const fs::path& link) {
    std::error_code error;
    fs::create_directory_symlink(target, link, error);
    return !error;
}

}  // namespace pinnacove::app_scan::testing
