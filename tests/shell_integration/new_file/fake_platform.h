#pragma once
// An in-memory file system, registry and environment for the new-file tests.
#include <map>
#include <string>

#include "shell_integration/new_file/new_file.h"

namespace pinnacove::new_file::testing {

class FakeNewFilePlatform final : public NewFilePlatform {
public:
    bool IsFolder(const std::string& path) override { return folders.count(path) > 0; }
    bool IsFile(const std::string& path) override { return files.count(path) > 0; }
    bool Exists(const std::string& path) override {
        ++existsChecks;
        const bool taken = IsFolder(path) || IsFile(path);
        // Another program takes the name right after it was found free.
        if (!taken && raceOnce) {
            files[path] = "someone else's";
            raceOnce = false;
        }
        return taken;
    }
    std::optional<std::string> DesktopFolder() override { return desktop; }
    std::optional<std::string> ProfileFolder() override { return profile; }
    CreateAttempt MakeFolder(const std::string& path) override {
        if (Taken(path)) return {CreateOutcome::kAlreadyExists, {}};
        if (failCreate) return {CreateOutcome::kFailed, *failCreate};
        folders.insert({path, {}});
        return {};
    }
    CreateAttempt MakeFile(const std::string& path, std::string_view bytes) override {
        if (Taken(path)) return {CreateOutcome::kAlreadyExists, {}};
        if (failCreate) return {CreateOutcome::kFailed, *failCreate};
        files[path] = std::string(bytes);
        return {};
    }
    CreateAttempt CopyTemplate(const std::string& source, const std::string& path) override {
        if (Taken(path)) return {CreateOutcome::kAlreadyExists, {}};
        if (failCreate) return {CreateOutcome::kFailed, *failCreate};
        files[path] = files.at(source);
        return {};
    }
    std::optional<std::string> ReadClassesRootText(const std::string& subKey, const std::string& value) override {
        const auto found = registry.find(subKey + "|" + value);
        if (found == registry.end()) return std::nullopt;
        return found->second;
    }
    std::optional<std::string> Environment(const std::string& name) override {
        const auto found = environment.find(name);
        if (found == environment.end()) return std::nullopt;
        return found->second;
    }

    bool Taken(const std::string& path) const { return folders.count(path) > 0 || files.count(path) > 0; }

    std::map<std::string, std::string> folders;   // value unused
    std::map<std::string, std::string> files;     // path -> contents
    std::map<std::string, std::string> registry;  // "<key>|<value name>" -> text
    std::map<std::string, std::string> environment;
    std::optional<std::string> desktop = "/desk";
    std::optional<std::string> profile = "/home/user";
    std::optional<std::string> failCreate;
    bool raceOnce = false;
    int existsChecks = 0;
};

}  // namespace pinnacove::new_file::testing
