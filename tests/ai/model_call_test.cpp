// The streaming model call and the one-shot classification against the stand-in provider
// (tests/support/model_peer.py): each protocol end to end, status and transport failures,
// cancellation at every stage, and the API key kept out of every text.
#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/classify.h"
#include "ai/policy.h"
#include "ai/run_registry.h"
#include "ai/stream_call.h"
#include "framework/http/http_test_run.h"
#include "records/json_writer.h"
#include "support/model_peer.h"

namespace pinnacove::ai {
namespace {

using framework::http::testing::RunTask;
using nlohmann::json;
using records::AiConfig;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr const char* kKey = "sk-h29-SECRET-9c1f";

class ModelCall : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!testing::ModelPeer::Find(m_peer, why)) GTEST_SKIP() << why;
        m_peer.Reset();
        m_peer.SetKey(kKey);
    }

    AiConfig Config(LlmProtocol protocol, const std::string& model) const {
        AiConfig config;
        config.baseUrl = m_peer.BaseUrl("/v1/");
        config.apiKey = std::string("  ") + kKey + " ";
        config.model = model;
        if (protocol == LlmProtocol::kAnthropicMessages) config.provider = records::AiProvider::kAnthropic;
        if (protocol == LlmProtocol::kChatCompletions)
            config.compatibleProtocol = records::AiCompatibleProtocol::kChatCompletions;
        return config;
    }

    struct Call {
        Result<LlmResponse> result = Err("not run");
        std::vector<json> events;
    };

    // One call with a sink that records its events; `cancelAfter` cancels from another thread.
    Call Run(AiConfig config, std::shared_ptr<base::CancellationToken> cancel = nullptr,
             std::optional<milliseconds> cancelAfter = std::nullopt, milliseconds* cancelToEnd = nullptr) {
        Call call;
        LlmRequest request;
        request.config = std::move(config);
        request.messages = {{"system", "S"}, {"user", "你好"}};
        request.strictJson = true;
        request.cancel = cancel;
        request.sink = AgentEventSink{[&call](const std::string& p) { call.events.push_back(json::parse(p)); }, "run-1",
                                      "严格 JSON 流式请求"};
        steady_clock::time_point cancelledAt;
        std::thread canceller;
        if (cancelAfter) {
            canceller = std::thread([&] {
                std::this_thread::sleep_for(*cancelAfter);
                cancelledAt = steady_clock::now();
                cancel->Cancel();
            });
        }
        call.result = RunTask(StreamLlmRequest(std::move(request), CurlClientFactory()));
        const auto ended = steady_clock::now();
        if (canceller.joinable()) canceller.join();
        if (cancelToEnd) *cancelToEnd = std::chrono::duration_cast<milliseconds>(ended - cancelledAt);
        for (const auto& e : call.events) {
            EXPECT_EQ(e.dump().find(kKey), std::string::npos) << e.dump();
        }
        if (!call.result) {
            EXPECT_EQ(call.result.error().find(kKey), std::string::npos);
        }
        return call;
    }

    static std::vector<std::string> Phases(const Call& call) {
        std::vector<std::string> phases;
        for (const auto& e : call.events) phases.push_back(e["phase"]);
        return phases;
    }

    testing::ModelPeer m_peer;
};

std::string B64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        value = (value << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += alphabet[(value >> bits) & 63];
        }
    }
    if (bits) out += alphabet[(value << (6 - bits)) & 63];
    while (out.size() % 4) out += '=';
    return out;
}

// Splits `bytes` into chunks at the given offsets, as raw bytes.
json Split(const std::string& bytes, std::vector<std::size_t> at) {
    json chunks = json::array();
    std::size_t from = 0;
    std::sort(at.begin(), at.end());
    at.push_back(bytes.size());
    for (std::size_t to : at) {
        chunks.push_back({{"b64", B64(bytes.substr(from, to - from))}});
        from = to;
    }
    return chunks;
}

struct ProtocolCase {
    LlmProtocol protocol;
    std::string path;
    std::string stream;
    std::vector<std::size_t> splits;  // inside multi-byte characters and separators
    std::string answer;
    std::optional<AgentUsage> usage;
};

