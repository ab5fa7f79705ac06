#include "lib/dispatcher.h"

#include <string_view>

#include "commands/layout.h"

namespace pinnacove::lib {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

bool DispatchCommand(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    const std::string_view name = request.command;
    // A length check first, then whole-name comparisons among the names of that length:
    // no allocation, no table, no trimming, no case folding.
    if (name.size() < 7 || name.size() > 37) return false;
    switch (name.size()) {
        case 18:
            if (name == "get_layout_payload") return commands::GetLayoutPayload(app, request, responder), true;
            if (name == "set_layout_payload") return commands::SetLayoutPayload(app, request, responder), true;
            return false;
        case 19:
            if (name == "get_layout_payloads") return commands::GetLayoutPayloads(app, request, responder), true;
            if (name == "set_layout_payloads") return commands::SetLayoutPayloads(app, request, responder), true;
            return false;
        default:
            return false;
    }
}

}  // namespace pinnacove::lib
