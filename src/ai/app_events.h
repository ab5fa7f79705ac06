#pragma once
// The progress events' way out of the process: every window of the application.
#include "ai/progress_events.h"
#include "framework/app.h"

namespace pinnacove::ai {

// Emits each payload under kAgentEventName to every window.
EventEmitter AppEventEmitter(const framework::AppHandle& app);

}  // namespace pinnacove::ai
