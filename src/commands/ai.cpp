#include "commands/ai.h"

#include "ai/icon_categories.h"
#include "ai/run_registry.h"
#include "records/json_writer.h"
#include "commands/command_args.h"

namespace pinnacove::commands {

void AiCancel(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder) {
    auto& registry = app.State<ai::AiRunRegistry>();
    auto requestId = records::ReadTextArg(ArgsOf(request), "requestId");
    if (!requestId) return responder.Reject(requestId.error());
    registry.Cancel(*requestId);
    responder.Resolve("null");
}

void GetBuiltinIconCategories(const framework::AppHandle&, framework::InvokeRequest&, framework::Responder& responder) {
    responder.Resolve(records::ToCompactJson(ai::BuiltinIconCategories()));
}

}  // namespace pinnacove::commands
