#include "updater/pending_store.h"

#include "framework/plugins/store.h"

namespace pinnacove::updater {
namespace {

std::shared_ptr<framework::Store> OpenUpdateStore(const framework::AppHandle& app) {
    auto stores = app.States().Shared<framework::StoreCollection>();
    if (!stores) return nullptr;
    framework::StoreOptions options;
    options.autoSave = std::nullopt;  // every change is saved at once
    auto store = stores->Open(kUpdateStateStore, options);
    return store ? *store : nullptr;
}

}  // namespace

records::PersistedUpdateMetadata MakeUpdateRecord(const Update& update) {
    records::PersistedUpdateMetadata record;
    record.version = update.version;
    record.currentVersion = update.currentVersion;
    record.target = update.target;
    record.body = update.body;
    if (update.date) record.date = FormatUpdateDate(*update.date);
    return record;
}

void SavePendingUpdate(const framework::AppHandle& app, const Update& update) {
    auto store = OpenUpdateStore(app);
    if (!store) return;
    store->Set(kPendingUpdateKey, records::ToJsonValue(MakeUpdateRecord(update)));
    (void)store->Save();
}

void ClearPendingUpdate(const framework::AppHandle& app) {
    auto store = OpenUpdateStore(app);
    if (!store) return;
    store->Delete(kPendingUpdateKey);
    (void)store->Save();
}

std::optional<records::PersistedUpdateMetadata> LoadPendingUpdate(const framework::AppHandle& app) {
    auto store = OpenUpdateStore(app);
    if (!store) return std::nullopt;
    auto value = store->Get(kPendingUpdateKey);
    if (!value) return std::nullopt;
    auto record = records::ReadFromValue<records::PersistedUpdateMetadata>(*value);
    if (!record) return std::nullopt;
    return std::move(record).value();
}

}  // namespace pinnacove::updater