std::vector<ProtocolCase> ProtocolCases() {
    const std::string responses =
        "event: response.output_text.delta\ndata: {\"type\":\"response.output_text.delta\",\"delta\":\"你好\"}\n\n"
        ": comment\n\n"
        "data: {\"type\":\"response.output_text.delta\",\"delta\":\" world \"}\n\n"
        "data: {\"type\":\"response.completed\",\"response\":{\"output\":[],\"usage\":{\"input_tokens\":11,"
        "\"output_tokens\":4,\"input_tokens_details\":{\"cached_tokens\":2}}}}";  // no final blank line
    const std::string chat =
        "data: {\"choices\":[{\"delta\":{\"content\":\"甲\"}}],\"usage\":null}\r\n\r\n"
        ": keep-alive\r\n\r\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"乙\"}}],\"usage\":null}\r\n\r\n"
        "data: [DONE]\r\n\r\n"
        "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":7,\"completion_tokens\":2,\"total_tokens\":9}}\r\n\r\n";
    const std::string anthropic =
        "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":3}}}\n\n"
        "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\","
        "\"text\":\"分组\"}}\n\n"
        "event: ping\ndata: {\"type\":\"ping\"}\n\n"
        "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
    const auto inside = [](const std::string& s, const std::string& what, std::size_t into) {
        return s.find(what) + into;
    };
    return {
        {LlmProtocol::kResponses,
         "/v1/responses",
         responses,
         {inside(responses, "你", 1), inside(responses, "\n\n", 1), inside(responses, "好", 2)},
         "你好 world ",
         AgentUsage{11, 4, 2, 15}},
        {LlmProtocol::kChatCompletions,
         "/v1/chat/completions",
         chat,
         {inside(chat, "\r\n\r\n", 2), inside(chat, "乙", 1), inside(chat, "[DONE]", 3)},
         "甲乙",
         AgentUsage{7, 2, 0, 9}},
        {LlmProtocol::kAnthropicMessages,
         "/v1/messages",
         anthropic,
         {inside(anthropic, "分", 2)},
         "分组",
         std::nullopt},
    };
}

TEST_F(ModelCall, StreamsEachProtocolsAnswerWithItsEvents) {
    for (const auto& c : ProtocolCases()) {
        SCOPED_TRACE(std::string(ProtocolName(c.protocol)));
        m_peer.Reset();
        m_peer.SetKey(kKey);
        m_peer.Script("m", json::array({{{"chunks", Split(c.stream, c.splits)}}}));
        const AiConfig config = Config(c.protocol, " m ");
        auto call = Run(config);
        ASSERT_TRUE(call.result) << call.result.error();
        EXPECT_EQ(call.result->answer, c.answer);
        EXPECT_EQ(call.result->usage, c.usage);
        EXPECT_EQ(call.result->adapter,
                  std::string(c.protocol == LlmProtocol::kAnthropicMessages ? "anthropic:" : "openai:") +
                      std::string(ProtocolName(c.protocol)));

        auto phases = Phases(call);
        ASSERT_GE(phases.size(), 3u);
        EXPECT_EQ(phases.front(), "request");
        EXPECT_EQ(phases.back(), "model");
        for (std::size_t i = 1; i + 1 < phases.size(); ++i) EXPECT_EQ(phases[i], "token");
        std::string streamed;
        for (const auto& e : call.events) {
            if (e["phase"] == "token") streamed += e["token"].get<std::string>();
        }
        EXPECT_EQ(streamed, c.answer);
        EXPECT_EQ(call.events.front()["detail"],
                  "严格 JSON 流式请求；api=" + std::string(ProtocolName(c.protocol)) +
                      "；stream=true；strict_json=true；timeout=45s；endpoint=" + m_peer.BaseUrl(c.path));
        const std::string returned = call.events.back()["detail"];
        EXPECT_TRUE(
            returned.starts_with("严格 JSON 流式请求；api=" + std::string(ProtocolName(c.protocol)) + "；latency="))
            << returned;
        EXPECT_TRUE(returned.ends_with("ms；status=200")) << returned;

        auto log = m_peer.Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].method, "POST");
        EXPECT_EQ(log[0].path, c.path);
        EXPECT_EQ(log[0].Header("Content-Type"), "application/json");
        EXPECT_FALSE(log[0].HasHeader("Accept"));
        EXPECT_EQ(log[0].body,
                  records::ToCompactJson(BuildAgentBody(config, {{"system", "S"}, {"user", "你好"}}, true)));
        if (c.protocol == LlmProtocol::kAnthropicMessages) {
            EXPECT_EQ(log[0].Header("x-api-key"), kKey);
            EXPECT_EQ(log[0].Header("anthropic-version"), "2023-06-01");
            EXPECT_FALSE(log[0].HasHeader("Authorization"));
        } else {
            EXPECT_EQ(log[0].Header("Authorization"), std::string("Bearer ") + kKey);
            EXPECT_FALSE(log[0].HasHeader("x-api-key"));
        }
    }
}

