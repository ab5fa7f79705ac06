// Both model stream readers over recorded streams: the frame cutter at every chunk boundary,
// the agents' interpretation with its events, and the one-shot reader with its own texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/classic_stream.h"
#include "ai/llm_stream.h"
#include "ai/sse_frames.h"

namespace pinnacove::ai {
namespace {

using nlohmann::json;

struct Recorded {
    std::vector<json> events;
    AgentEventSink sink;
    Recorded()
        : sink{[this](const std::string& payload) { events.push_back(json::parse(payload)); }, "run-1", "阶段"} {}

    std::vector<std::string> Phases() const {
        std::vector<std::string> phases;
        for (const auto& e : events) phases.push_back(e["phase"]);
        return phases;
    }
    std::string Tokens(const std::string& phase) const {
        std::string text;
        for (const auto& e : events) {
            if (e["phase"] == phase) text += e["token"].get<std::string>() + "|";
        }
        return text;
    }
};

struct AgentRun {
    LlmStreamState state;
    std::optional<std::string> failure;
};

// Feeds `chunks` in order, then ends the body.
AgentRun ReadAgent(LlmProtocol protocol, const std::vector<std::string>& chunks, const AgentEventSink* sink) {
    AgentRun run;
    LlmStreamReader reader(protocol, sink, std::chrono::steady_clock::now(), run.state);
    for (const auto& chunk : chunks) {
        if ((run.failure = reader.Feed(chunk))) return run;
    }
    run.failure = reader.Finish();
    return run;
}

Result<std::string> ReadOneShot(LlmProtocol protocol, const std::vector<std::string>& chunks) {
    AiSseState state(protocol);
    for (const auto& chunk : chunks) {
        if (auto failure = FeedAiSseBytes(state, chunk)) return Err(std::move(*failure));
    }
    return FinishAiSseStream(state);
}

std::vector<std::string> Cut(const std::string& body, std::vector<std::string>* rest = nullptr) {
    SseFrameCutter cutter;
    cutter.Append(body);
    std::vector<std::string> frames;
    std::string frame;
    while (cutter.Next(frame) == SseFrameCutter::Status::kFrame) frames.push_back(frame);
    if (rest && cutter.HasRest()) rest->push_back(cutter.TakeRest());
    return frames;
}

TEST(SseFrameCutter, CutsAtTheEarlierOfTheTwoSeparators) {
    struct Case {
        std::string body;
        std::vector<std::string> frames;
        std::vector<std::string> rest;
    };
    const Case cases[] = {
        {"a\n\nb\n\n", {"a", "b"}, {}},
        {"a\r\n\r\nb\r\n\r\n", {"a", "b"}, {}},
        {"a\r\n\r\nb\n\nc", {"a", "b"}, {"c"}},
        {"a\n\nb\r\n\r\nc", {"a", "b"}, {"c"}},
        {"x\r\ny\n\nz\r\n\r\n", {"x\r\ny", "z"}, {}},
        {"a\r\n\nb", {"a\r"}, {"b"}},      // "\n\n" comes first
        {"a\n\r\n\r\nb", {"a\n"}, {"b"}},  // no "\n\n" anywhere; "\r\n\r\n" begins after the first line feed
        {"\n\n\n\n", {"", ""}, {}},
        {"no separator", {}, {"no separator"}},
        {"a\n\nb\n", {"a"}, {"b\n"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rest;
        EXPECT_EQ(Cut(c.body, &rest), c.frames) << json(c.body).dump();
        EXPECT_EQ(rest, c.rest) << json(c.body).dump();
    }
}

TEST(SseFrameCutter, GivesTheSameFramesWhateverTheChunks) {
    const std::string body = "data: {\"a\":\"中文\"}\r\n\r\n: c\n\ndata: x\n\ndata: 𝄞\r\n\r\ntail";
    const auto whole = Cut(body);
    for (std::size_t split = 0; split <= body.size(); ++split) {
        for (std::size_t second = split; second <= body.size(); second += 3) {
            SseFrameCutter cutter;
            std::vector<std::string> frames;
            std::string frame;
            for (auto part : {body.substr(0, split), body.substr(split, second - split), body.substr(second)}) {
                cutter.Append(part);
                while (cutter.Next(frame) == SseFrameCutter::Status::kFrame) frames.push_back(frame);
            }
            ASSERT_EQ(frames, whole) << split << "/" << second;
            ASSERT_EQ(cutter.TakeRest(), "tail");
        }
    }
}

TEST(SseFrameCutter, RefusesAFrameAboveTheBound) {
    SseFrameCutter cutter;
    std::string frame;
    cutter.Append(std::string(SseFrameCutter::kMaxFrameBytes, 'a'));
    EXPECT_EQ(cutter.Next(frame), SseFrameCutter::Status::kNeedMore);
    cutter.Append("b");
    EXPECT_EQ(cutter.Next(frame), SseFrameCutter::Status::kTooLarge);

    Recorded recorded;
    const std::string huge = "data: " + std::string(SseFrameCutter::kMaxFrameBytes, ' ') + "\n\n";
    auto run = ReadAgent(LlmProtocol::kResponses, {huge}, &recorded.sink);
    ASSERT_TRUE(run.failure);
    EXPECT_TRUE(run.failure->starts_with("读取 responses 流式响应失败：")) << *run.failure;
    EXPECT_EQ(recorded.Phases(), std::vector<std::string>{"error"});
    auto oneShot = ReadOneShot(LlmProtocol::kResponses, {huge});
    ASSERT_FALSE(oneShot);
    EXPECT_TRUE(oneShot.error().starts_with("读取 AI 流式响应失败：")) << oneShot.error();
}

TEST(SseFields, FollowTheLineRules) {
    struct Case {
        std::string frame;
        std::optional<std::string> event;
        std::optional<std::string> data;
    };
    const Case cases[] = {
        {"data: {\"a\":1}", std::nullopt, "{\"a\":1}"},
        {"event: \u3000x \r\ndata:\t y \r\r", "x", "y "},
        {"event:\ndata: 1", "", "1"},
        {"event: a\nevent: b", "b", std::nullopt},
        {": comment\n:data: no", std::nullopt, std::nullopt},
        {"data: {\"a\":\ndata: 1}", std::nullopt, "{\"a\":\n1}"},
        {"id: 7\nretry: 10\nData: x\n data: y", std::nullopt, std::nullopt},
        {"data:", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto fields = ReadSseFields(c.frame);
        EXPECT_EQ(fields.eventName, c.event) << json(c.frame).dump();
        EXPECT_EQ(fields.data, c.data) << json(c.frame).dump();
    }
}

TEST(Utf8Check, NamesThePositionOfTheFirstBadSequence) {
    EXPECT_FALSE(Utf8Problem("ascii 中文 𝄞"));
    const std::pair<std::string, std::string> cases[] = {
        {"ab\xff", "index 2"},           {"\xc0\x80", "index 0"},   {"x\xed\xa0\x80", "index 1"},
        {"\xf4\x90\x80\x80", "index 0"}, {"中\xe6\x96", "index 3"}, {"\xe6\x96x", "index 0"},
    };
    for (const auto& [bytes, where] : cases) {
        auto problem = Utf8Problem(bytes);
        ASSERT_TRUE(problem) << json::binary({bytes.begin(), bytes.end()}).dump();
        EXPECT_NE(problem->find(where), std::string::npos) << *problem;
    }
}

std::string Frame(const std::string& data, const std::string& event = "") {
    return (event.empty() ? "" : "event: " + event + "\n") + "data: " + data + "\n\n";
}

TEST(AgentStream, ChatCompletionsCollectsEveryChoiceAndTheLastUsage) {
    Recorded recorded;
    const std::vector<std::string> body = {
        Frame(R"({"choices":[{"delta":{"reasoning_content":"想","reasoning":"ignored"}}],"usage":null})"),
        Frame(
            R"({"choices":[{"delta":{"content":"A"}},{"delta":{"content":"B","reasoning":"r"}}],"usage":{"prompt_tokens":3}})"),
        Frame(R"({"choices":[{"delta":{"content":""}}],"usage":"unreadable"})"),
        Frame("[DONE]"),
        Frame(
            R"({"choices":[],"usage":{"prompt_tokens":5,"completion_tokens":7,"prompt_tokens_details":{"cached_tokens":2}}})"),
    };
    auto run = ReadAgent(LlmProtocol::kChatCompletions, body, &recorded.sink);
    ASSERT_FALSE(run.failure) << *run.failure;
    EXPECT_EQ(run.state.answer, "AB");
    EXPECT_EQ(run.state.usage, (AgentUsage{5, 7, 2, 12}));
    EXPECT_EQ(recorded.Phases(), (std::vector<std::string>{"reasoningToken", "token", "token", "reasoningToken"}));
    EXPECT_EQ(recorded.Tokens("token"), "A|B|");
    EXPECT_EQ(recorded.Tokens("reasoningToken"), "想|r|");
    EXPECT_EQ(recorded.events[1]["message"], "模型输出片段。");
    EXPECT_EQ(recorded.events[0]["message"], "模型正在推理。");
}

TEST(AgentStream, ResponsesTakesDeltasBeforeTheCompletedOutput) {
    const std::string completed =
        R"({"type":"response.completed","response":{"output":[{"content":[{"text":"X"},{"type":"x","text":"Y"}]},{"content":"no"},)"
        R"({"content":[{"text":"Z"}]}],"usage":{"input_tokens":18446744073709551615,"output_tokens":1}}})";
    {
        auto run = ReadAgent(LlmProtocol::kResponses, {Frame(completed)}, nullptr);
        ASSERT_FALSE(run.failure);
        EXPECT_EQ(run.state.answer, "XYZ");
        EXPECT_EQ(run.state.usage, (AgentUsage{UINT64_MAX, 1, 0, UINT64_MAX}));  // the total saturates
    }
    {
        auto run = ReadAgent(LlmProtocol::kResponses,
                             {Frame(R"({"type":"response.output_text.delta","delta":" hi "})"),
                              Frame(R"({"type":"response.output_text.done","text":"other"})"), Frame(completed)},
                             nullptr);
        ASSERT_FALSE(run.failure);
        EXPECT_EQ(run.state.answer, " hi ");
    }
    {
        // A later completion whose usage does not read leaves none.
        auto run = ReadAgent(LlmProtocol::kResponses,
                             {Frame(completed), Frame(R"({"type":"response.completed","usage":{"input_tokens":-1}})")},
                             nullptr);
        EXPECT_EQ(run.state.usage, std::nullopt);
        run =
            ReadAgent(LlmProtocol::kResponses,
                      {Frame(R"({"type":"response.completed","usage":{"input_tokens":4,"total_tokens":9}})")}, nullptr);
        EXPECT_EQ(run.state.usage, (AgentUsage{4, 0, 0, 9}));
    }
}

TEST(AgentStream, ResponsesSeparatesReasoningSummaryParts) {
    Recorded recorded;
    std::vector<std::string> body;
    for (const char* part : {"p1", "p2", "p3"}) {
        body.push_back(Frame(R"({"type":"response.reasoning_summary_part.added"})"));
        body.push_back(
            Frame(std::string(R"({"type":"response.reasoning_summary_text.delta","delta":")") + part + "\"}"));
    }
    body.push_back(Frame(R"({"delta":""})", "response.reasoning_text.delta"));
    body.push_back(Frame(R"({"delta":"ok"})", "response.output_text.delta"));
    auto run = ReadAgent(LlmProtocol::kResponses, body, &recorded.sink);
    ASSERT_FALSE(run.failure);
    EXPECT_EQ(recorded.Tokens("reasoningToken"), "p1|\n\n|p2|\n\n|p3|");
    EXPECT_EQ(run.state.summaryParts, 3u);
    EXPECT_EQ(run.state.answer, "ok");
}

TEST(AgentStream, AnthropicThinkingReachesThePageButNotTheAnswer) {
    Recorded recorded;
    auto run = ReadAgent(
        LlmProtocol::kAnthropicMessages,
        {Frame(R"({"type":"message_start","message":{"usage":{"input_tokens":9}}})", "message_start"),
         Frame(R"({"type":"content_block_delta","delta":{"type":"thinking_delta","thinking":"hmm"}})",
               "content_block_delta"),
         Frame(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"答"}})", "content_block_delta"),
         Frame(R"({"type":"message_delta","usage":{"output_tokens":3}})", "message_delta"), ": ping\n\n"},
        &recorded.sink);
    ASSERT_FALSE(run.failure);
    EXPECT_EQ(run.state.answer, "答");
    EXPECT_EQ(run.state.usage, std::nullopt);
    EXPECT_EQ(recorded.Tokens("reasoningToken"), "hmm|");
    EXPECT_EQ(recorded.Tokens("token"), "答|");
}

TEST(AgentStream, AnEmptyEventNameIsNotMatchedByTheJsonType) {
    for (auto protocol : {LlmProtocol::kResponses, LlmProtocol::kAnthropicMessages}) {
        auto run = ReadAgent(protocol,
                             {"event:\ndata: {\"type\":\"response.output_text.delta\",\"delta\":\"x\"}\n\n",
                              "event:\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"x\"}}\n\n",
                              "event:\ndata: {\"type\":\"error\"}\n\n"},
                             nullptr);
        EXPECT_FALSE(run.failure) << ProtocolName(protocol);
        EXPECT_EQ(run.state.answer, "");
    }
}

TEST(AgentStream, ReadsTheLastFrameWithoutABlankLine) {
    auto run = ReadAgent(LlmProtocol::kChatCompletions,
                         {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\ndata: {\"choices\":[{\"delta\":",
                          "{\"content\":\"b\"}}]}"},
                         nullptr);
    ASSERT_FALSE(run.failure);
    EXPECT_EQ(run.state.answer, "ab");
    run = ReadAgent(LlmProtocol::kChatCompletions, {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n\n"},
                    nullptr);
    ASSERT_FALSE(run.failure);
    EXPECT_EQ(run.state.answer, "a");
}

TEST(AgentStream, EachFailureEndsTheReadingWithOneErrorEvent) {
    struct Case {
        LlmProtocol protocol;
        std::string body;
        std::string failure;  // exact, or a prefix when it ends with "："
    };
    const Case cases[] = {
        {LlmProtocol::kChatCompletions, "data: nope\n\n", "解析 chat-completions SSE 事件失败："},
        {LlmProtocol::kResponses, "data: \"\xff\"\n\n", "解析 responses SSE UTF-8 响应失败："},
        {LlmProtocol::kChatCompletions, "data: {\"error\":null}\n\n", "Chat Completions 返回错误事件。"},
        {LlmProtocol::kChatCompletions, "data: {\"error\":{\"message\":\"quota\"}}\n\n", "quota"},
        {LlmProtocol::kChatCompletions, "data: {\"error\":{\"message\":\"\"}}\n\n", ""},
        {LlmProtocol::kResponses, "data: {\"type\":\"error\",\"message\":5}\n\n", "Responses API 返回失败事件。"},
        {LlmProtocol::kResponses,
         "data: "
         "{\"type\":\"response.failed\",\"response\":{\"error\":{\"message\":\"bad\"}},\"message\":\"later\"}\n\n",
         "bad"},
        {LlmProtocol::kAnthropicMessages, "event: error\ndata: {\"error\":{\"message\":1}}\n\n",
         "Anthropic Messages 返回失败事件。"},
        {LlmProtocol::kAnthropicMessages, "event: error\ndata: {\"error\":{\"type\":\"x\"},\"message\":\"m\"}\n\n",
         "m"},
    };
    for (const auto& c : cases) {
        Recorded recorded;
        // A further good frame after the failure is never read.
        auto run = ReadAgent(c.protocol, {c.body, "data: {\"choices\":[{\"delta\":{\"content\":\"z\"}}]}\n\n"},
                             &recorded.sink);
        ASSERT_TRUE(run.failure) << c.body;
        if (c.failure.ends_with("：")) {
            EXPECT_TRUE(run.failure->starts_with(c.failure)) << *run.failure;
            EXPECT_GT(run.failure->size(), c.failure.size());
        } else {
            EXPECT_EQ(*run.failure, c.failure);
        }
        ASSERT_EQ(recorded.Phases(), std::vector<std::string>{"error"}) << c.body;
        EXPECT_EQ(recorded.events[0]["message"], "模型请求失败。");
        const std::string detail = recorded.events[0]["detail"];
        EXPECT_TRUE(detail.starts_with("阶段；elapsed=")) << detail;
        EXPECT_TRUE(detail.ends_with("ms；" + *run.failure)) << detail;
    }
}

TEST(OneShotStream, KeepsToTheAnswerAndItsOwnTexts) {
    const std::string completed =
        Frame(R"({"type":"response.completed","response":{"output":[{"content":[{"text":"C"}]}]}})");
    struct Case {
        LlmProtocol protocol;
        std::vector<std::string> body;
        std::string answer;
    };
    const Case cases[] = {
        {LlmProtocol::kResponses,
         {Frame(R"({"type":"response.output_text.delta","delta":"d"})"),
          Frame(R"({"type":"response.output_text.done","text":"t"})"), completed},
         "d"},
        {LlmProtocol::kResponses, {completed}, "C"},
        {LlmProtocol::kResponses, {Frame(R"({"type":"response.output_text.done","text":"t"})"), completed}, "t"},
        {LlmProtocol::kResponses, {Frame(R"({"delta":"r"})", "response.reasoning_summary_text.delta"), completed}, "C"},
        {LlmProtocol::kChatCompletions,
         {Frame(R"({"choices":[{"delta":{"content":" a","reasoning_content":"no"}},{"delta":{"content":"b "}}]})"),
          Frame("[DONE]"), "data: {\"choices\":[{\"delta\":{\"content\":\"c\"}}]}"},
         " ab c"},
        {LlmProtocol::kAnthropicMessages,
         {Frame(R"({"type":"content_block_delta","delta":{"type":"thinking_delta","thinking":"no"}})"),
          Frame(R"({"type":"content_block_delta","delta":{"text":"x"}})")},
         "x"},
    };
    for (const auto& c : cases) {
        auto answer = ReadOneShot(c.protocol, c.body);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, c.answer);
    }
    auto blank =
        ReadOneShot(LlmProtocol::kChatCompletions, {Frame(R"({"choices":[{"delta":{"content":" \n\u3000"}}]})")});
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), "AI 接口未返回有效内容。");
}

// The two readers share their framing but not their words.
TEST(StreamReaders, WordTheSameFailureDifferently) {
    struct Case {
        LlmProtocol protocol;
        std::string body;
        std::string agent;
        std::string oneShot;
    };
    const Case cases[] = {
        {LlmProtocol::kChatCompletions, "data: {\"error\":null}\n\n", "Chat Completions 返回错误事件。",
         "Chat Completions 返回失败事件。"},
        {LlmProtocol::kChatCompletions, "data: {oops}\n\n", "解析 chat-completions SSE 事件失败：",
         "解析 AI SSE 事件失败："},
        {LlmProtocol::kAnthropicMessages, "data: \xe4\xb8\n\n", "解析 anthropic-messages SSE UTF-8 响应失败：",
         "解析 AI SSE UTF-8 响应失败："},
    };
    for (const auto& c : cases) {
        auto agent = ReadAgent(c.protocol, {c.body}, nullptr);
        auto oneShot = ReadOneShot(c.protocol, {c.body});
        ASSERT_TRUE(agent.failure);
        ASSERT_FALSE(oneShot);
        EXPECT_TRUE(agent.failure->starts_with(c.agent)) << *agent.failure;
        EXPECT_TRUE(oneShot.error().starts_with(c.oneShot)) << oneShot.error();
    }
    EXPECT_EQ(StreamReadFailureText(LlmProtocol::kAnthropicMessages, "cause"),
              "读取 anthropic-messages 流式响应失败：cause");
    EXPECT_EQ(AiStreamReadFailureText("cause"), "读取 AI 流式响应失败：cause");
}

}  // namespace
}  // namespace pinnacove::ai
