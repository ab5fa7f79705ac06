// The organising agent and the chat agent against the stand-in provider
// (tests/support/model_peer.py): the requests each round sends, the events, the memory
// they leave behind, retries, the round limit and cancellation.
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/agent_memory.h"
#include "ai/chat_agent.h"
#include "ai/icon_agent.h"
#include "ai/run_registry.h"
#include "framework/http/http_test_run.h"
#include "library/icons/file_layer.h"
#include "library/layout_db/layout_db.h"
#include "records/json_reader.h"
#include "records/json_writer.h"
#include "support/dispatch_call.h"
#include "support/model_peer.h"
#include "support/test_app.h"

namespace pinnacove::ai {
namespace {

using framework::http::testing::RunTask;
using nlohmann::json;

// The error a run returns when the answer holds no readable groups. The matching failed event
// carries a different, shorter message, so the two texts are checked separately.
constexpr std::string_view kUnreadable = "AI 返回的内容不是预期的 JSON 分组格式，请重试或更换模型。";

// Builds one server-sent event in the responses protocol. dump() escapes the line breaks inside
// the text, so a fenced multi-line answer stays on one data line, and the blank line after it ends
// the event.
json ResponsesReply(const std::string& text) {
    return {{"chunks",
             json::array({"data: " + json{{"type", "response.output_text.delta"}, {"delta", text}}.dump() + "\n\n"})}};
}

// The extra brace level around delta makes choices an array holding one object. With one level
// less, nlohmann would build a plain object and the reply would no longer have the
// chat-completions shape.
json ChatReply(const std::string& text) {
    return {{"chunks", json::array({"data: " + json{{"choices", {{{"delta", {{"content", text}}}}}}}.dump() + "\n\n",
                                    "data: [DONE]\n\n"})}};
}

// The events of the program's emitter, in the order they came.
class EventLog {
public:
    // Runs on whichever thread emits the event. The cancel tests poll the log from the test thread
    // while the run adds to it, hence the lock.
    void Add(const std::string& payload) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(json::parse(payload));
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }
    // Hands out a copy taken under the lock, so callers can loop over it while a run keeps
    // emitting. Phases and OfPhase go through here and take no lock themselves, since std::mutex
    // can't be locked twice by one thread.
    std::vector<json> All() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // The phases without the stream's fragments.
    std::vector<std::string> Phases() const {
        std::vector<std::string> phases;
        for (const auto& event : All()) {
            // How many fragment events arrive depends on how the answer is cut up, so exact phase
            // lists would be brittle with them. The event is const here, which means nlohmann
            // needs the phase key to be present in the payload.
            if (event["phase"] != "token" && event["phase"] != "reasoningToken") phases.push_back(event["phase"]);
        }
        return phases;
    }
    // Keeps the order of arrival and returns an empty vector when the phase never came. Callers
    // that index it or take back() therefore rely on the event having happened.
    std::vector<json> OfPhase(const std::string& phase) const {
        std::vector<json> out;
        for (const auto& event : All()) {
            if (event["phase"] == phase) out.push_back(event);
        }
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<json> m_events;
};

// Runs the agents in process against a scripted model peer. gtest builds a new fixture for each
// test, so app, store and event log start fresh, and SetUp resets the peer.
class AgentRuns : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A skip in SetUp also keeps the test body from running, so a machine without the peer
        // reports skipped tests instead of failures.
        if (!testing::ModelPeer::Find(m_peer, why)) GTEST_SKIP() << why;
        m_peer.Reset();
    }
    // Plain JSON rather than a record, so a test can overwrite one field and send the result
    // either through the record reader or as a command argument. Chat tests that use it must pass
    // chat-completions, because ChatReply speaks that protocol.
    json Config(const std::string& model, const std::string& protocol = "responses") const {
        return {{"provider", "openai"}, {"base_url", m_peer.BaseUrl("/v1")}, {"api_key", "sk-test"},
                {"model", model},       {"compatible_protocol", protocol},   {"reasoning_effort", "none"}};
    }
    // Goes through the command dispatcher, so the arguments are read from JSON and the answer is
    // JSON text: a command without a result gives null, and an agent's error text comes back as a
    // quoted string.
    testing::CommandAnswer Call(const std::string& command, json args) {
        return testing::DispatchAndWait(m_app.handle(), command, std::move(args), std::chrono::seconds(60));
    }
    // One entry for each request in the order sent, retries included: after a strict failure,
    // entry 0 is the strict attempt and entry 1 the lenient one.
    std::vector<json> Bodies() const {
        std::vector<json> bodies;
        for (const auto& request : m_peer.Log()) bodies.push_back(json::parse(request.body));
        return bodies;
    }
    Result<records::AgentMemory> Memory() { return LoadAgentMemory(m_store); }
    // The program's services with an emitter that keeps the events here.
    AgentServices Services() {
        // The emitter captures the fixture and the store is passed by pointer, so both must
        // outlive the run. The helpers block in RunTask until the run has its result, which keeps
        // that true.
        return {[this](const std::string& payload) { m_events.Add(payload); }, &m_store, CurlClientFactory(),
                [] { return icons::NewUuidV4(); }};
    }
    // Reads both inputs with the record readers, then blocks until the run ends. A test that wants
    // to cancel must therefore call it from a second thread.
    Result<records::AiOrganizeResult> Organize(const std::string& requestId, const json& config, const json& icons) {
        auto readConfig = records::ReadFromValue<records::AiConfig>(config);
        auto readIcons = records::ReadFromValue<std::vector<records::AiIconInput>>(icons);
        // ASSERT macros return without a value and can't be used in a function with a result,
        // hence EXPECT.
        EXPECT_TRUE(readConfig && readIcons);
        return RunTask(
            RunIconAgent(m_app.handle().State<AiRunRegistry>(), requestId, *readConfig, *readIcons, Services()));
    }

