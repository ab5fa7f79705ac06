// Not a test: the throughput of both stream readers (frame cutting, line fields, JSON and the
// interpretation) over a recorded Chat Completions stream, fed in 16 KiB chunks.
#include <chrono>
#include <cstdio>
#include <string>

#include "ai/classic_stream.h"
#include "ai/llm_stream.h"

int main() {
    using namespace pinnacove::ai;
    std::string body;
    for (int i = 0; body.size() < 32u * 1024 * 1024; ++i) {
        body +=
            "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,\"delta\":"
            "{\"content\":\"分组 " +
            std::to_string(i) + " icons\"},\"finish_reason\":null}],\"usage\":null}\n\n";
    }
    constexpr std::size_t kChunk = 16 * 1024;
    const auto time = [&](const char* name, auto&& feed) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < body.size(); at += kChunk) feed(std::string_view(body).substr(at, kChunk));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %.1f MB/s over %.1f MB\n", name, body.size() / seconds / 1e6, body.size() / 1e6);
    };
    LlmStreamState state;
    LlmStreamReader agent(LlmProtocol::kChatCompletions, nullptr, std::chrono::steady_clock::now(), state);
    time("agent reader", [&](std::string_view chunk) { (void)agent.Feed(chunk); });
    AiSseState oneShot(LlmProtocol::kChatCompletions);
    time("one-shot reader", [&](std::string_view chunk) { (void)FeedAiSseBytes(oneShot, chunk); });
    SseFrameCutter cutter;
    std::string frame;
    std::size_t frames = 0;
    time("frame cutter", [&](std::string_view chunk) {
        cutter.Append(chunk);
        while (cutter.Next(frame) == SseFrameCutter::Status::kFrame) ++frames;
    });
    return state.answer.empty() || frames == 0;
}
