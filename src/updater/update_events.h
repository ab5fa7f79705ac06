#pragma once
// The updater's events to every window and their payloads.
//   "pinnacove://update-available": {"body": text | null, "version": text}
//   "pinnacove://updater-progress": {"event": "started", "data": {"content_length": n | null}},
//     {"event": "progress", "data": {"chunk_length": n, "downloaded_length": n,
//     "content_length": n | null}}, {"event": "installing"}, {"event": "finished"},
//     {"event": "beforeExit"}, {"event": "error", "data": {"message": text}}
#include <cstdint>
#include <optional>
#include <string>

#include "framework/app.h"

namespace pinnacove::updater {

inline constexpr const char* kUpdateAvailableEvent = "pinnacove://update-available";
inline constexpr const char* kUpdaterProgressEvent = "pinnacove://updater-progress";

std::string UpdateAvailablePayload(const std::string& version, const std::optional<std::string>& body);

std::string StartedPayload(std::optional<std::uint64_t> contentLength);
std::string ProgressPayload(std::uint64_t chunkLength, std::uint64_t downloadedLength,
                            std::optional<std::uint64_t> contentLength);
// "installing", "finished" and "beforeExit": no data.
std::string KindOnlyPayload(const char* kind);
std::string ErrorPayload(const std::string& message);

// To every window, or to the context's event sink when it has one; a failure is ignored.
void EmitUpdaterEvent(const framework::AppHandle& app, const char* event, const std::string& payload);
void EmitProgress(const framework::AppHandle& app, const std::string& payload);

}  // namespace pinnacove::updater