TEST_F(ModelCall, WorksTheSameWithoutASink) {
    m_peer.Script(
        "m", json::array({{{"chunks", json::array({"data: {\"choices\":[{\"delta\":{\"content\":\" x \"}}]}\n\n"})}}}));
    LlmRequest request;
    request.config = Config(LlmProtocol::kChatCompletions, "m");
    request.messages = {{"user", "u"}};
    auto result = RunTask(StreamLlmRequest(std::move(request), CurlClientFactory()));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->answer, " x ");  // not trimmed
    EXPECT_EQ(result->usage, std::nullopt);
}

TEST_F(ModelCall, ReportsStatusFailuresWithAnExcerptOfTheBody) {
    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += "错";
    std::string three;
    for (int i = 0; i < 300; ++i) three += "错";
    struct Case {
        LlmProtocol protocol;
        json reply;
        std::string failure;
    };
    const Case cases[] = {
        {LlmProtocol::kResponses, {{"status", 429}, {"body", ""}}, "responses 接口返回错误状态 429："},
        {LlmProtocol::kChatCompletions,
         {{"status", 500}, {"body", thousand}},
         "chat-completions 接口返回错误状态 500：" + three},
        {LlmProtocol::kAnthropicMessages,
         {{"status", 503}, {"body", "  busy  "}},
         "anthropic-messages 接口返回错误状态 503：  busy  "},
        // Redirects are not followed: the key is never sent on.
        {LlmProtocol::kResponses,
         {{"status", 307},
          {"headers", json::array({json::array({"Location", "http://127.0.0.1:1/elsewhere"})})},
          {"body", "moved"}},
         "responses 接口返回错误状态 307：moved"},
    };
    for (const auto& c : cases) {
        m_peer.Reset();
        m_peer.SetKey(kKey);
        m_peer.Script("m", json::array({c.reply}));
        auto call = Run(Config(c.protocol, "m"));
        ASSERT_FALSE(call.result);
        EXPECT_EQ(call.result.error(), c.failure);
        EXPECT_EQ(Phases(call), (std::vector<std::string>{"request", "error"}));
        EXPECT_TRUE(call.events.back()["detail"].get<std::string>().ends_with("ms；" + c.failure));
        EXPECT_EQ(m_peer.Log().size(), 1u);
    }
}

TEST_F(ModelCall, AWrongKeyIsRefusedWithoutTheKeyInAnyText) {
    m_peer.SetKey("another-key");
    m_peer.Script("m", json::array({{{"chunks", json::array({"data: {}\n\n"})}}}));
    ::testing::internal::CaptureStderr();
    auto call = Run(Config(LlmProtocol::kChatCompletions, "m"));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(call.result);
    EXPECT_EQ(call.result.error(), R"(chat-completions 接口返回错误状态 401：{"error":{"message":"invalid api key"}})");
    EXPECT_EQ(logged.find(kKey), std::string::npos);
    auto anthropic = Run(Config(LlmProtocol::kAnthropicMessages, "m"));
    ASSERT_FALSE(anthropic.result);
    EXPECT_TRUE(anthropic.result.error().starts_with("anthropic-messages 接口返回错误状态 401："))
        << anthropic.result.error();
}