    testing::ModelPeer m_peer;
    testing::TestApp m_app;
    // Built from m_app's handle, so it must stay declared after m_app. Members are destroyed in
    // reverse order, so the store also goes before the app.
    LayoutMemoryStore m_store{m_app.handle()};
    EventLog m_events;
};

// Only the first icon has a target and a type. The other two show that absent fields reach the
// model as empty strings.
const json kIcons =
    json::array({{{"key", "c"}, {"name", "Chrome"}, {"target_leaf", "chrome.exe"}, {"item_type", "app"}},
                 {{"key", "e"}, {"name", "Edge"}},
                 {{"key", "n"}, {"name", "Notes"}}});

// Two runs in one app: the first fails strictly, succeeds leniently and saves a draft; applying
// that draft then changes the system text of the second run.
TEST_F(AgentRuns, OrganizingRetriesLenientlyAfterAStrictFailureAndTheAppliedDraftShapesTheNextPrompt) {
    // The answer is fenced, uses camelCase names and lists a key zz that no icon has. The run
    // unwraps it, drops zz and answers c and e in the group, which leaves n as leftover.
    const std::string answer =
        "```json\n{\"groups\":[{\"folderName\":\"浏览器\",\"iconKeys\":[\"c\",\"e\",\"zz\"],\"folderSize\":\"2x1\"}]}"
        "\n```";
    // Replies are used up in order: the 400 meets the strict request, the readable answer the
    // lenient one.
    m_peer.Script("org",
                  json::array({{{"status", 400}, {"body", R"({"error":{"message":"strict schema unsupported"}})"}},
                               ResponsesReply(answer)}));
    auto first = Organize("r1", Config("org"), kIcons);
    ASSERT_TRUE(first) << first.error();
    const std::string runId = first->runId;
    EXPECT_TRUE(runId.starts_with("icon-agent-"));
    // 11 characters of prefix plus a 36-character UUID make 47.
    EXPECT_EQ(runId.size(), 47u);
    EXPECT_EQ(records::ToCompactJson(*first),
              R"({"run_id":")" + runId +
                  R"(","groups":[{"folder_name":"浏览器","icon_keys":["c","e"],"folder_size":"2x1"}],)"
                  R"("leftover":["n"]})");
    EXPECT_FALSE(m_app.handle().State<AiRunRegistry>().IsRegistered("r1"));

    const auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(bodies[0].contains("text"));  // the strict attempt asks for the schema
    EXPECT_FALSE(bodies[1].contains("text"));
    // The retry drops the schema but repeats the messages unchanged.
    EXPECT_EQ(bodies[0]["input"], bodies[1]["input"]);
    const std::string system = bodies[0]["input"][0]["content"];
    EXPECT_EQ(system, std::string(kClassicOrganizePrompt) + std::string(kIconAgentRoleText));
    EXPECT_EQ(bodies[0]["input"][1]["content"],
              std::string(kIconAgentUserHead) +
                  R"([{"key":"c","name":"Chrome","target_leaf":"chrome.exe","item_type":"app"},)"
                  R"({"key":"e","name":"Edge","target_leaf":"","item_type":""},)"
                  R"({"key":"n","name":"Notes","target_leaf":"","item_type":""}])");

    // The strict attempt accounts for the first request and error, and fallback marks the switch
    // to the second request. The last model event follows the reply, which is why index 3 below is
    // the one with the latency.
    EXPECT_EQ(m_events.Phases(), (std::vector<std::string>{"started", "context", "model", "reasoning", "model",
                                                           "request", "error", "fallback", "request", "model", "model",
                                                           "toolCall", "toolResult", "draft", "saved", "done"}));
    // Events carry the generated run id, not the request id r1 that the caller passed and that the
    // registry uses.
    for (const auto& event : m_events.All()) EXPECT_EQ(event["runId"], runId);
    EXPECT_EQ(m_events.OfPhase("context")[0]["detail"], "没有可用的历史偏好。");
    const std::string fallback = m_events.OfPhase("fallback")[0]["detail"];
    EXPECT_TRUE(fallback.starts_with("responses 接口返回错误状态 400：")) << fallback;
    const auto requests = m_events.OfPhase("request");
    EXPECT_TRUE(requests[0]["detail"].get<std::string>().starts_with("严格 JSON 流式请求；"));
    EXPECT_TRUE(requests[1]["detail"].get<std::string>().starts_with("宽松 JSON 流式请求；"));
    EXPECT_EQ(m_events.OfPhase("draft")[0]["detail"], "1 个分组可预览。");
    EXPECT_EQ(m_events.OfPhase("model")[0]["detail"], "adapter=openai model=org");
    EXPECT_TRUE(
        m_events.OfPhase("model")[3]["detail"].get<std::string>().starts_with("adapter=openai:responses latency="));

    auto memory = Memory();
    ASSERT_TRUE(memory);
    ASSERT_EQ(memory->runs.size(), 1u);
    EXPECT_EQ(memory->runs[0].runId, runId);
    EXPECT_EQ(memory->runs[0].status, records::AgentRunStatus::kDrafted);
    // Memory keeps the names looked up from the keys: c and e are stored as Chrome and Edge.
    EXPECT_EQ(memory->runs[0].groups[0].iconNames, (std::vector<std::string>{"Chrome", "Edge"}));

    // The user applies the draft; the next run's system text carries it as a preference.
    auto applied =
        Call("ai_organize_record_apply",
             {{"runId", runId},
              {"groups", json::array({{{"folder_name", "网页"}, {"icon_keys", {"e", "c"}}, {"folderSize", "1x2"}}})}});
    // The applied group mixes folder_name with folderSize. Both spellings are read, since the
    // summary further down shows the new name and the size 1x2.
    ASSERT_TRUE(applied.ok) << applied.json;
    EXPECT_EQ(applied.json, "null");
    // Empties the request log, so Bodies() below holds the second run's request alone.
    m_peer.Reset();
    m_peer.Script("org", json::array({ResponsesReply(R"({"groups":[]})")}));
    auto config = Config("org");
    // The spaces around the text are trimmed before it enters the prompt.
    config["custom_prompt"] = " 少分组 ";
    auto second = Organize("r2", config, kIcons);
    ASSERT_TRUE(second) << second.error();
    // An empty group list is a valid answer, not an unreadable one: the run succeeds and returns
    // all three keys as leftover in input order.
    EXPECT_TRUE(second->groups.empty());
    EXPECT_EQ(second->leftover, (std::vector<std::string>{"c", "e", "n"}));
    const auto next = Bodies();
    ASSERT_EQ(next.size(), 1u);
    // The summary follows what the user applied, not what the model drafted. The draft was 浏览器 at
    // 2x1 with Chrome first; the applied group is 网页 at 1x2 with the keys e, c, hence Edge before
    // Chrome.
    const std::string summary =
        "最近用户确认过的整理偏好（仅供参考，当前图标清单和用户提示优先）：\n- 网页(1x2)：Edge、Chrome";
    // The order is fixed: base prompt, the user's own wish, the role text, then the remembered
    // preferences.
    EXPECT_EQ(next[0]["input"][0]["content"], std::string(kClassicOrganizePrompt) + "\n\n用户附加要求：少分组" +
                                                  std::string(kIconAgentRoleText) + "\n\n" + summary);
    // The log still holds the first run's events, so the second run's context event is the last
    // one, not the first.
    EXPECT_EQ(m_events.OfPhase("context").back()["detail"], summary);
    // The second run is remembered too, although it formed no groups.
    EXPECT_EQ(Memory()->runs.size(), 2u);
}

