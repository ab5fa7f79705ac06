#include "commands/icon.h"

#include "app_shell/settings/settings_store.h"
#include "commands/answer.h"
#include "commands/command_args.h"
#include "commands/path_args.h"
#include "framework/plugins/store.h"
#include "framework/runtime.h"
#include "library/icons/icon_library.h"
#include "records/icon_records.h"
#include "records/json_writer.h"
#include "shell_integration/launch/launch_target.h"
#include "shell_integration/launch/poll.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

namespace {

Result<icons::LibraryContext> Context(const AppHandle& app) {
    return icons::MakeLibraryContext(app, icons::SystemIconPlatform(), icons::SystemFileLayer());
}

template <class T>
void AnswerRecord(Responder& responder, const Result<T>& result) {
    if (!result) return responder.Reject(result.error());
    responder.Resolve(records::ToCompactJson(*result));
}

void AnswerCount(Responder& responder, const Result<std::uint64_t>& result) {
    if (!result) return responder.Reject(result.error());
    responder.ResolveJson(nlohmann::json(*result));
}

// The lists are written into one buffer sized up front: growing a 17 MB answer by doubling
// copies it several times over.
template <class Item>
std::string IconListJson(const std::vector<Item>& list) {
    constexpr std::size_t kOtherFieldsBytes = 512;  // names, paths and keys of one item
    std::size_t size = 2;
    for (const Item& item : list) size += item.iconBase64.size() + kOtherFieldsBytes;
    records::JsonWriter writer;
    writer.Reserve(size);
    records::WriteValue(writer, list);
    return std::move(writer).Take();
}

Result<std::vector<std::string>> TargetIds(const InvokeRequest& request) {
    auto targets = records::ReadArg<std::vector<records::IconMutationTarget>>(ArgsOf(request), "targets");
    if (!targets) return std::move(targets).takeError();
    std::vector<std::string> ids;
    for (records::IconMutationTarget& target : *targets) ids.push_back(std::move(target.id));
    return ids;
}

// A setting is on only when it holds the JSON value true; a store that cannot be opened
// leaves both off.
icons::DeleteSourceSettings ReadDeleteSettings(const AppHandle& app) {
    icons::DeleteSourceSettings settings;
    settings.deleteIconSourceFile = settings::SettingIsTrue(app, "deleteIconSourceFile");
    settings.deleteNewFileSource = settings::SettingIsTrue(app, "deleteNewFileSource");
    return settings;
}

void SetHidden(const AppHandle& app, InvokeRequest& request, Responder& responder, bool hidden) {
    auto ids = TargetIds(request);
    if (!ids) return responder.Reject(ids.error());
    auto context = Context(app);
    if (!context) return responder.Reject(context.error());
    AnswerCount(responder, icons::SetIconsHidden(*context, *ids, hidden));
}

}  // namespace

void GetIcons(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto size = records::ReadArg<std::uint32_t>(ArgsOf(request), "iconSize");
    if (!size) return responder.Reject(size.error());
    // The launchpad waits on this list at every load; its phases go to standard error so that
    // a slow one can be told apart (the socket's own part follows from the server).
    launch::TimingRecorder timing(launch::SystemClock(), "get_icons command");
    // A library that cannot be read is an error the page shows, never an empty launchpad that
    // invites the user to start over.
    auto context = Context(app);
    if (!context) return responder.Reject("Failed to load icon snapshots: " + context.error());
    timing.Mark("context");
    const auto list = icons::ListIcons(*context, *size);
    timing.Mark("list");
    if (!list) return responder.Reject(list.error());
    std::string text = IconListJson(*list);
    timing.Mark("json");
    timing.Finish(launch::StandardError());
    responder.Resolve(std::move(text));
}

void GetIconManagerItems(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto size = records::ReadArg<std::uint32_t>(ArgsOf(request), "iconSize");
    if (!size) return responder.Reject(size.error());
    auto context = Context(app);
    if (!context) return responder.Reject("Failed to load icon manager snapshot data: " + context.error());
    const auto list = icons::ListIconManagerItems(*context, *size);
    if (!list) return responder.Reject(list.error());
    responder.Resolve(IconListJson(*list));
}

void CreateIconEntry(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto input = records::ReadArg<records::CreateIconEntryInput>(ArgsOf(request), "input");
    if (!input) return responder.Reject(input.error());
    auto context = Context(app);
    if (!context) return responder.Reject(context.error());
    AnswerRecord(responder, icons::CreateIconEntry(*context, *input));
}

