// The chat agent's pieces that need no model: its prompt and message list, reading tool calls
// out of answers, and the four tools.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/chat_agent.h"
#include "ai/chat_tools.h"
#include "ai/icon_agent.h"
#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::ai {
namespace {

using nlohmann::json;

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    for (;;) {
        auto end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return lines;
        at = end + 1;
    }
}

TEST(AgentTexts, HaveTheirExactLengthsAndShapes) {
    EXPECT_EQ(kChatSystemPrompt.size(), 1570u);
    const auto lines = Lines(kChatSystemPrompt);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_TRUE(lines[7].empty());
    EXPECT_TRUE(lines[10].empty());
    EXPECT_TRUE(lines[4].starts_with("   icon_keys"));
    EXPECT_EQ(lines[9], "{\"tool\": \"工具名\", \"args\": { ... }}");
    EXPECT_NE(lines[6].find("{\"url\":\"https://example.com\",\"display_name\""), std::string_view::npos);
    EXPECT_FALSE(kChatSystemPrompt.ends_with("\n"));

    EXPECT_EQ(kIconAgentRoleText.size(), 203u);
    EXPECT_TRUE(kIconAgentRoleText.starts_with("\n\n你现在是 Pinnacove 的 IconOrganizerAgent。"));
    EXPECT_NE(kIconAgentRoleText.find("“整理草稿”"), std::string_view::npos);
    EXPECT_EQ(kIconAgentUserHead.size(), 82u);
    EXPECT_TRUE(kIconAgentUserHead.ends_with("JSON。\n图标清单：\n"));
    EXPECT_EQ(kIconCategoriesNote.size(), 125u);
    EXPECT_EQ(Count(kIconCategoriesNote, "「应用 → 分类」"), 1u);
}

records::AiChatMessageInput Message(std::string role, std::string content) {
    return {std::move(role), std::move(content)};
}

TEST(ChatMessages, SystemPreferenceAndTheTwelveNewestNonBlankMessages) {
    records::AiConfig config;
    EXPECT_EQ(ChatAgentMessages(config, {Message("user", " \u3000"), Message("assistant", "")}),
              (Messages{{"system", std::string(kChatSystemPrompt)}}));

    config.customPrompt = "  ";
    EXPECT_EQ(ChatAgentMessages(config, {}).size(), 1u);
    config.customPrompt = "\u3000 简短一些 ";
    std::vector<records::AiChatMessageInput> history;
    for (int i = 0; i < 20; ++i) {
        const char* role = i % 4 == 0 ? "assistant" : i % 4 == 1 ? "Assistant" : i % 4 == 2 ? "system" : "";
        history.push_back(Message(role, " m" + std::to_string(i) + " "));
        if (i >= 14) history.push_back(Message("assistant", "\t"));  // blanks do not count
    }
    const auto messages = ChatAgentMessages(config, history);
    ASSERT_EQ(messages.size(), 2u + 12u);
    EXPECT_EQ(messages[1], (records::AiChatMessageInput{"system", "用户对助手的附加偏好：简短一些"}));
    EXPECT_EQ(messages[2], (records::AiChatMessageInput{"assistant", "m8"}));
    EXPECT_EQ(messages[3], (records::AiChatMessageInput{"user", "m9"}));   // "Assistant"
    EXPECT_EQ(messages[4], (records::AiChatMessageInput{"user", "m10"}));  // "system"
    EXPECT_EQ(messages[5], (records::AiChatMessageInput{"user", "m11"}));  // ""
    EXPECT_EQ(messages.back(), (records::AiChatMessageInput{"user", "m19"}));
}

TEST(ToolCalls, AreReadFromTheFenceOrTheBraceSpanOnly) {
    struct Case {
        std::string answer;
        std::optional<std::string> tool;
        json args = nullptr;
    };
    const std::vector<Case> cases = {
        {R"({"tool":"list_icons","args":{}})", "list_icons", json::object()},
        {"```json\n{\"tool\":\"list_icons\",\"args\":{\"keyword\":\"x\"}}\n```", "list_icons", {{"keyword", "x"}}},
        {"```\r\n{\"tool\":\"get_icon_categories\"}", "get_icon_categories"},
        {"好的，我先看看：{\"tool\":\"list_icons\",\"args\":[1]} 稍等", "list_icons", json::array({1})},
        {R"({"tool":"  list_icons ", "other": 1})", "list_icons"},
        {R"({"tool":"organize_icons","args":"text"})", "organize_icons", "text"},
        {R"([{"tool":"list_icons","args":{}}])", "list_icons", json::object()},
        {R"({"tool":"Unknown_Tool","args":null})", "Unknown_Tool"},
        {R"({"tool":"","args":{}})", std::nullopt},
        {R"({"tool":" \u3000"})", std::nullopt},
        {R"({"tool":5})", std::nullopt},
        {R"({"tool":"a"} {"tool":"b"})", std::nullopt},
        {R"(} {"tool":"a")", std::nullopt},
        {"没有工具，直接回答。", std::nullopt},
        {"   ", std::nullopt},
        {R"({"name":"list_icons"})", std::nullopt},
    };
    for (const auto& c : cases) {
        auto call = ExtractToolCall(c.answer);
        if (!c.tool) {
            EXPECT_FALSE(call) << c.answer;
            continue;
        }
        ASSERT_TRUE(call) << c.answer;
        EXPECT_EQ(call->name, *c.tool) << c.answer;
        EXPECT_EQ(call->args, c.args) << c.answer;
    }
}