TEST_F(AgentRuns, AnUnreadableAnswerFailsWithoutRetryAndSavesNothing) {
    // The second reply would succeed, so a retry would turn this failure into a success. The
    // lenient attempt is for failed calls, not for text that arrives but can't be read.
    m_peer.Script("org", json::array({ResponsesReply("我建议把浏览器放在一起。"), ResponsesReply(R"({"groups":[]})")}));
    auto answer = Organize("r", Config("org"), kIcons);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), kUnreadable);
    EXPECT_EQ(m_peer.Log().size(), 1u);
    const auto phases = m_events.Phases();
    // Guards the size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(phases.size(), 2u);
    // toolCall is emitted before the answer is read as groups, so it still appears, while
    // toolResult, draft and saved do not.
    EXPECT_EQ(phases[phases.size() - 2], "toolCall");
    EXPECT_EQ(phases.back(), "failed");
    EXPECT_EQ(m_events.OfPhase("failed")[0]["message"], "AI 返回格式无法解析。");
    EXPECT_TRUE(m_events.OfPhase("fallback").empty());
    auto stored = layout_db::GetLayoutPayload(m_app.handle(), records::kAgentMemoryKey);
    // Two layers: the Result says the read worked, the optional inside says whether the key
    // exists. Here the read must succeed and find nothing.
    ASSERT_TRUE(stored);
    EXPECT_FALSE(*stored);
}

