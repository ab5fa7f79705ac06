#pragma once
// The "store" plug-in: pages reach the shared StoreCollection through "plugin:store|<command>".
//
// Commands (arguments camelCase; `rid` is the store's resource id that `load` answers):
//   load {path, options?: {defaults?: object, autoSave?: bool | milliseconds}} -> rid
//       opens the store of `path` and reads its file; the options count only for the first
//       opening of a path. A page's `path` is one file name of the local data folder that
//       ends in ".json": no folders, no Windows device name (NUL, CON, COM1.json, ...), none
//       of the program's own files there (the icon snapshots, the updater's store). Other
//       names are refused before any file is touched, and stores that the back end opened
//       under such names are not reachable by their rid either.
//   get_store {path} -> rid, or null when nobody has opened the path yet
//   get {rid, key} -> [value, exists] (value null when the key does not exist)
//   set {rid, key, value} -> null         has {rid, key} -> bool
//   delete {rid, key} -> bool (whether the key existed)
//   clear {rid} / reset {rid} -> null    (reset: back to the load defaults)
//   keys / values / entries ([[key, value], ...]) / length {rid}
//   reload {rid} / save {rid} -> null
//
// Event "store://change" to every page after each change made by anyone (a page or the back
// end): {"path": "settings.json", "resourceId": 1, "key": "...", "value": <new value or
// null>, "exists": bool}.
//
// Members named by a SecretMembers table (the assistant's API key) are sealed on their way in
// (set, load defaults) and unsealed on their way out (get, values, entries); the store, its
// file and its change events hold only the sealed text. A store opened by a page that still
// holds a clear secret is sealed at once.
//
// Runs commands on the main thread, in the order pages sent them; automatic saves happen on
// the collection's timer thread; the exit event flushes unsaved stores.
#include <functional>
#include <memory>
#include <string>

#include "framework/app.h"
#include "framework/plugin.h"
#include "framework/plugins/secret_seal.h"
#include "framework/plugins/store.h"

namespace pinnacove::framework {

inline constexpr const char* kStoreChangeEvent = "store://change";

// How change events leave the plug-in; AppHandle::Emit (to every page) when empty.
using StoreEventSink = std::function<void(const std::string& event, const std::string& payloadJson)>;

// Serves the store commands above from a StoreCollection it shares with the back end, and
// forwards the collection's changes to the pages while the loop runs. Owns only its share of
// the collection; commands, events and the exit flush run on the main thread.
class StorePlugin final : public Plugin {
public:
    // `stores` is shared with the back end (register the same object as managed state);
    // a collection of the plug-in's own when null. Initialize binds its folder to the local
    // data folder unless it has one. Without `secrets` no member is sealed.
    explicit StorePlugin(std::shared_ptr<StoreCollection> stores = nullptr, StoreEventSink emit = {},
                         std::shared_ptr<const SecretMembers> secrets = nullptr);
    ~StorePlugin() override;

    std::string_view Name() const override { return "store"; }
    Status Initialize(const AppHandle& handle) override;
    bool HandleCommand(const AppHandle& handle, std::string_view command, InvokeRequest& request,
                       Responder& responder) override;
    void OnRunEvent(const AppHandle& handle, const RunEvent& event) override;

    const std::shared_ptr<StoreCollection>& Stores() const { return m_stores; }

private:
    std::shared_ptr<StoreCollection> m_stores;
    StoreEventSink m_emit;
    std::shared_ptr<const SecretMembers> m_secrets;
};

// The JSON text of the "store://change" payload.
std::string StoreChangePayload(const StoreChange& change);

}  // namespace pinnacove::framework