TEST_F(ModelCall, FailsOnTransportAndStreamProblems) {
    struct Case {
        json reply;
        std::string prefix;
        std::vector<std::string> phases;
    };
    const Case cases[] = {
        {{{"chunks", json::array({"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n"})}, {"abort", true}},
         "读取 chat-completions 流式响应失败：",
         {"request", "token", "error"}},
        {{{"chunks", json::array({"data: {\"choices\":[{\"delta\":{\"content\":\" \\n \"}}]}\n\n"})}},
         "chat-completions 流式响应未返回有效内容。",
         {"request", "token", "error"}},
        {{{"chunks", json::array({"data: not json\n\n"})}},
         "解析 chat-completions SSE 事件失败：",
         {"request", "error"}},
        {{{"chunks", json::array({"data: {\"error\":{\"message\":\"模型过载\"}}\n\n"})}},
         "模型过载",
         {"request", "error"}},
    };
    for (const auto& c : cases) {
        m_peer.Script("m", json::array({c.reply}));
        auto call = Run(Config(LlmProtocol::kChatCompletions, "m"));
        ASSERT_FALSE(call.result);
        EXPECT_TRUE(call.result.error().starts_with(c.prefix)) << call.result.error();
        EXPECT_EQ(Phases(call), c.phases) << call.result.error();
    }
    AiConfig refused = Config(LlmProtocol::kResponses, "m");
    refused.baseUrl = "http://127.0.0.1:1";
    auto call = Run(refused);
    ASSERT_FALSE(call.result);
    EXPECT_TRUE(call.result.error().starts_with("请求模型失败：")) << call.result.error();
    EXPECT_EQ(Phases(call), (std::vector<std::string>{"request", "error"}));

    AiConfig empty = Config(LlmProtocol::kResponses, "m");
    empty.baseUrl = " / ";
    call = Run(empty);
    ASSERT_FALSE(call.result);
    EXPECT_EQ(call.result.error(), "AI 接口地址（Base URL）不能为空。");
    EXPECT_TRUE(call.events.empty());
}

// A provider that streams 20 MiB of text: the reading stops once the answer (or the reasoning)
// would pass 16 MiB, so neither the answer nor the events that carried it grow past that.
TEST_F(ModelCall, AStreamPastTheTextBoundEndsWithItsError) {
    const std::string mebibyte(1024 * 1024, 'a');
    for (const char* field : {"content", "reasoning_content"}) {
        SCOPED_TRACE(field);
        const std::string frame =
            "data: {\"choices\":[{\"delta\":{\"" + std::string(field) + "\":\"" + mebibyte + "\"}}]}\n\n";
        m_peer.Script("m", json::array({{{"chunks", json::array({{{"text", frame}, {"repeat", 20}}})}}}));
        auto call = Run(Config(LlmProtocol::kChatCompletions, "m"));
        ASSERT_FALSE(call.result);
        EXPECT_EQ(call.result.error(), "chat-completions 流式响应超过 16 MiB 上限，已停止读取。");
        std::size_t carried = 0;
        for (const auto& e : call.events) {
            if (e.contains("token") && e["token"].is_string())
                carried += e["token"].get_ref<const std::string&>().size();
        }
        EXPECT_EQ(carried, 16u * mebibyte.size());
        ASSERT_FALSE(call.events.empty());
        EXPECT_EQ(call.events.back()["phase"], "error");
    }
}