TEST_F(AgentRuns, OrganizingStopsEarlyOnConfigurationNoIconsAndTwoFailedCalls) {
    struct Case {
        json config;
        json icons;
        bool ok;
        std::string answer;  // the error, or the end of the result
        std::vector<std::string> phases;
    };
    json noKey = Config("org");
    // A key made of spaces counts as not configured.
    noKey["api_key"] = " ";
    json noModel = Config("org");
    // U+3000 is the full-width space, so blank detection must cover more than ASCII whitespace.
    noModel["model"] = "\u3000";
    json badBase = Config("org");
    badBase["provider"] = "anthropic";
    badBase["base_url"] = "ftp://x";
    // The first case has neither a key nor icons and must report the key, which pins the
    // configuration check ahead of the empty-list check. With a good configuration and no icons
    // the run succeeds without a request. The last case has no script, so both attempts get a 404
    // and the error joins both texts, each under its attempt's name.
    const std::vector<Case> cases = {
        {noKey, json::array(), false, "尚未配置 API Key，请先在设置页填写 AI 配置。", {"started", "failed"}},
        {noModel, kIcons, false, "尚未配置模型名称，请先在设置页填写 AI 配置。", {"started", "failed"}},
        {badBase, kIcons, false, "AI 接口地址必须以 http:// 或 https:// 开头。", {"started", "failed"}},
        {Config("org"), json::array(), true, R"(","groups":[],"leftover":[]})", {"started", "done"}},
        {Config("unscripted"),
         kIcons,
         false,
         "严格 JSON 流式请求失败：responses 接口返回错误状态 404：{\"error\":{\"message\":\"no script for this "
         "model\"}}；宽松 JSON 流式请求失败：responses 接口返回错误状态 404：{\"error\":{\"message\":\"no script for "
         "this model\"}}",
         {"started", "context", "model", "reasoning", "model", "request", "error", "fallback", "request", "error",
          "failed"}},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so the request log and the events must be emptied or the
        // exact comparisons below would see the previous case.
        m_peer.Reset();
        m_events.Clear();
        auto answer = Organize("r", c.config, c.icons);
        EXPECT_EQ(answer.ok(), c.ok) << c.answer;
        if (answer) {
            // The result begins with a random run id, so only its end can be compared. The two
            // checks after this fit the no-icons case; a new successful case that calls the model
            // would need its own.
            EXPECT_TRUE(records::ToCompactJson(*answer).ends_with(c.answer));
            EXPECT_TRUE(m_peer.Log().empty());
            EXPECT_EQ(m_events.OfPhase("done")[0]["message"], "没有可整理的图标。");
        } else {
            EXPECT_EQ(answer.error(), c.answer);
        }
        EXPECT_EQ(m_events.Phases(), c.phases) << c.answer;
        // However a run ends, its request id must leave the registry. The next case uses the same
        // id again.
        EXPECT_FALSE(m_app.handle().State<AiRunRegistry>().IsRegistered("r"));
    }
    // None of the cases reaches a draft, so the memory key must still be absent, even after the
    // successful run without icons.
    EXPECT_FALSE(*layout_db::GetLayoutPayload(m_app.handle(), records::kAgentMemoryKey));
}

// Saving the draft fails: the run still answers its groups after an error event.
class FailingWrites final : public MemoryStore {
public:
    // Keeps a reference only, so the inner store must outlive this object.
    explicit FailingWrites(MemoryStore& inner) : m_inner(inner) {}
    // Reads pass through, so the run can load its history as usual and meets the failure only when
    // it saves.
    Result<std::optional<std::string>> Get() override { return m_inner.Get(); }
    // This text must reappear unchanged as the detail of the error event.
    Status Set(std::string_view) override { return Err("Failed to write layout payload to SQLite: disk full"); }

private:
    MemoryStore& m_inner;
};

