#pragma once
// The pending update on disk: the record under "pending-update" in the store file
// ".update-state.json" (kept by the store plug-in, written atomically). Each operation opens
// the store afresh and never reports a failure: a failed save or clear is dropped, a failed
// load reads as no pending update.
#include <optional>

#include "framework/app.h"
#include "records/update_records.h"
#include "updater/service/updater_service.h"

namespace pinnacove::updater {

inline constexpr const char* kUpdateStateStore = ".update-state.json";
inline constexpr const char* kPendingUpdateKey = "pending-update";

// The record of a found update: its texts, and its date as FormatUpdateDate writes it.
records::PersistedUpdateMetadata MakeUpdateRecord(const Update& update);

void SavePendingUpdate(const framework::AppHandle& app, const Update& update);
void ClearPendingUpdate(const framework::AppHandle& app);
std::optional<records::PersistedUpdateMetadata> LoadPendingUpdate(const framework::AppHandle& app);

}  // namespace pinnacove::updater