// Brackets nested `depth` levels deep, as a hostile or broken model might answer.
std::string NestedText(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The same as a value, built level by level (a parser's value, with nothing copied).
json NestedValue(std::size_t depth) {
    json root = json::array();
    json* at = &root;
    for (std::size_t i = 1; i < depth; ++i) {
        at->push_back(json::array());
        at = &at->back();
    }
    return root;
}

TEST(ToolCalls, AnAnswerNestedPastTheReadersBoundIsNoCall) {
    // About 400 KB: the whole answer then stands as the reply.
    const std::string deep = R"({"tool":"organize_icons","args":{"groups":)" + NestedText(200'000) + "}}";
    EXPECT_FALSE(ExtractToolCall(deep));
    EXPECT_FALSE(ExtractToolCall("```json\n" + deep + "\n```"));
    // Within the bound the call stands, with its arguments whole.
    auto call = ExtractToolCall(R"({"tool":"organize_icons","args":{"groups":)" + NestedText(100) + "}}");
    ASSERT_TRUE(call);
    EXPECT_EQ(records::ToCompactJson(call->args), R"({"groups":)" + NestedText(100) + "}");
}

class FakeMemory final : public MemoryStore {
public:
    Result<std::optional<std::string>> Get() override {
        if (fail) return Err("store down");
        return stored;
    }
    Status Set(std::string_view text) override {
        if (fail) return Err("store down");
        stored = std::string(text);
        return {};
    }
    std::optional<std::string> stored;
    bool fail = false;
};

class ChatTools : public ::testing::Test {
protected:
    void SetUp() override {
        m_context.emit = [this](const std::string& payload) { m_events.push_back(json::parse(payload)); };
        m_context.memory = &m_memory;
        m_context.config.model = " m1 ";
        m_context.config.customPrompt = " 偏好 ";
        m_context.runId = "chat-1";
        m_context.knowledge = {{"Chrome", "浏览器"}, {"QQ", "社交通讯"}};
    }
    void AddIcons(int count) {
        for (int i = 0; i < count; ++i) {
            m_context.icons.push_back({"id" + std::to_string(i), "App " + std::to_string(i), "app.exe", "app",
                                       "C:\\Apps\\chrome\\" + std::to_string(i), std::nullopt});
        }
    }
    json Run(const std::string& name, json args = nullptr) {
        const std::string text = RunChatTool(m_context, {name, std::move(args)}, m_slots);
        auto value = json::parse(text);
        EXPECT_EQ(records::ToCompactJson(value), text) << "not compact, sorted JSON: " << text;
        return value;
    }
    static json Failure(const std::string& message) { return {{"error", message}, {"ok", false}}; }

    FakeMemory m_memory;
    ChatToolContext m_context;
    ChatRunSlots m_slots;
    std::vector<json> m_events;
};

TEST_F(ChatTools, ListIconsFiltersByNameOrCategoryAndStopsAt120) {
    AddIcons(130);
    for (const json& args : {json(nullptr), json::object(), json{{"keyword", " \u3000"}}, json{{"keyword", 5}},
                             json::array({"keyword"})}) {
        const json listed = Run("list_icons", args);
        EXPECT_EQ(listed["icons"].size(), 120u) << args;
        EXPECT_EQ(listed["total"], 130);
        EXPECT_EQ(listed["truncated"], true);
    }
    m_context.icons.resize(120);
    EXPECT_EQ(Run("list_icons")["truncated"], false);

    m_context.icons = {{"g", "Google Chrome", "", "app", "C:\\x", "浏览器"},
                       {"b", "Browser X", "", "app", "C:\\chrome\\b.exe", "Chrome 系"},
                       {"p", "Notes", "", "file", "C:\\chrome\\notes.txt", std::nullopt}};
    const json found = Run("list_icons", {{"keyword", "  CHROME "}});
    EXPECT_EQ(
        found,
        (json{{"icons",
               {{{"category", "浏览器"}, {"id", "g"}, {"name", "Google Chrome"}, {"path", "C:\\x"}, {"type", "app"}},
                {{"category", "Chrome 系"},
                 {"id", "b"},
                 {"name", "Browser X"},
                 {"path", "C:\\chrome\\b.exe"},
                 {"type", "app"}}}},
              {"total", 2},
              {"truncated", false}}));
    // No category member at all for an icon without one; members in byte order.
    EXPECT_EQ(RunChatTool(m_context, {"list_icons", {{"keyword", "notes"}}}, m_slots),
              R"({"icons":[{"id":"p","name":"Notes","path":"C:\\chrome\\notes.txt","type":"file"}],"total":1,)"
              R"("truncated":false})");

    m_context.icons.clear();
    EXPECT_EQ(RunChatTool(m_context, {"list_icons", nullptr}, m_slots), R"({"icons":[],"total":0,"truncated":false})");
}

TEST_F(ChatTools, GetIconCategoriesListsTheWholeKnowledgeBase) {
    for (int i = 0; i < 300; ++i) m_context.knowledge.push_back({"n" + std::to_string(i), "c"});
    const json result = Run("get_icon_categories", {{"ignored", true}});
    EXPECT_EQ(result["total"], 302);
    ASSERT_EQ(result["categories"].size(), 302u);
    EXPECT_EQ(result["categories"][0], (json{{"category", "浏览器"}, {"name", "Chrome"}}));
    EXPECT_EQ(result["note"], std::string(kIconCategoriesNote));
}

TEST_F(ChatTools, OrganizeIconsValidatesRecordsAndReports) {
    AddIcons(10);
    EXPECT_EQ(Run("organize_icons", json::object()), Failure("缺少 groups 参数。"));
    EXPECT_EQ(Run("organize_icons", {"groups"}), Failure("缺少 groups 参数。"));
    EXPECT_EQ(Run("organize_icons", {{"groups", "text"}}),
              Failure("分组格式不合法：AI 返回的内容不是预期的 JSON 分组格式，请重试或更换模型。"));
    EXPECT_EQ(Run("organize_icons", {{"groups", {{{"name", "A"}, {"folderName", "B"}}}}}),
              Failure("分组格式不合法：AI 返回的内容不是预期的 JSON 分组格式，请重试或更换模型。"));
    const json lonely = {{"groups", {{{"folder_name", "A"}, {"icon_keys", {"id1", "nope"}}}}}};
    EXPECT_EQ(Run("organize_icons", lonely),
              Failure("没有得到有效分组：每组至少需要 2 个有效图标 ID，请先用 list_icons 确认。"));
    EXPECT_FALSE(m_slots.draft);
    EXPECT_FALSE(m_memory.stored);
    EXPECT_TRUE(m_events.empty());

    const json camel = {{"groups", {{{"folderName", "工具"}, {"iconKeys", {"id1", "id2", "id3"}}, {"size", "1x2"}}}}};
    EXPECT_EQ(Run("organize_icons", camel),
              (json{{"groups", {{{"folder_name", "工具"}, {"icon_count", 3}}}},
                    {"message", "布局预览已生成：1 个分组，3 个图标已分组，7 个保持未分组。"},
                    {"ok", true}}));
    ASSERT_TRUE(m_slots.draft);
    EXPECT_EQ(m_slots.draft->groups, (std::vector<records::AiGroup>{{"工具", {"id1", "id2", "id3"}, "1x2"}}));
    EXPECT_EQ(m_slots.draft->leftover.size(), 7u);
    auto memory = records::ReadFromText<records::AgentMemory>(m_memory.stored.value_or(""));
    ASSERT_TRUE(memory);
    ASSERT_EQ(memory->runs.size(), 1u);
    EXPECT_EQ(memory->runs[0].runId, "chat-1");
    EXPECT_EQ(memory->runs[0].model, "m1");
    EXPECT_EQ(memory->runs[0].customPrompt, "偏好");
    EXPECT_EQ(memory->runs[0].iconCount, 10u);
    EXPECT_EQ(memory->runs[0].groups[0].iconNames, (std::vector<std::string>{"App 1", "App 2", "App 3"}));
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0]["phase"], "draft");
    EXPECT_EQ(m_events[0]["runId"], "chat-1");
    EXPECT_EQ(m_events[0]["message"], "整理草稿已生成：1 个分组。");
    EXPECT_FALSE(m_events[0].contains("toolName"));

    // A failing call keeps the earlier draft; a second success replaces it.
    EXPECT_EQ(Run("organize_icons", lonely)["ok"], false);
    EXPECT_EQ(m_slots.draft->groups.size(), 1u);
    m_memory.fail = true;
    const json two = {
        {"groups", {{{"name", "A"}, {"keys", {"id4", "id5"}}}, {{"name", "B"}, {"keys", {"id6", "id7"}}}}}};
    EXPECT_EQ(Run("organize_icons", two)["ok"], true);
    EXPECT_EQ(m_slots.draft->groups.size(), 2u);
    ASSERT_EQ(m_events.size(), 3u);
    EXPECT_EQ(m_events[1]["phase"], "error");
    EXPECT_EQ(m_events[1]["message"], "整理草稿保存失败，但本次结果仍可预览。");
    EXPECT_EQ(m_events[1]["detail"], "store down");
    EXPECT_EQ(m_events[2]["message"], "整理草稿已生成：2 个分组。");
}

TEST_F(ChatTools, OrganizeIconsReadsADeepGroupsValueWhereItStands) {
    AddIcons(3);
    json args = json::object();
    args["groups"] = NestedValue(200'000);
    const ChatToolCall call{"organize_icons", std::move(args)};
    EXPECT_EQ(json::parse(RunChatTool(m_context, call, m_slots)),
              Failure("分组格式不合法：AI 返回的内容不是预期的 JSON 分组格式，请重试或更换模型。"));
    EXPECT_FALSE(m_slots.draft);
}

TEST_F(ChatTools, AddWebsiteIconChecksItsArguments) {
    struct Case {
        json args;
        json result;
        std::optional<records::AiWebsiteAddition> added;
    };
    const std::string seventy(70, 'x');
    const std::string chinese70 = [] {
        std::string s;
        for (int i = 0; i < 70; ++i) s += "网";
        return s;
    }();
    const std::string chinese64 = chinese70.substr(0, 64 * 3);
    const std::vector<Case> cases = {
        {{{"url", " Example.COM "}},
         {{"message", "已准备添加网页图标：example.com，目标位置：grid。"},
          {"ok", true},
          {"url", "https://example.com/"}},
         records::AiWebsiteAddition{"https://example.com/", "example.com", "grid", std::nullopt}},
        {{{"url", "HTTP://a.test/p?q=1"}, {"placement", " Dock "}, {"name", "站点"}, {"folder_name", " F "}},
         {{"message", "已准备添加网页图标：站点，目标位置：dock。"}, {"ok", true}, {"url", "http://a.test/p?q=1"}},
         records::AiWebsiteAddition{"http://a.test/p?q=1", "站点", "dock", "F"}},
        {{{"url", "a.test"},
          {"display_name", "  "},
          {"name", "ignored"},
          {"placement", "folder"},
          {"folder_name", chinese70}},
         {{"message", "已准备添加网页图标：a.test，目标位置：folder。"}, {"ok", true}, {"url", "https://a.test/"}},
         records::AiWebsiteAddition{"https://a.test/", "a.test", "folder", chinese64}},
        {{{"url", "a.test"}, {"display_name", seventy}},
         {{"message", "已准备添加网页图标：" + seventy.substr(0, 64) + "，目标位置：grid。"},
          {"ok", true},
          {"url", "https://a.test/"}},
         records::AiWebsiteAddition{"https://a.test/", seventy.substr(0, 64), "grid", std::nullopt}},
        {json::object(), Failure("缺少 url 参数。")},
        {{{"url", 5}}, Failure("缺少 url 参数。")},
        {{"url"}, Failure("缺少 url 参数。")},
        {{{"url", " \u3000 "}}, Failure("网页地址不能为空。")},
        {{{"url", "ftp://a.test/x"}}, Failure("只支持 http 或 https 网页地址。")},
        {{{"url", "https://"}}, Failure("网页地址无法解析。")},
        {{{"url", "a.test"}, {"placement", "desk"}}, Failure("placement 只能是 grid、dock 或 folder。")},
        {{{"url", "a.test"}, {"placement", "FOLDER"}}, Failure("folder placement 需要 folder_name。")},
        {{{"url", "a.test"}, {"placement", "folder"}, {"folder_name", " "}},
         Failure("folder placement 需要 folder_name。")},
    };
    for (const auto& c : cases) {
        m_slots.websiteAdditions.clear();
        EXPECT_EQ(Run("add_website_icon", c.args), c.result) << c.args;
        if (c.added) {
            ASSERT_EQ(m_slots.websiteAdditions.size(), 1u) << c.args;
            EXPECT_EQ(m_slots.websiteAdditions[0], *c.added) << c.args;
        } else {
            EXPECT_TRUE(m_slots.websiteAdditions.empty()) << c.args;
        }
    }
}

TEST_F(ChatTools, UnknownNamesAreComparedExactly) {
    EXPECT_EQ(Run("List_Icons"), Failure("未知工具：List_Icons"));
    EXPECT_EQ(Run("delete_everything", {{"x", 1}}), Failure("未知工具：delete_everything"));
}

}  // namespace
}  // namespace pinnacove::ai