TEST_F(AgentRuns, AFailedDraftSaveStillAnswersTheGroups) {
    // The short spellings name and keys are accepted for a group as well.
    m_peer.Script("org", json::array({ResponsesReply(R"({"groups":[{"name":"A","keys":["c","e"]}]})")}));
    FailingWrites store(m_store);
    auto services = Services();
    // Swaps the store after Services() has filled in the rest. The local store is safe to point at
    // because RunTask returns before it goes out of scope.
    services.memory = &store;
    auto config = records::ReadFromValue<records::AiConfig>(Config("org"));
    auto icons = records::ReadFromValue<std::vector<records::AiIconInput>>(kIcons);
    auto result =
        RunTask(RunIconAgent(m_app.handle().State<AiRunRegistry>(), "r", *config, *icons, std::move(services)));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->groups.size(), 1u);
    const auto phases = m_events.Phases();
    ASSERT_GE(phases.size(), 3u);
    // The error event stands where saved would be, and the run still finishes with done instead of
    // failed.
    EXPECT_EQ(std::vector<std::string>(phases.end() - 3, phases.end()),
              (std::vector<std::string>{"draft", "error", "done"}));
    EXPECT_EQ(m_events.OfPhase("error").back()["message"], "整理草稿保存失败，但本次结果仍可预览。");
    EXPECT_EQ(m_events.OfPhase("error").back()["detail"], "Failed to write layout payload to SQLite: disk full");
}

// A cancel while the strict answer streams still makes the lenient attempt, which stops too.
TEST_F(AgentRuns, ACancelDuringTheStrictAttemptEndsBothAttempts) {
    // The stream sends one brace and then stays open, so the attempt can't finish by itself and
    // the cancel is what ends it.
    m_peer.Script(
        "org",
        json::array(
            {{{"chunks",
               json::array({"data: " + json{{"type", "response.output_text.delta"}, {"delta", "{"}}.dump() + "\n\n"})},
              {"hold_ms", "forever"}}}));
    auto& registry = m_app.handle().State<AiRunRegistry>();
    // Filled by the run's thread and read only after join(), so it needs no lock.
    std::optional<Result<records::AiOrganizeResult>> result;
    std::thread run([&] { result = Organize("cancel-me", Config("org"), kIcons); });
    // Waiting for a token makes sure the cancel falls inside the stream, not before the request.
    // The deadline keeps a broken run from blocking the loop forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_events.OfPhase("token").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // EXPECT rather than ASSERT: leaving the test here would destroy a joinable std::thread, which
    // terminates the whole program.
    EXPECT_TRUE(registry.Cancel("cancel-me"));
    run.join();
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), "严格 JSON 流式请求失败：已停止生成。；宽松 JSON 流式请求失败：已停止生成。");
    // The cancel is handled like any other failed strict attempt, so the fallback event still
    // comes, once.
    EXPECT_EQ(m_events.OfPhase("fallback").size(), 1u);
    EXPECT_EQ(m_events.Phases().back(), "failed");
    EXPECT_FALSE(registry.IsRegistered("cancel-me"));
    EXPECT_FALSE(*layout_db::GetLayoutPayload(m_app.handle(), records::kAgentMemoryKey));
}

// ---- chat ----

class ChatRuns : public AgentRuns {
protected:
    // Fills the record directly, because RunChatAgent takes it without a JSON step. The protocol
    // must be chat-completions to match ChatReply.
    records::AiConfig ChatConfig(const std::string& model) const {
        records::AiConfig config;
        config.baseUrl = m_peer.BaseUrl("/v1");
        config.apiKey = "sk-test";
        config.model = model;
        config.compatibleProtocol = records::AiCompatibleProtocol::kChatCompletions;
        return config;
    }
    // Stands in for the two lookups behind the chat tools: the known categories and the icon
    // listing.
    ChatSources Sources() const {
        return {[] {
                    return std::vector<records::IconCategoryEntry>{{"Chrome", "浏览器"}};
                },
                [] {
                    std::vector<records::IconListItem> listing(3);
                    // The category entry says Chrome and this icon Google Chrome, yet the listing
                    // sent to the model gives it that category, so the match doesn't need equal
                    // names. The other two icons match nothing and have no path.
                    listing[0].id = "g";
                    listing[0].name = "Google Chrome";
                    listing[0].targetPath = "C:\\Apps\\chrome.exe";
                    listing[0].itemType = "app";
                    listing[0].path = "C:\\Apps\\chrome.lnk";
                    listing[1].id = "e";
                    listing[1].name = "Edge";
                    listing[1].itemType = "app";
                    listing[2].id = "n";
                    listing[2].name = "Notes";
                    listing[2].itemType = "file";
                    return listing;
                }};
    }
    Result<records::AiChatResult> Chat(const std::string& requestId, records::AiConfig config,
                                       std::vector<records::AiChatMessageInput> history) {
        return RunTask(RunChatAgent(m_app.handle().State<AiRunRegistry>(), requestId, std::move(config),
                                    std::move(history), Services(), Sources()));
    }
    // Each entry is the whole conversation as sent in that round, not just what was added to it.
    std::vector<json> MessagesSent() const {
        std::vector<json> rounds;
        for (const auto& body : Bodies()) rounds.push_back(body["messages"]);
        return rounds;
    }
};

json Msg(const std::string& role, const std::string& content) {
    return {{"role", role}, {"content", content}};
}

