#include "framework/plugins/store_plugin.h"

#include <optional>

#include "base/path_text.h"
#include "base/unicode.h"

#include "framework/plugins/plugin_args.h"
#include "framework/warning.h"

namespace pinnacove::framework {
using nlohmann::json;

namespace {

// Data files of the program's own that sit in the data folder under a ".json" name; a page
// that opened one as a store would replace it with its own JSON on the next save. (The
// layout database, the logs and the icon cache have other names or live in subfolders.)
constexpr std::string_view kProgramFiles[] = {
    "icon_library_snapshot.json",  // the icon library
    "icons_snapshot.json",         // its two older predecessors, merged on first run
    "customapp_icons_snapshot.json",
    ".update-state.json",  // the updater's store, kept by the back end alone
};

// File names may have 255 characters; saving adds ".tmp-<12 hex digits>" for the moment of the
// write, and an unreadable file moves aside as "<name>.corrupt-YYYYMMDD-HHMMSS-<n>".
constexpr std::size_t kMaxStoreNameBytes = 200;

// Longest automatic-save delay a page may ask for; beyond it changes would sit unsaved.
constexpr std::int64_t kMaxAutoSaveMilliseconds = 60'000;

Result<StoreOptions> ReadLoadOptions(std::string_view command, const json& args) {
    StoreOptions options;
    const json* given = FindArg(args, "options");
    if (!given) return options;
    if (!given->is_object()) return Err(InvalidArgs(command, "options", "expected an object"));
    if (const json* defaults = FindArg(*given, "defaults")) {
        if (!defaults->is_object()) return Err(InvalidArgs(command, "options.defaults", "expected an object"));
        options.defaults = *defaults;
    }
    if (const json* autoSave = FindArg(*given, "autoSave")) {
        if (autoSave->is_boolean()) {
            if (!autoSave->get<bool>()) options.autoSave.reset();
        } else if (autoSave->is_number_integer() || autoSave->is_number_unsigned()) {
            const auto ms = autoSave->get<std::int64_t>();
            if (ms < 0 || ms > kMaxAutoSaveMilliseconds) {
                return Err(InvalidArgs(command, "options.autoSave", "expected 0 to 60000 milliseconds"));
            }
            options.autoSave = std::chrono::milliseconds(ms);
        } else {
            return Err(InvalidArgs(command, "options.autoSave", "expected a boolean or milliseconds"));
        }
    }
    return options;
}

Result<std::string> ReadString(std::string_view command, const json& args, std::string_view key) {
    const json* value = FindArg(args, key);
    if (!value) return Err(InvalidArgs(command, key, "missing"));
    if (!value->is_string()) return Err(InvalidArgs(command, key, "expected a string"));
    return value->get<std::string>();
}

// Why a page may not use `name` as a store, or nothing when it may.
std::optional<std::string> PageStoreNameProblem(std::string_view name) {
    if (auto normalized = NormalizeStoreName(name); !normalized) return normalized.error();
    if (name.size() > kMaxStoreNameBytes)
        return "the name is longer than " + std::to_string(kMaxStoreNameBytes) + " bytes";
    for (char c : name) {
        if (c == '/' || c == '\\')
            return std::string("the name must be one file name of the data folder, without folders");
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return std::string("the name may not contain control characters or any of < > : \" | ? *");
    }
    if (name.front() == ' ' || name.back() == ' ') return std::string("the name may not start or end with a blank");
    constexpr std::string_view kExtension = ".json";
    if (name.size() <= kExtension.size() || !name.ends_with(kExtension))
        return std::string("the name must be a file name that ends in `.json`");
    if (auto device = WindowsDeviceNameOf(name)) return "`" + std::string(*device) + "` is a device name";
    for (std::string_view own : kProgramFiles) {
        if (unicode::EqualsIgnoreAsciiCase(name, own)) return std::string("the file belongs to the program");
    }
    return std::nullopt;
}

Result<std::shared_ptr<Store>> ReadStore(std::string_view command, const json& args, const StoreCollection& stores) {
    const json* rid = FindArg(args, "rid");
    if (!rid) return Err(InvalidArgs(command, "rid", "missing"));
    if (!rid->is_number_unsigned() && !(rid->is_number_integer() && rid->get<std::int64_t>() > 0)) {
        return Err(InvalidArgs(command, "rid", "expected a resource id"));
    }
    const auto id = rid->get<std::uint64_t>();
    auto store = stores.FindById(id);
    // A store the back end opened under a name that pages may not use stays out of reach.
    if (!store || PageStoreNameProblem(store->Name()))
        return Err("Failed to find store with resource id `" + std::to_string(id) + "`");
    return store;
}

// Seals the clear secrets a store's file still holds, so that the next save leaves none.
void SealClearSecrets(Store& store, const SecretMembers& secrets) {
    for (auto& [key, value] : store.Entries()) {
        if (!secrets.HoldsClearSecret(store.Name(), value)) continue;
        auto sealed = secrets.Seal(store.Name(), std::move(value));
        if (!sealed) {
            Warn("protect a secret of store `" + store.Name() + "`", sealed.error());
            continue;
        }
        store.Set(key, std::move(*sealed));
    }
}

// The answer of one command: a JSON value, or the rejection text. `secrets` may be null.
Result<json> RunStoreCommand(std::string_view command, const json& args, StoreCollection& stores,
                             const SecretMembers* secrets) {
    const auto covers = [&](std::string_view name) { return secrets != nullptr && secrets->Covers(name); };
    if (command == "load") {
        auto path = ReadString(command, args, "path");
        if (!path) return std::move(path).takeError();
        // Checked before anything is opened, read or written.
        if (auto problem = PageStoreNameProblem(*path)) return Err("Failed to open store `" + *path + "`: " + *problem);
        auto options = ReadLoadOptions(command, args);
        if (!options) return std::move(options).takeError();
        if (auto name = NormalizeStoreName(*path); name && covers(*name)) {
            for (auto& [key, value] : options->defaults.items()) {
                auto sealed = secrets->Seal(*name, value);
                if (!sealed) return Err("Failed to open store `" + *path + "`: " + sealed.error());
                value = std::move(*sealed);
            }
        }
        auto store = stores.Open(*path, *options);
        if (!store) return std::move(store).takeError();
        (*store)->Load();
        if (covers((*store)->Name())) SealClearSecrets(**store, *secrets);
        return json((*store)->Id());
    }
    if (command == "get_store") {
        auto path = ReadString(command, args, "path");
        if (!path) return std::move(path).takeError();
        if (auto problem = PageStoreNameProblem(*path)) return Err("Failed to open store `" + *path + "`: " + *problem);
        auto store = stores.Find(*path);
        return store ? json(store->Id()) : json();
    }
    auto found = ReadStore(command, args, stores);
    if (!found) return std::move(found).takeError();
    Store& store = **found;
    const bool sealing = covers(store.Name());
    const auto reveal = [&](json value) { return sealing ? secrets->Unseal(store.Name(), std::move(value)) : value; };
    const auto withKey = [&](auto body) -> Result<json> {
        auto key = ReadString(command, args, "key");
        if (!key) return std::move(key).takeError();
        return body(*key);
    };
    if (command == "get") {
        return withKey([&](const std::string& key) {
            auto value = store.Get(key);
            return json::array({value ? reveal(std::move(*value)) : json(), value.has_value()});
        });
    }
    if (command == "set") {
        return withKey([&](const std::string& key) -> Result<json> {
            const auto value = args.find("value");
            if (value == args.end()) return Err(InvalidArgs(command, "value", "missing"));
            if (!sealing) {
                store.Set(key, *value);
                return json();
            }
            auto sealed = secrets->Seal(store.Name(), *value);
            if (!sealed) return Err("Failed to set `" + key + "` of store `" + store.Name() + "`: " + sealed.error());
            store.Set(key, std::move(*sealed));
            return json();
        });
    }
    if (command == "has") return withKey([&](const std::string& key) { return json(store.Has(key)); });
    if (command == "delete") return withKey([&](const std::string& key) { return json(store.Delete(key)); });
    if (command == "clear") {
        store.Clear();
        return json();
    }
    if (command == "reset") {
        store.Reset();
        return json();
    }
    if (command == "keys") return json(store.Keys());
    if (command == "values") {
        json values = json::array();
        for (auto& value : store.Values()) values.push_back(reveal(std::move(value)));
        return values;
    }
    if (command == "entries") {
        json entries = json::array();
        for (auto& [key, value] : store.Entries()) entries.push_back(json::array({key, reveal(std::move(value))}));
        return entries;
    }
    if (command == "length") return json(store.Length());
    if (command == "reload") {
        if (auto reloaded = store.Reload(); !reloaded) return std::move(reloaded).takeError();
        if (sealing) SealClearSecrets(store, *secrets);
        return json();
    }
    if (command == "save") {
        if (auto saved = store.Save(); !saved) return std::move(saved).takeError();
        return json();
    }
    return Err("Command " + std::string(command) + " not found");  // IsStoreCommand keeps this unreachable
}

bool IsStoreCommand(std::string_view command) {
    static constexpr std::string_view kCommands[] = {"load",    "get_store", "get",    "set",  "has",
                                                     "delete",  "clear",     "reset",  "keys", "values",
                                                     "entries", "length",    "reload", "save"};
    for (auto known : kCommands) {
        if (known == command) return true;
    }
    return false;
}

}  // namespace

std::string StoreChangePayload(const StoreChange& change) {
    const json payload = {{"path", change.path},
                          {"resourceId", change.storeId},
                          {"key", change.key},
                          {"value", change.value},
                          {"exists", change.exists}};
    return payload.dump(-1, ' ', false, json::error_handler_t::replace);
}

StorePlugin::StorePlugin(std::shared_ptr<StoreCollection> stores, StoreEventSink emit,
                         std::shared_ptr<const SecretMembers> secrets)
    : m_stores(stores ? std::move(stores) : std::make_shared<StoreCollection>()),
      m_emit(std::move(emit)),
      m_secrets(std::move(secrets)) {}

StorePlugin::~StorePlugin() {
    // The collection may outlive the plug-in (the back end holds it); its listener must not.
    m_stores->SetChangeListener({});
}

Status StorePlugin::Initialize(const AppHandle& handle) {
    if (m_stores->Folder()) return {};
    auto folder = handle.LocalDataDirPath();
    // Without the folder the stores cannot open, but the program can still start.
    if (!folder) {
        Warn("resolve the store folder", folder.error());
        return {};
    }
    m_stores->BindFolder(*folder);
    return {};
}

void StorePlugin::OnRunEvent(const AppHandle& handle, const RunEvent& event) {
    switch (event.kind) {
        case RunEventKind::Ready: {
            // Installed only while the loop runs: the listener holds the handle, and the
            // handle owns this plug-in, so the exit event has to let go of it again.
            StoreEventSink emit = m_emit;
            if (!emit) {
                emit = [handle](const std::string& name, const std::string& payload) { handle.Emit(name, payload); };
            }
            m_stores->SetChangeListener([emit = std::move(emit)](const StoreChange& change) {
                emit(kStoreChangeEvent, StoreChangePayload(change));
            });
            break;
        }
        case RunEventKind::ExitRequested:
            break;
        case RunEventKind::Exit:
            m_stores->SetChangeListener({});
            WarnIfFailed(m_stores->SaveAll());
            break;
    }
}

bool StorePlugin::HandleCommand(const AppHandle&, std::string_view command, InvokeRequest& request,
                                Responder& responder) {
    if (!IsStoreCommand(command)) return false;
    auto answer = RunStoreCommand(command, request.args, *m_stores, m_secrets.get());
    if (!answer) {
        responder.Reject(answer.error());
    } else {
        responder.ResolveJson(*answer);
    }
    return true;
}

}  // namespace pinnacove::framework