TEST_F(ModelCall, StopsAtOnceWhereverTheCallWaits) {
    const json stalledStream = {{"chunks", json::array({"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n"})},
                                {"hold_ms", "forever"}};
    const json headOnly = {{"chunks", json::array()}, {"hold_ms", "forever"}};
    const json noHead = {{"head_delay_ms", "forever"}, {"chunks", json::array()}};
    struct Case {
        std::string what;
        json reply;
        bool silent = false;
    };
    const Case cases[] = {
        {"stalled mid-stream", stalledStream},
        {"head but no body", headOnly},
        {"no head", noHead},
        {"connection that never answers", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_peer.Script("m", json::array({c.reply}));
        AiConfig config = Config(LlmProtocol::kChatCompletions, "m");
        if (c.silent) config.baseUrl = m_peer.SilentBaseUrl();
        AiRunRegistry registry;
        milliseconds cancelToEnd{};
        Call call;
        {
            AiRunGuard run(registry, "req-1");
            // Cancelled through the registry as ai_cancel does, from another thread.
            auto token = run.Token();
            std::thread canceller([&] {
                std::this_thread::sleep_for(milliseconds(400));
                registry.Cancel("req-1");
            });
            call = Run(config, token, std::nullopt);
            canceller.join();
            EXPECT_TRUE(registry.IsRegistered("req-1"));
        }
        EXPECT_FALSE(registry.IsRegistered("req-1"));
        ASSERT_FALSE(call.result);
        EXPECT_EQ(call.result.error(), kStoppedText);
        for (const auto& phase : Phases(call)) EXPECT_NE(phase, "error");
        EXPECT_EQ(Phases(call).front(), "request");
        // Timed separately: from the cancel to the call's end.
        auto token = std::make_shared<base::CancellationToken>();
        auto timed = Run(config, token, milliseconds(300), &cancelToEnd);
        ASSERT_FALSE(timed.result);
        EXPECT_EQ(timed.result.error(), kStoppedText);
        EXPECT_LT(cancelToEnd.count(), 100) << cancelToEnd.count();
    }
}

TEST_F(ModelCall, ACancelBeforeTheCallStillEmitsTheRequestThenStops) {
    m_peer.Script("m", json::array({{{"head_delay_ms", "forever"}}}));
    auto token = std::make_shared<base::CancellationToken>();
    token->Cancel();
    auto call = Run(Config(LlmProtocol::kResponses, "m"), token);
    ASSERT_FALSE(call.result);
    EXPECT_EQ(call.result.error(), kStoppedText);
    EXPECT_EQ(Phases(call), std::vector<std::string>{"request"});
}

class Classification : public ModelCall {
protected:
    Result<records::AiClassifyResult> Classify(AiConfig config, std::vector<records::AiIconInput> icons,
                                               milliseconds limit = kClassifyTotalLimit) {
        auto result = RunTask(ClassifyIcons(std::move(config), std::move(icons), CurlClientFactory(), limit));
        if (!result) {
            EXPECT_EQ(result.error().find(kKey), std::string::npos);
        }
        return result;
    }
    const std::vector<records::AiIconInput> m_icons = {
        {"a", "Chrome", "chrome.exe", "app"}, {"b", "Firefox", "firefox.exe", "app"}, {"c", "Notes", "", "file"}};
};

std::string ChatAnswer(const std::string& answer) {
    return "data: " + json{{"choices", json::array({{{"delta", {{"content", answer}}}}})}}.dump() + "\n\n";
}

TEST_F(Classification, AnswersValidatedGroupsFromOneRequest) {
    const std::string answer = R"(```json
{"groups":[{"folderName":" 浏览器 ","iconKeys":["a","b","zz"],"folderSize":"2x1"},{"folderName":"x","iconKeys":["c"]}]}
```)";
    m_peer.Script("m", json::array({{{"chunks", Split(ChatAnswer(answer), {10, 40})}}}));
    AiConfig config = Config(LlmProtocol::kChatCompletions, "m");
    config.customPrompt = " 少建组 ";
    config.temperature = 0.7f;
    auto result = Classify(config, m_icons);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(records::ToCompactJson(*result),
              R"({"groups":[{"folder_name":"浏览器","icon_keys":["a","b"],"folder_size":"2x1"}],"leftover":["c"]})");
    auto log = m_peer.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/v1/chat/completions");
    EXPECT_EQ(log[0].body, ClassicRequestBody(config, ClassifyMessages(config, m_icons)));
    const auto body = json::parse(log[0].body);
    EXPECT_EQ(body["messages"][0]["content"], OrganizeSystemPrompt(std::string("少建组")));
    EXPECT_EQ(body["messages"][1]["content"],
              "图标清单：\n"
              R"([{"key":"a","name":"Chrome","target_leaf":"chrome.exe","item_type":"app"},)"
              R"({"key":"b","name":"Firefox","target_leaf":"firefox.exe","item_type":"app"},)"
              R"({"key":"c","name":"Notes","target_leaf":"","item_type":"file"}])");
    EXPECT_NE(log[0].body.find("\"temperature\":0.7,"), std::string::npos);
}

TEST_F(Classification, AnthropicSendsThePromptAsSystem) {
    m_peer.Script("m", json::array({{{"chunks", json::array({"event: content_block_delta\ndata: "
                                                             "{\"type\":\"content_block_delta\",\"delta\":{\"text\":"
                                                             "\"{\\\"groups\\\":[]}\"}}\n\n"})}}}));
    AiConfig config = Config(LlmProtocol::kAnthropicMessages, "m");
    auto result = Classify(config, m_icons);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(records::ToCompactJson(*result), R"({"groups":[],"leftover":["a","b","c"]})");
    auto log = m_peer.Log();
    ASSERT_EQ(log.size(), 1u);
    const auto body = json::parse(log[0].body);
    EXPECT_EQ(body["system"], std::string(kClassicOrganizePrompt));
    EXPECT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["messages"][0]["role"], "user");
    EXPECT_FALSE(body.contains("temperature"));
}

TEST_F(Classification, ChecksTheConfigurationAndSkipsAnEmptyList) {
    AiConfig config = Config(LlmProtocol::kResponses, "m");
    auto empty = Classify(config, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(records::ToCompactJson(*empty), R"({"groups":[],"leftover":[]})");
    config.apiKey = " ";
    config.model = "";
    auto noKey = Classify(config, {});
    ASSERT_FALSE(noKey);
    EXPECT_EQ(noKey.error(), "尚未配置 API Key，请先在设置页填写 AI 配置。");
    config.apiKey = "k";
    config.model = "\u3000";
    auto noModel = Classify(config, m_icons);
    ASSERT_FALSE(noModel);
    EXPECT_EQ(noModel.error(), "尚未配置模型名称，请先在设置页填写 AI 配置。");
    EXPECT_TRUE(m_peer.Log().empty());
}

TEST_F(Classification, FailsWithItsOwnTexts) {
    std::string thousand, three;
    for (int i = 0; i < 1000; ++i) thousand += "错";
    for (int i = 0; i < 300; ++i) three += "错";
    struct Case {
        LlmProtocol protocol;
        json reply;
        std::string failure;  // a prefix when it ends with "："
        milliseconds limit = kClassifyTotalLimit;
    };
    const Case cases[] = {
        {LlmProtocol::kResponses, {{"status", 429}, {"body", ""}}, "AI 接口返回错误状态 429："},
        {LlmProtocol::kResponses, {{"status", 500}, {"body", thousand}}, "AI 接口返回错误状态 500：" + three},
        {LlmProtocol::kChatCompletions, {{"chunks", json::array({ChatAnswer(" \n ")})}}, "AI 接口未返回有效内容。"},
        {LlmProtocol::kChatCompletions,
         {{"chunks", json::array({"data: {\"error\":null}\n\n"})}},
         "Chat Completions 返回失败事件。"},
        {LlmProtocol::kChatCompletions,
         {{"chunks", json::array({ChatAnswer("我不知道")})}},
         "AI 返回的内容不是预期的 JSON 分组格式，请重试或更换模型。"},
        {LlmProtocol::kChatCompletions,
         {{"keepalive_ms", 3000}, {"chunks", json::array({ChatAnswer("{}")})}},
         "读取 AI 流式响应失败：",
         milliseconds(1000)},
        {LlmProtocol::kChatCompletions, {{"head_delay_ms", 3000}}, "请求 AI 接口失败：", milliseconds(800)},
        {LlmProtocol::kAnthropicMessages, {{"head_delay_ms", 3000}}, "请求 Anthropic 接口失败：", milliseconds(800)},
    };
    for (const auto& c : cases) {
        m_peer.Script("m", json::array({c.reply}));
        auto result = Classify(Config(c.protocol, "m"), m_icons, c.limit);
        ASSERT_FALSE(result) << c.reply.dump();
        if (c.failure.ends_with("：") && !c.failure.starts_with("AI 接口返回错误状态 429")) {
            EXPECT_TRUE(result.error().starts_with(c.failure)) << result.error();
            EXPECT_GT(result.error().size(), c.failure.size());
        } else {
            EXPECT_EQ(result.error(), c.failure);
        }
    }
}

}  // namespace
}  // namespace pinnacove::ai