// Three tool rounds and a closing text: the test rebuilds the exact conversation of each request,
// then checks the result, the events and the memory.
TEST_F(ChatRuns, ToolsRunRoundByRoundAndTheResultCarriesTheirWork) {
    const std::string round1 = R"({"tool":"list_icons","args":{}})";
    const std::string round2 =
        "```json\n{\"tool\":\"organize_icons\",\"args\":{\"groups\":[{\"folder_name\":\"浏览器\",\"icon_keys\":[\"g\","
        "\"e\"]}]}}\n```";
    // The call follows some prose, so a tool call is found inside a longer reply, not only when it
    // is the entire reply. The fifth scripted answer must stay unused, because the fourth is plain
    // text and ends the run.
    const std::string round3 = R"(好的：{"tool":"add_website_icon","args":{"url":"News.test","placement":"dock"}})";
    m_peer.Script("chat", json::array({ChatReply(round1), ChatReply(round2), ChatReply(" " + round3 + "\n"),
                                       ChatReply(" 已整理完毕。 "), ChatReply("never")}));
    std::vector<records::AiChatMessageInput> history;
    for (int i = 0; i < 14; ++i) history.push_back({i % 2 ? "assistant" : "user", "h" + std::to_string(i)});
    // Puts a blank message among h0 to h13, giving 15 entries of which 14 have text.
    history.insert(history.begin() + 10, {"user", " "});
    auto config = ChatConfig("chat");
    config.customPrompt = " 简洁 ";
    auto result = Chat("chat-req", config, history);
    ASSERT_TRUE(result) << result.error();

    ASSERT_TRUE(result->runId);
    const std::string runId = *result->runId;
    EXPECT_TRUE(runId.starts_with("chat-"));
    // 5 characters of prefix plus a 36-character UUID make 41.
    EXPECT_EQ(runId.size(), 41u);
    // The website address gains a scheme, a lower-case host and a trailing slash, and its host
    // becomes the display name. The groups hold g and e, so n is left over.
    EXPECT_EQ(records::ToCompactJson(*result),
              R"({"content":"已整理完毕。","groups":[{"folder_name":"浏览器","icon_keys":["g","e"]}],"leftover":["n"],)"
              R"("website_additions":[{"url":"https://news.test/","display_name":"news.test","placement":"dock"}],)"
              R"("run_id":")" +
                  runId + R"("})");

    const auto rounds = MessagesSent();
    ASSERT_EQ(rounds.size(), 4u);
    // Unlike the organizing run, which joins everything into one system text, chat sends the
    // user's preference as a second system message.
    json expected =
        json::array({Msg("system", std::string(kChatSystemPrompt)), Msg("system", "用户对助手的附加偏好：简洁")});
    // The last 12 messages with text are sent: h2 to h13. The blank one is dropped before the
    // limit applies; if it were counted first, the window would start at h3 and hold only 11.
    for (int i = 2; i < 14; ++i) expected.push_back(Msg(i % 2 ? "assistant" : "user", "h" + std::to_string(i)));
    EXPECT_EQ(rounds[0], expected);
    // The path is the icon's own path, not its target, and an absent one becomes an empty string,
    // while an absent category is left out entirely.
    const std::string listed =
        R"({"icons":[{"category":"浏览器","id":"g","name":"Google Chrome","path":"C:\\Apps\\chrome.lnk","type":"app"},)"
        R"({"id":"e","name":"Edge","path":"","type":"app"},{"id":"n","name":"Notes","path":"","type":"file"}],)"
        R"("total":3,"truncated":false})";
    // Each tool round adds two messages: the model's reply as assistant and the tool's result
    // under the user role. Later rounds send all earlier ones again.
    expected.push_back(Msg("assistant", round1));
    expected.push_back(Msg("user", "工具 list_icons 执行结果：\n" + listed));
    EXPECT_EQ(rounds[1], expected);
    expected.push_back(Msg("assistant", round2));
    // The model gets counts back rather than the keys: 2 of the 3 icons are grouped, so 1 stays
    // ungrouped.
    expected.push_back(
        Msg("user", "工具 organize_icons 执行结果：\n" +
                        std::string(R"({"groups":[{"folder_name":"浏览器","icon_count":2}],)") +
                        R"("message":"布局预览已生成：1 个分组，2 个图标已分组，1 个保持未分组。","ok":true})"));
    EXPECT_EQ(rounds[2], expected);
    // The reply was streamed with a space before and a line break after it; the conversation keeps
    // it trimmed.
    expected.push_back(Msg("assistant", round3));
    expected.push_back(
        Msg("user", "工具 add_website_icon 执行结果：\n" +
                        std::string(R"({"message":"已准备添加网页图标：news.test，目标位置：dock。","ok":true,)") +
                        R"("url":"https://news.test/"})"));
    EXPECT_EQ(rounds[3], expected);

    // Only the model calls' and the tools' events; none of a run's start or end.
    const auto phases = m_events.Phases();
    for (const char* absent : {"started", "done", "failed"})
        EXPECT_EQ(std::count(phases.begin(), phases.end(), absent), 0) << absent;
    const auto calls = m_events.OfPhase("toolCall");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0]["toolName"], "list_icons");
    EXPECT_EQ(calls[0]["detail"], "{}");
    EXPECT_EQ(calls[0]["message"], "调用工具。");
    // The arguments are written out again from parsed JSON, so the keys come in alphabetical order
    // and not as the model wrote them.
    EXPECT_EQ(calls[2]["detail"], R"({"placement":"dock","url":"News.test"})");
    const auto results = m_events.OfPhase("toolResult");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["detail"], listed);
    EXPECT_EQ(results[0]["message"], "工具执行完成。");
    EXPECT_EQ(m_events.OfPhase("draft").size(), 1u);
    const auto requests = m_events.OfPhase("request");
    ASSERT_EQ(requests.size(), 4u);
    // The label tells the first request from the follow-ups after a tool.
    EXPECT_TRUE(requests[0]["detail"].get<std::string>().starts_with("对话推理；"));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(requests[i]["detail"].get<std::string>().starts_with("对话推理（工具后续轮）；")) << i;
    for (const auto& event : m_events.All()) EXPECT_EQ(event["runId"], runId);

    auto memory = Memory();
    ASSERT_TRUE(memory);
    ASSERT_EQ(memory->runs.size(), 1u);
    EXPECT_EQ(memory->runs[0].runId, runId);
    // Counts the whole listing of 3, not the 2 icons that were grouped.
    EXPECT_EQ(memory->runs[0].iconCount, 3u);
    EXPECT_FALSE(m_app.handle().State<AiRunRegistry>().IsRegistered("chat-req"));
}

