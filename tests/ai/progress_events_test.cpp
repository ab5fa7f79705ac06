#include "ai/progress_events.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pinnacove::ai {
namespace {

using nlohmann::json;

TEST(AgentEvents, WriteTheirMembersInRecordOrderAndLeaveUnsetOnesOut) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    auto event = NewAgentEvent("r\"1", AgentEventPhase::kStarted, "开始", at);
    EXPECT_EQ(ToJson(event), R"({"runId":"r\"1","phase":"started","message":"开始","at":1700000000})");
    event.phase = AgentEventPhase::kUsage;
    event.usage = AgentUsage{};
    event.toolName = "t";
    event.detail = "d";
    event.token = "";
    EXPECT_EQ(ToJson(event),
              R"({"runId":"r\"1","phase":"usage","message":"开始","detail":"d","token":"","toolName":"t",)"
              R"("usage":{"inputTokens":0,"outputTokens":0,"cachedTokens":0,"totalTokens":0},"at":1700000000})");
    const auto beforeEpoch = std::chrono::system_clock::time_point(std::chrono::seconds(-86400));
    EXPECT_EQ(NewAgentEvent("r", AgentEventPhase::kDone, "m", beforeEpoch).at, 0);
}

TEST(AgentEvents, PhasesHaveTheirTexts) {
    const std::pair<AgentEventPhase, const char*> cases[] = {
        {AgentEventPhase::kStarted, "started"},       {AgentEventPhase::kContext, "context"},
        {AgentEventPhase::kReasoning, "reasoning"},   {AgentEventPhase::kReasoningToken, "reasoningToken"},
        {AgentEventPhase::kRequest, "request"},       {AgentEventPhase::kModel, "model"},
        {AgentEventPhase::kToken, "token"},           {AgentEventPhase::kToolCall, "toolCall"},
        {AgentEventPhase::kToolResult, "toolResult"}, {AgentEventPhase::kUsage, "usage"},
        {AgentEventPhase::kDraft, "draft"},           {AgentEventPhase::kSaved, "saved"},
        {AgentEventPhase::kFallback, "fallback"},     {AgentEventPhase::kError, "error"},
        {AgentEventPhase::kFailed, "failed"},         {AgentEventPhase::kDone, "done"},
    };
    for (const auto& [phase, text] : cases) EXPECT_EQ(PhaseText(phase), text);
}

struct Sink {
    std::vector<json> events;
    AgentEventSink sink{[this](const std::string& payload) { events.push_back(json::parse(payload)); }, "run",
                        "严格 JSON 流式请求"};
};

TEST(ModelCallEvents, CarryTheirFixedTextsAndDetails) {
    Sink s;
    EmitRequestStarted(&s.sink, LlmProtocol::kResponses, true, "https://x/v1/responses");
    EmitResponseReturned(&s.sink, LlmProtocol::kAnthropicMessages, 1234, 200);
    EmitRequestFailed(&s.sink, std::chrono::steady_clock::now() - std::chrono::milliseconds(50), "坏了");
    EmitOutputFragment(&s.sink, "");
    EmitReasoningFragment(&s.sink, "");  // nothing
    EmitReasoningFragment(&s.sink, "想");
    ASSERT_EQ(s.events.size(), 5u);
    EXPECT_EQ(s.events[0]["phase"], "request");
    EXPECT_EQ(s.events[0]["message"], "正在发起模型请求。");
    EXPECT_EQ(s.events[0]["detail"],
              "严格 JSON "
              "流式请求；api=responses；stream=true；strict_json=true；timeout=45s；endpoint=https://x/v1/responses");
    EXPECT_EQ(s.events[1]["message"], "模型响应已返回。");
    EXPECT_EQ(s.events[1]["detail"], "严格 JSON 流式请求；api=anthropic-messages；latency=1234ms；status=200");
    EXPECT_EQ(s.events[2]["phase"], "error");
    const std::string failed = s.events[2]["detail"];
    EXPECT_TRUE(failed.starts_with("严格 JSON 流式请求；elapsed=")) << failed;
    EXPECT_TRUE(failed.ends_with("ms；坏了")) << failed;
    const int elapsed = std::stoi(failed.substr(std::string("严格 JSON 流式请求；elapsed=").size()));
    EXPECT_GE(elapsed, 50);
    EXPECT_EQ(s.events[3]["token"], "");
    EXPECT_EQ(s.events[3]["phase"], "token");
    EXPECT_EQ(s.events[4]["phase"], "reasoningToken");
    for (const auto& e : s.events) EXPECT_EQ(e["runId"], "run");
}

TEST(ModelCallEvents, NeedASinkAndSurviveAFailingEmitter) {
    EmitRequestStarted(nullptr, LlmProtocol::kResponses, false, "x");  // nothing to reach, nothing breaks
    AgentEventSink throwing{[](const std::string&) { throw std::runtime_error("window gone"); }, "run", "l"};
    EXPECT_NO_THROW(EmitOutputFragment(&throwing, "a"));
    AgentEventSink empty{nullptr, "run", "l"};
    EXPECT_NO_THROW(EmitOutputFragment(&empty, "a"));
}

TEST(ToolEvents, CutLongDetailsByCharacters) {
    const struct {
        std::string detail;
        std::string expected;
    } cases[] = {
        {std::string(4000, 'a'), std::string(4000, 'a')},
        {std::string(4001, 'a'), std::string(4000, 'a') + "…"},
        {[] {
             std::string s;
             for (int i = 0; i < 4001; ++i) s += "中";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 4000; ++i) s += "中";
             return s + "…";
         }()},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CutToolDetail(c.detail), c.expected) << c.detail.size();

    std::vector<json> events;
    EmitToolEvent([&](const std::string& p) { events.push_back(json::parse(p)); }, "chat-1", AgentEventPhase::kToolCall,
                  "list_icons", "调用工具。", std::string(4001, 'x'));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["toolName"], "list_icons");
    EXPECT_EQ(events[0]["phase"], "toolCall");
    EXPECT_EQ(events[0]["detail"].get<std::string>().size(), 4000u + std::string("…").size());
}

}  // namespace
}  // namespace pinnacove::ai
