// libFuzzer target: arbitrary bytes through both model stream readers, for each protocol,
// cut into chunks at positions the input itself chooses. Nothing may crash, leak or overflow,
// and each reader reports at most one failure and, for the agents' reader, one error event.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ai/classic_stream.h"
#include "ai/llm_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pinnacove::ai;
    if (size < 2) return 0;
    // The first byte is the chunk length pattern, the rest the body.
    const unsigned pattern = data[0];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string_view> chunks;
    for (std::size_t at = 0, n = 0; at < body.size(); ++n) {
        const std::size_t length = 1 + ((pattern >> (n % 8)) & 1 ? (n * 7 + pattern) % 13 : (n * 31 + pattern) % 257);
        chunks.push_back(body.substr(at, length));
        at += length;
    }
    for (auto protocol : {LlmProtocol::kResponses, LlmProtocol::kChatCompletions, LlmProtocol::kAnthropicMessages}) {
        int errors = 0;
        AgentEventSink sink{[&](const std::string& payload) {
                                if (payload.find("\"phase\":\"error\"") != std::string::npos) ++errors;
                            },
                            "fuzz", "label"};
        LlmStreamState state;
        LlmStreamReader agent(protocol, &sink, std::chrono::steady_clock::now(), state);
        bool failed = false;
        for (auto chunk : chunks) {
            if (agent.Feed(chunk)) {
                failed = true;
                break;
            }
        }
        if (!failed) failed = agent.Finish().has_value();
        if (errors != (failed ? 1 : 0)) std::abort();

        AiSseState oneShot(protocol);
        bool oneShotFailed = false;
        for (auto chunk : chunks) {
            if (FeedAiSseBytes(oneShot, chunk)) {
                oneShotFailed = true;
                break;
            }
        }
        if (!oneShotFailed) (void)FinishAiSseStream(oneShot);
    }
    return 0;
}