TEST_F(ChatRuns, FourToolRoundsEndWithTheLimitText) {
    // Covers a tool name padded with spaces, an unknown tool with an array as arguments, and
    // absent arguments. None of these ends the run; each uses up one of the four rounds.
    m_peer.Script("chat", json::array({ChatReply(R"({"tool":" get_icon_categories "})"),
                                       ChatReply(R"({"tool":"no_such_tool","args":[1]})"),
                                       ChatReply(R"({"tool":"get_icon_categories"})"),
                                       ChatReply(R"({"tool":"list_icons","args":{"keyword":"edge"}})"),
                                       ChatReply("a fifth answer is never asked for")}));
    auto result = Chat("limit", ChatConfig("chat"), {{"user", "整理一下"}});
    ASSERT_TRUE(result) << result.error();
    // Reaching the limit is a success with a fixed text, not an error. No tool here left groups or
    // websites, so run_id and website_additions are missing from the JSON.
    EXPECT_EQ(records::ToCompactJson(*result),
              R"({"content":"本轮工具调用次数已达上限，请继续对话或换个说法。","groups":[],"leftover":[]})");
    EXPECT_EQ(m_peer.Log().size(), 4u);
    const auto calls = m_events.OfPhase("toolCall");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0]["toolName"], "get_icon_categories");
    EXPECT_EQ(calls[0]["detail"], "null");
    // The fourth tool still runs; what the limit prevents is the fifth request.
    EXPECT_EQ(m_events.OfPhase("toolResult").size(), 4u);
    // An unknown tool answers with an error object, which lets the model go on in the next round.
    EXPECT_EQ(m_events.OfPhase("toolResult")[1]["detail"], R"({"error":"未知工具：no_such_tool","ok":false})");
}

