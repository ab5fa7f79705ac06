// Natively there is no Desktop and no ShellNew registry: create_new_file fails with the
// folder error. Tests bring their own platform.
#include "shell_integration/new_file/new_file.h"

namespace pinnacove::new_file {

namespace {

class NoNewFilePlatform final : public NewFilePlatform {
public:
    bool IsFolder(const std::string&) override { return false; }
    bool IsFile(const std::string&) override { return false; }
    bool Exists(const std::string&) override { return false; }
    std::optional<std::string> DesktopFolder() override { return std::nullopt; }
    std::optional<std::string> ProfileFolder() override { return std::nullopt; }
    CreateAttempt MakeFolder(const std::string&) override { return Unsupported(); }
    CreateAttempt MakeFile(const std::string&, std::string_view) override { return Unsupported(); }
    CreateAttempt CopyTemplate(const std::string&, const std::string&) override { return Unsupported(); }
    std::optional<std::string> ReadClassesRootText(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> Environment(const std::string&) override { return std::nullopt; }

private:
    static CreateAttempt Unsupported() { return {CreateOutcome::kFailed, "creating files needs Windows"}; }
};

}  // namespace

NewFilePlatform& SystemNewFilePlatform() {
    static NoNewFilePlatform platform;
    return platform;
}

}  // namespace pinnacove::new_file
