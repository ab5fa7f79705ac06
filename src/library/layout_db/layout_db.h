#pragma once
// The layout store: JSON texts kept by key in "app_state.db" (table kv_store). The store
// never reads the texts. Every call opens its own connection and closes it before it
// returns, so calls from the main thread and from tasks may overlap; SQLite's file locks
// and a 5 s busy wait serialise them.
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/app.h"
#include "records/icon_records.h"

namespace pinnacove::layout_db {

using records::LayoutPayloadEntry;
using records::LayoutPayloadValue;

Result<std::optional<std::string>> GetLayoutPayload(const framework::AppHandle& app, std::string_view key);
Status SetLayoutPayload(const framework::AppHandle& app, std::string_view key, std::string_view payload);
// The most keys one batched read takes; a longer list is refused as a whole. Far above what
// a page asks for at once, and it keeps the one statement of the read within SQLite's limit
// of bound parameters.
inline constexpr std::size_t kMaxLayoutKeysPerCall = 1000;

Result<std::vector<LayoutPayloadValue>> GetLayoutPayloads(const framework::AppHandle& app,
                                                          const std::vector<std::string>& keys);
Status SetLayoutPayloads(const framework::AppHandle& app, const std::vector<LayoutPayloadEntry>& entries);

}  // namespace pinnacove::layout_db
