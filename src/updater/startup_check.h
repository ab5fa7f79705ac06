#pragma once
// The start-up check: once per process, announce the update remembered from an earlier run
// (or clear it when it is stale), then check again on a detached thread after a delay.
#include <chrono>

#include "framework/app.h"

namespace pinnacove::updater {

// Only the first call in the process does anything; returns quickly.
void StartUpdateCheckThread(const framework::AppHandle& app);

namespace detail {
// The two halves, for tests: the remembered record, and the thread's body.
void AnnounceOrClearPersistedUpdate(const framework::AppHandle& app);
void UpdateCheckThreadMain(framework::AppHandle app, std::chrono::milliseconds delay);
}  // namespace detail

}  // namespace pinnacove::updater