void UpdateIconEntry(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto input = records::ReadArg<records::UpdateIconEntryInput>(ArgsOf(request), "input");
    if (!input) return responder.Reject(input.error());
    auto context = Context(app);
    if (!context) return responder.Reject(context.error());
    auto updated = icons::UpdateIconEntry(*context, *input);
    if (!updated) return responder.Reject(updated.error());
    responder.Resolve("null");
}

void GetIconEditSource(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto id = records::ReadTextArg(ArgsOf(request), "id");
    if (!id) return responder.Reject(id.error());
    auto context = Context(app);
    if (!context) return responder.Reject(context.error());
    auto source = icons::GetIconEditSource(*context, *id);
    if (!source) return responder.Reject(source.error());
    responder.ResolveJson(nlohmann::json(*source));
}

void ImportDroppedPaths(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto paths = ReadFileSystemPathListArg(ArgsOf(request), "paths");
    if (!paths) return responder.Reject(paths.error());
    auto context = Context(app);
    if (!context) return responder.Reject(context.error());
    AnswerRecord(responder, icons::ImportDroppedPaths(*context, *paths));
}

void HideIcons(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    SetHidden(app, request, responder, true);
}

void UnhideIcons(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    SetHidden(app, request, responder, false);
}

void DeleteIcons(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto ids = TargetIds(request);
    if (!ids) return responder.Reject(ids.error());
    auto context = Context(app);
    if (!context) return responder.Reject(context.error());
    AnswerCount(responder,
                icons::DeleteIcons(
                    *context, *ids, [&app] { return ReadDeleteSettings(app); }, icons::SystemSourceRecycler()));
}

void ImportAppEntries(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto entries = records::ReadArg<std::vector<records::CreateIconEntryInput>>(ArgsOf(request), "entries");
    if (!entries) return responder.Reject(entries.error());
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder), "Failed to import app entries: ",
        [app, entries = std::move(entries).value()] {
            auto context = Context(app);
            if (!context) return Result<records::ImportStats>(std::move(context).takeError());
            return icons::ImportAppEntries(*context, entries);
        },
        [](Responder& r, const Result<records::ImportStats>& stats) { AnswerRecord(r, stats); });
}

void ScanInvalidIcons(const AppHandle& app, InvokeRequest&, Responder& responder) {
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder), "Failed to scan invalid icons: ",
        [app] {
            auto context = Context(app);
            if (!context) return Result<std::vector<records::InvalidIconEntry>>(std::move(context).takeError());
            return icons::ScanInvalidIcons(*context);
        },
        [](Responder& r, const Result<std::vector<records::InvalidIconEntry>>& found) { AnswerRecord(r, found); });
}

void LaunchApp(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    // Web addresses and shell names are launched too, so only the NUL is refused here.
    auto path = ReadPathArg(ArgsOf(request), "path");
    if (!path) return responder.Reject(path.error());
    const launch::Instant started = launch::SystemClock().Now();
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder), "Failed to launch app: ",
        [path = std::move(path).value()] { return launch::LaunchTarget(path, launch::SystemLaunchPlatform()); },
        // Runs only when the job itself finished, failed launches included.
        [started](Responder& r, Status launched) {
            launch::StandardError().Print("[timing] launch_app command total=" +
                                          std::to_string(launch::ElapsedMillis(started, launch::SystemClock().Now())) +
                                          "ms");
            Answer(r, std::move(launched));
        });
}

CommandTable IconCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"get_icons", CommandKind::kSync, GetIcons},
        {"get_icon_manager_items", CommandKind::kSync, GetIconManagerItems},
        {"get_icon_edit_source", CommandKind::kSync, GetIconEditSource},
        {"create_icon_entry", CommandKind::kSync, CreateIconEntry},
        {"update_icon_entry", CommandKind::kSync, UpdateIconEntry},
        {"import_dropped_paths", CommandKind::kSync, ImportDroppedPaths},
        {"import_app_entries", CommandKind::kAsync, ImportAppEntries},
        {"hide_icons", CommandKind::kSync, HideIcons},
        {"unhide_icons", CommandKind::kSync, UnhideIcons},
        {"delete_icons", CommandKind::kSync, DeleteIcons},
        {"scan_invalid_icons", CommandKind::kAsync, ScanInvalidIcons},
        {"launch_app", CommandKind::kAsync, LaunchApp},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