TEST_F(ChatRuns, ACancelInTheSecondRoundStopsTheRun) {
    // The first reply completes a tool round; the second sends one fragment and then holds the
    // stream open for the cancel.
    m_peer.Script(
        "chat", json::array({ChatReply(R"({"tool":"list_icons"})"),
                             {{"chunks", json::array({"data: {\"choices\":[{\"delta\":{\"content\":\"正在\"}}]}\n\n"})},
                              {"hold_ms", "forever"}}}));
    auto& registry = m_app.handle().State<AiRunRegistry>();
    std::optional<Result<records::AiChatResult>> result;
    std::thread run([&] { result = Chat("stop-me", ChatConfig("chat"), {{"user", "hi"}}); });
    // Wait for the second round's first fragment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The first round emits tokens too, so a token counts only once a request event with the
    // follow-up label has been seen before it.
    auto secondRoundStreams = [&] {
        bool second = false;
        for (const auto& event : m_events.All()) {
            if (event["phase"] == "request" && event["detail"].get<std::string>().starts_with("对话推理（工具后续轮）"))
                second = true;
            if (second && event["phase"] == "token") return true;
        }
        return false;
    };
    while (!secondRoundStreams() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Still EXPECT while the thread is joinable, as an early return would terminate the program.
    EXPECT_TRUE(registry.IsRegistered("stop-me"));
    auto cancel = Call("ai_cancel", {{"requestId", "stop-me"}});
    EXPECT_EQ(cancel.json, "null");
    run.join();
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    // Chat makes no lenient second attempt, so the error is the bare stop text, and the two logged
    // requests are the two rounds.
    EXPECT_EQ(result->error(), kStoppedText);
    EXPECT_FALSE(registry.IsRegistered("stop-me"));
    EXPECT_EQ(m_peer.Log().size(), 2u);
}

TEST_F(ChatRuns, AToolCallNestedTooDeepEndsAsAPlainReply) {
    // About 400 KB of brackets under organize_icons: read through the bounded reader it is no
    // tool call, so the run ends at once with the answer as its reply.
    const std::string deep =
        R"({"tool":"organize_icons","args":{"groups":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}}";
    // Had the text been taken for a tool call, the run would have asked for this second reply.
    m_peer.Script("deep", json::array({ChatReply(deep), ChatReply("never asked for")}));
    const auto began = std::chrono::steady_clock::now();
    auto answer = Call("ai_chat", {{"requestId", "deep-1"},
                                   {"config", Config("deep", "chat-completions")},
                                   {"messages", {Msg("user", "整理图标")}}});
    ASSERT_TRUE(answer.answered);
    // Cuts the message short, since the answer can be some 400 KB long.
    ASSERT_TRUE(answer.ok) << answer.json.substr(0, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    const json result = json::parse(answer.json);
    // The reply must come back whole and unaltered, brackets included.
    EXPECT_EQ(result["content"], deep);
    EXPECT_EQ(result["groups"], json::array());
    EXPECT_EQ(m_peer.Log().size(), 1u);
}

TEST_F(ChatRuns, TheCommandsAnswerThroughTheDispatcher) {
    m_peer.Script("hello", json::array({ChatReply("你好！")}));
    auto answer = Call(
        "ai_chat",
        {{"requestId", "c1"}, {"config", Config("hello", "chat-completions")}, {"messages", {Msg("user", "在吗")}}});
    ASSERT_TRUE(answer.answered);
    ASSERT_TRUE(answer.ok) << answer.json;
    // A chat without tool work has no run_id in its answer.
    EXPECT_EQ(answer.json, R"({"content":"你好！","groups":[],"leftover":[]})");
    ASSERT_EQ(MessagesSent().size(), 1u);
    // The system text comes first in the request, so the user's message is looked up from the end.
    EXPECT_EQ(MessagesSent()[0].back(), Msg("user", "在吗"));

    json noKey = Config("hello");
    noKey["api_key"] = "";
    answer = Call("ai_chat", {{"requestId", "c2"}, {"config", noKey}, {"messages", json::array()}});
    EXPECT_FALSE(answer.ok);
    // The error is a JSON string, so it is parsed before the comparison to remove quotes and
    // escapes.
    EXPECT_EQ(json::parse(answer.json), "尚未配置 API Key，请先在设置页填写 AI 配置。");

    // A reply of nothing but whitespace is reported as an error, not returned as an empty chat
    // message.
    m_peer.Script("blank", json::array({ChatReply(" \n ")}));
    answer = Call("ai_chat",
                  {{"requestId", "c3"}, {"config", Config("blank", "chat-completions")}, {"messages", json::array()}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(json::parse(answer.json), "chat-completions 流式响应未返回有效内容。");

    answer = Call("ai_chat", {{"requestId", "c4"}, {"config", Config("hello")}});
    EXPECT_FALSE(answer.ok);
    // Checks only that the error names the absent argument, which leaves the rest of its wording
    // free.
    EXPECT_NE(answer.json.find("messages"), std::string::npos) << answer.json;

    m_peer.Script("org", json::array({ResponsesReply(R"({"groups":[{"name":"A","keys":["c","n"]}]})")}));
    answer = Call("ai_organize_icons_agent", {{"requestId", "o1"}, {"config", Config("org")}, {"icons", kIcons}});
    ASSERT_TRUE(answer.ok) << answer.json;
    // The random run id comes first, so the search starts at the quote that closes it.
    EXPECT_NE(answer.json.find(R"(","groups":[{"folder_name":"A","icon_keys":["c","n"]}],"leftover":["e"]})"),
              std::string::npos)
        << answer.json;
    // The chat before it formed no groups and left nothing in memory, so the organizing run is the
    // sole entry.
    EXPECT_EQ(Memory()->runs.size(), 1u);
    answer = Call("ai_organize_icons_agent", {{"requestId", "o2"}, {"icons", kIcons}});
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.json.find("config"), std::string::npos) << answer.json;
    // After successes, failed runs and unreadable arguments alike, no run may stay registered.
    EXPECT_EQ(m_app.handle().State<AiRunRegistry>().RunningCount(), 0u);
}

}  // namespace
}  // namespace pinnacove::ai
