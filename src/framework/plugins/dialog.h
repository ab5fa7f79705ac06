#pragma once
// The "dialog" plug-in: the system's open dialog for pages (the settings window picks files
// and folders with it).
//
// Command:
//   open {options?: {title?, directory?, multiple?, defaultPath?,
//                    filters?: [{name, extensions: ["png", ...]}]}}
//     -> null when cancelled, the picked path, or a list of paths when `multiple` is true.
// The other dialog commands (ask, confirm, message, save) are not granted to pages and are
// not served.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/plugin.h"

namespace pinnacove::framework {

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot: "png"; "*" for every file
};

struct OpenDialogOptions {
    std::string title;       // the system's title when empty
    bool directory = false;  // pick folders instead of files
    bool multiple = false;
    std::string defaultPath;  // a folder to start in, or a file to propose
    std::vector<DialogFilter> filters;
};

// The arguments of "open"; a refusal names the key that is wrong.
Result<OpenDialogOptions> ReadOpenDialogOptions(std::string_view command, const nlohmann::json& args);

// What the dialog gave back: nothing when the user cancelled, else the picked paths (UTF-8).
using PickedPaths = std::optional<std::vector<std::string>>;
// The page's answer for it: null, a path, or a list of paths with `multiple`.
nlohmann::json OpenDialogAnswer(const PickedPaths& picked, bool multiple);

using OpenDialogDone = std::function<void(Result<PickedPaths>)>;

// The system's dialogs. ShowOpen returns at once; `done` is called once, on a thread of the
// implementation's choosing, when the dialog closes. `owner` is the native window the
// dialog belongs to (an HWND on Windows), or null.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual void ShowOpen(OpenDialogOptions options, void* owner, OpenDialogDone done) = 0;
    // Closes the dialogs still open (as cancelled) and answers the waiting ones; later calls
    // fail. Called on the main thread at exit, while the owner windows still exist.
    virtual void Shutdown() {}
};

// The system's dialogs: on Windows the shell's item dialog on a thread of its own; where
// there is none, one that fails every call.
std::shared_ptr<FileDialogs> CreateSystemFileDialogs();

// The native window of the window labelled `label`, or null (the dialog then has no owner).
using OwnerWindowLookup = std::function<void*(const std::string& label)>;

// Serves "open" from the calling window. Owns its share of the dialogs; commands arrive on
// the main thread, answers come from the dialogs' thread. The exit event shuts the dialogs.
class DialogPlugin final : public Plugin {
public:
    DialogPlugin(std::shared_ptr<FileDialogs> dialogs, OwnerWindowLookup owners)
        : m_dialogs(std::move(dialogs)), m_owners(std::move(owners)) {}

    std::string_view Name() const override { return "dialog"; }
    bool HandleCommand(const AppHandle& handle, std::string_view command, InvokeRequest& request,
                       Responder& responder) override;
    void OnRunEvent(const AppHandle& handle, const RunEvent& event) override;

private:
    std::shared_ptr<FileDialogs> m_dialogs;
    OwnerWindowLookup m_owners;
};

}  // namespace pinnacove::framework
