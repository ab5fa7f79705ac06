#include "ai/app_events.h"

namespace pinnacove::ai {

EventEmitter AppEventEmitter(const framework::AppHandle& app) {
    return [app](const std::string& payloadJson) { app.Emit(std::string(kAgentEventName), payloadJson); };
}

}  // namespace pinnacove::ai
