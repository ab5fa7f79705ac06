/*
 * Turns a page's `open` request into checked dialog options, hands them to the shared FileDialogs
 * and converts the outcome into the page's JSON answer. All arguments are checked before a dialog
 * is asked for, so a wrong one is rejected without showing anything. Otherwise the responder moves
 * into the completion callback, which may run later on another thread and therefore captures
 * nothing of the plug-in itself. The exit event shuts the dialogs down.
 */
#include "framework/plugins/dialog.h"

#include "framework/plugins/plugin_args.h"

namespace pinnacove::framework {
using nlohmann::json;

namespace {

// A key that is not found counts as false. Values of another type, such as 1 or "true", are
// refused rather than converted.
Result<bool> ReadFlag(std::string_view command, const json& options, std::string_view key) {
    const json* value = FindArg(options, key);
    if (!value) return false;
    if (!value->is_boolean()) return Err(InvalidArgs(command, "options." + std::string(key), "expected a boolean"));
    return value->get<bool>();
}

Result<std::string> ReadOptionalText(std::string_view command, const json& options, std::string_view key) {
    const json* value = FindArg(options, key);
    if (!value) return std::string();
    if (!value->is_string()) return Err(InvalidArgs(command, "options." + std::string(key), "expected a string"));
    return value->get<std::string>();
}

// Looks at single bytes: the cast makes the bytes of non-ASCII UTF-8 letters 0x80 or more, so they
// are not mistaken for control characters. `*` and `tar.gz` pass; an empty string and `png;txt` do
// not.
bool IsUsableExtension(const std::string& extension) {
    if (extension.empty()) return false;
    for (char c : extension) {
        // ';' separates patterns in the system's filter text, and a separator or control
        // character cannot be part of a file name's ending.
        if (c == ';' || c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

// Stops at the first wrong entry and names it by position from 0, so a second filter without a
// name is reported as `options.filters[1].name`. An empty list is accepted, and so is a filter
// with no extensions.
Result<std::vector<DialogFilter>> ReadFilters(std::string_view command, const json& options) {
    std::vector<DialogFilter> filters;
    const json* given = FindArg(options, "filters");
    if (!given) return filters;
    if (!given->is_array()) return Err(InvalidArgs(command, "options.filters", "expected a list of filters"));
    for (std::size_t i = 0; i < given->size(); ++i) {
        const json& entry = (*given)[i];
        const std::string key = "options.filters[" + std::to_string(i) + "]";
        if (!entry.is_object())
            return Err(InvalidArgs(command, key, "expected an object with `name` and `extensions`"));
        DialogFilter filter;
        const json* name = FindArg(entry, "name");
        if (!name || !name->is_string()) return Err(InvalidArgs(command, key + ".name", "expected a string"));
        filter.name = name->get<std::string>();
        const json* extensions = FindArg(entry, "extensions");
        if (!extensions || !extensions->is_array())
            return Err(InvalidArgs(command, key + ".extensions", "expected a list of strings"));
        for (const json& extension : *extensions) {
            if (!extension.is_string() || !IsUsableExtension(extension.get<std::string>())) {
                return Err(InvalidArgs(command, key + ".extensions",
                                       "expected file name endings such as \"png\", without ';' or separators"));
            }
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

#ifndef _WIN32
class NoFileDialogs final : public FileDialogs {
public:
    // Calls `done` before returning, so the page gets a rejection instead of waiting for an
    // answer.
    void ShowOpen(OpenDialogOptions, void*, OpenDialogDone done) override {
        done(Err("Failed to show the open dialog: no system dialogs on this platform"));
    }
};
#endif

}  // namespace

#ifndef _WIN32
std::shared_ptr<FileDialogs> CreateSystemFileDialogs() {
    return std::make_shared<NoFileDialogs>();
}
#endif

// Without `options` the defaults stand. Otherwise each value is read into its own Result, the
// first failure is returned, and the struct is filled only once all of them have passed.
Result<OpenDialogOptions> ReadOpenDialogOptions(std::string_view command, const json& args) {
    OpenDialogOptions options;
    const json* given = FindArg(args, "options");
    if (!given) return options;
    if (!given->is_object()) return Err(InvalidArgs(command, "options", "expected an object"));
    auto title = ReadOptionalText(command, *given, "title");
    if (!title) return std::move(title).takeError();
    auto directory = ReadFlag(command, *given, "directory");
    if (!directory) return std::move(directory).takeError();
    auto multiple = ReadFlag(command, *given, "multiple");
    if (!multiple) return std::move(multiple).takeError();
    auto defaultPath = ReadOptionalText(command, *given, "defaultPath");
    if (!defaultPath) return std::move(defaultPath).takeError();
    auto filters = ReadFilters(command, *given);
    if (!filters) return std::move(filters).takeError();
    options.title = std::move(title).value();
    options.directory = *directory;
    options.multiple = *multiple;
    options.defaultPath = std::move(defaultPath).value();
    options.filters = std::move(filters).value();
    return options;
}

// A cancelled dialog and an empty list both become null. The shape follows `multiple`, not the
// number of paths: one picked path `/a` is answered as `["/a"]` with it and as `"/a"` without it.
json OpenDialogAnswer(const PickedPaths& picked, bool multiple) {
    if (!picked || picked->empty()) return nullptr;
    if (multiple) return json(*picked);
    return json(picked->front());
}

// Returns true once the command is recognised, even when its arguments are rejected, because the
// responder has then been used.
bool DialogPlugin::HandleCommand(const AppHandle&, std::string_view command, InvokeRequest& request,
                                 Responder& responder) {
    if (command != "open") return false;
    auto options = ReadOpenDialogOptions(command, request.args);
    if (!options) {
        responder.Reject(options.error());
        return true;
    }
    // Looked up now, on the main thread, for this one dialog: the dialog belongs to the
    // window that asked for it, so that window waits behind it.
    void* owner = m_owners ? m_owners(request.windowLabel) : nullptr;
    // Copied out before `options` is moved into ShowOpen, since the callback still needs it.
    const bool multiple = options->multiple;
    // std::function needs a copyable callback, so its copies share one responder through this
    // pointer. The caller's `responder` is moved from here on and must not be used again.
    auto answer = std::make_shared<Responder>(std::move(responder));
    m_dialogs->ShowOpen(std::move(options).value(), owner, [answer, multiple](Result<PickedPaths> picked) {
        if (!picked) {
            answer->Reject(picked.error());
            return;
        }
        answer->ResolveJson(OpenDialogAnswer(*picked, multiple));
    });
    return true;
}

void DialogPlugin::OnRunEvent(const AppHandle&, const RunEvent& event) {
    if (event.kind == RunEventKind::Exit) m_dialogs->Shutdown();
}

}  // namespace pinnacove::framework
