#include "ai/stream_call.h"

#include "ai/llm_stream.h"
#include "base/text_encoding.h"
#include "base/unicode.h"
#include "framework/http/curl_client.h"
#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::ai {
namespace {

namespace http = framework::http;

std::uint64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Up to kErrorBodyBytes of an error response's body, or nothing when it cannot be read.
http::Task<std::optional<std::string>> ReadErrorBody(http::Exchange& exchange) {
    std::string body;
    for (;;) {
        auto chunk = co_await exchange.NextChunk(UINT64_MAX);
        if (!chunk) co_return std::nullopt;
        if (!chunk.value()) break;
        body += *chunk.value();
        if (body.size() >= kErrorBodyBytes) break;
    }
    co_return body;
}

}  // namespace

ClientFactory CurlClientFactory() {
    return [](http::ClientOptions options) { return http::MakeCurlClient(std::move(options)); };
}

Status ValidateAiConfig(const records::AiConfig& config) {
    if (unicode::TrimWhiteSpace(config.apiKey).empty()) return Err("尚未配置 API Key，请先在设置页填写 AI 配置。");
    if (unicode::TrimWhiteSpace(config.model).empty()) return Err("尚未配置模型名称，请先在设置页填写 AI 配置。");
    return {};
}

std::string FirstScalars(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) (void)unicode::DecodeUtf8(text, pos);
    return std::string(text.substr(0, pos));
}

http::Task<Result<LlmResponse>> StreamLlmRequest(LlmRequest request, ClientFactory makeClient) {
    const auto start = std::chrono::steady_clock::now();
    const AgentEventSink* sink = request.sink ? &*request.sink : nullptr;
    const auto fail = [&](std::string text) -> Result<LlmResponse> {
        EmitRequestFailed(sink, start, text);
        return Err(std::move(text));
    };

    http::ClientOptions options;
    options.limits.connect = std::chrono::seconds(kModelConnectTimeoutSeconds);
    // A model POST carries the key; it is never sent on to another address.
    options.redirects = http::RedirectPolicy::NoRedirects();
    auto client = makeClient(std::move(options));
    if (!client) co_return fail("初始化模型客户端失败：" + client.error());

    const LlmProtocol protocol = ProtocolOf(request.config);
    auto endpoint = ResolveEndpoint(request.config);
    if (!endpoint) co_return Err(std::move(endpoint).error());
    std::string body = records::ToCompactJson(BuildAgentBody(request.config, request.messages, request.strictJson));

    EmitRequestStarted(sink, protocol, request.strictJson, *endpoint);

    http::Request post;
    post.method = "POST";
    post.url = *endpoint;
    post.headers = {{"Content-Type", "application/json"}};
    for (auto& header : KeyHeaders(request.config)) post.headers.push_back(std::move(header));
    post.body = std::move(body);
    // The token also reaches the send and the wait for the head: a provider that accepts the
    // connection and never answers would otherwise keep the run waiting with stop doing nothing.
    post.cancel = request.cancel;
    auto exchange = (*client)->Start(std::move(post));

    auto head = co_await exchange->Head();
    if (!head) {
        if (head.error().kind == http::ErrorKind::Cancelled) co_return Err(std::string(kStoppedText));
        co_return fail("请求模型失败：" + head.error().text);
    }
    const long status = head.value().status;
    if (status < 200 || status > 299) {
        auto errorBody = co_await ReadErrorBody(*exchange);
        const std::string text = ValidUtf8(errorBody ? *errorBody : std::string());
        co_return fail(std::string(ProtocolName(protocol)) + " 接口返回错误状态 " + std::to_string(status) + "：" +
                       FirstScalars(text, kErrorExcerptScalars));
    }

    LlmStreamState state;
    LlmStreamReader reader(protocol, sink, start, state);
    for (;;) {
        if (request.cancel && request.cancel->IsCancelled()) co_return Err(std::string(kStoppedText));
        auto chunk = co_await exchange->NextChunk(UINT64_MAX);
        if (!chunk) {
            if (chunk.error().kind == http::ErrorKind::Cancelled) co_return Err(std::string(kStoppedText));
            co_return Err(reader.ReadFailed(chunk.error().text));
        }
        if (!chunk.value()) break;
        if (auto failure = reader.Feed(*chunk.value())) co_return Err(std::move(*failure));
    }
    if (auto failure = reader.Finish()) co_return Err(std::move(*failure));

    if (unicode::TrimWhiteSpace(state.answer).empty())
        co_return fail(std::string(ProtocolName(protocol)) + " 流式响应未返回有效内容。");
    const std::uint64_t elapsed = MillisecondsSince(start);
    EmitResponseReturned(sink, protocol, elapsed, status);
    LlmResponse response;
    response.usage = state.usage;
    response.answer = std::move(state.answer);
    response.adapter = std::string(ProviderName(request.config.provider)) + ":" + std::string(ProtocolName(protocol));
    response.elapsedMs = elapsed;
    co_return response;
}

}  // namespace pinnacove::ai
