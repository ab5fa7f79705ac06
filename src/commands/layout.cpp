#include "commands/layout.h"

#include "commands/answer.h"
#include "commands/command_args.h"
#include "library/layout_db/layout_db.h"
#include "records/icon_records.h"
#include "records/json_writer.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

void GetLayoutPayload(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto key = records::ReadTextArg(ArgsOf(request), "key");
    if (!key) return responder.Reject(key.error());
    Answer(responder, layout_db::GetLayoutPayload(app, *key));
}

void SetLayoutPayload(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    const auto args = ArgsOf(request);
    auto key = records::ReadTextArg(args, "key");
    if (!key) return responder.Reject(key.error());
    auto payload = records::ReadTextArg(args, "payload");
    if (!payload) return responder.Reject(payload.error());
    Answer(responder, layout_db::SetLayoutPayload(app, *key, *payload));
}

void GetLayoutPayloads(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto keys = records::ReadTextListArg(ArgsOf(request), "keys");
    if (!keys) return responder.Reject(keys.error());
    auto values = layout_db::GetLayoutPayloads(app, *keys);
    if (!values) return responder.Reject(values.error());
    responder.Resolve(records::ToCompactJson(*values));
}

void SetLayoutPayloads(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto entries = records::ReadArg<std::vector<records::LayoutPayloadEntry>>(ArgsOf(request), "entries");
    if (!entries) return responder.Reject(entries.error());
    Answer(responder, layout_db::SetLayoutPayloads(app, *entries));
}

CommandTable LayoutCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"get_layout_payload", CommandKind::kSync, GetLayoutPayload},
        {"get_layout_payloads", CommandKind::kSync, GetLayoutPayloads},
        {"set_layout_payload", CommandKind::kSync, SetLayoutPayload},
        {"set_layout_payloads", CommandKind::kSync, SetLayoutPayloads},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
