#include "ai/classify.h"

#include "ai/classic_stream.h"
#include "ai/policy.h"
#include "base/text_encoding.h"
#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::ai {
namespace {

namespace http = framework::http;

// Status outside 200 to 299: the excerpt of the body; an unreadable body fails on its own.
http::Task<std::optional<std::string>> CheckAiResponseStatus(http::Exchange& exchange, long status) {
    if (status >= 200 && status <= 299) co_return std::nullopt;
    std::string body;
    for (;;) {
        auto chunk = co_await exchange.NextChunk(UINT64_MAX);
        if (!chunk) co_return "读取 AI 接口响应失败：" + chunk.error().text;
        if (!chunk.value()) break;
        body += *chunk.value();
        if (body.size() >= kErrorBodyBytes) break;
    }
    co_return "AI 接口返回错误状态 " + std::to_string(status) + "：" +
        FirstScalars(ValidUtf8(body), kErrorExcerptScalars);
}

http::Task<Result<std::string>> ReadAiStream(http::Exchange& exchange, LlmProtocol protocol) {
    AiSseState state(protocol);
    for (;;) {
        auto chunk = co_await exchange.NextChunk(UINT64_MAX);
        if (!chunk) co_return Err(AiStreamReadFailureText(chunk.error().text));
        if (!chunk.value()) break;
        if (auto failure = FeedAiSseBytes(state, *chunk.value())) co_return Err(std::move(*failure));
    }
    co_return FinishAiSseStream(state);
}

}  // namespace

records::ResponsesRequest BuildClassicResponsesRequest(const records::AiConfig& config,
                                                       std::vector<records::LlmMessage> messages) {
    return records::BuildResponsesRequest(config, std::move(messages));
}

records::ChatCompletionsRequest BuildClassicChatRequest(const records::AiConfig& config,
                                                        std::vector<records::LlmMessage> messages, bool jsonObject) {
    return records::BuildChatCompletionsRequest(config, std::move(messages), jsonObject);
}

records::AnthropicMessagesRequest BuildClassicAnthropicRequest(const records::AiConfig& config,
                                                               std::vector<records::LlmMessage> messages) {
    return records::BuildAnthropicMessagesRequest(config, std::move(messages));
}

std::vector<records::LlmMessage> ClassifyMessages(const records::AiConfig& config,
                                                  const std::vector<records::AiIconInput>& icons) {
    return {
        {records::LlmRole::kSystem, OrganizeSystemPrompt(config.customPrompt)},
        {records::LlmRole::kUser, "图标清单：\n" + records::ToCompactJson(icons)},
    };
}

std::string ClassicRequestBody(const records::AiConfig& config, std::vector<records::LlmMessage> messages) {
    switch (ProtocolOf(config)) {
        case LlmProtocol::kResponses:
            return records::ToCompactJson(BuildClassicResponsesRequest(config, std::move(messages)));
        case LlmProtocol::kChatCompletions:
            return records::ToCompactJson(BuildClassicChatRequest(config, std::move(messages), true));
        case LlmProtocol::kAnthropicMessages:
            break;
    }
    return records::ToCompactJson(BuildClassicAnthropicRequest(config, std::move(messages)));
}

http::Task<Result<records::AiClassifyResult>> ClassifyIcons(records::AiConfig config,
                                                            std::vector<records::AiIconInput> icons,
                                                            ClientFactory makeClient,
                                                            std::chrono::milliseconds totalLimit) {
    if (auto valid = ValidateAiConfig(config); !valid) co_return Err(std::move(valid).error());
    if (icons.empty()) co_return records::AiClassifyResult{};

    http::ClientOptions options;
    options.limits.total = totalLimit;
    // The POST carries the key; it is never sent on to another address.
    options.redirects = http::RedirectPolicy::NoRedirects();
    auto client = makeClient(std::move(options));
    if (!client) co_return Err("初始化网络客户端失败：" + client.error());

    auto messages = ClassifyMessages(config, icons);
    const LlmProtocol protocol = ProtocolOf(config);
    auto endpoint = ResolveEndpoint(config);
    if (!endpoint) co_return Err(std::move(endpoint).error());

    http::Request post;
    post.method = "POST";
    post.url = *endpoint;
    post.headers = {{"Content-Type", "application/json"}};
    for (auto& header : KeyHeaders(config)) post.headers.push_back(std::move(header));
    post.body = ClassicRequestBody(config, std::move(messages));
    auto exchange = (*client)->Start(std::move(post));

    auto head = co_await exchange->Head();
    if (!head) {
        const char* what =
            protocol == LlmProtocol::kAnthropicMessages ? "请求 Anthropic 接口失败：" : "请求 AI 接口失败：";
        co_return Err(what + head.error().text);
    }
    if (auto failure = co_await CheckAiResponseStatus(*exchange, head.value().status))
        co_return Err(std::move(*failure));
    auto answer = co_await ReadAiStream(*exchange, protocol);
    if (!answer) co_return Err(std::move(answer).error());
    auto payload = ParseModelGroups(*answer);
    if (!payload) co_return Err(std::move(payload).error());
    ValidatedGroups validated = ValidateAiGroups(std::move(payload->groups), icons);
    co_return records::AiClassifyResult{std::move(validated.groups), std::move(validated.leftover)};
}

}  // namespace pinnacove::ai
