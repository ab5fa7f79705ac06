#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "ai/run_registry.h"
#include "main/dispatcher.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using nlohmann::json;

struct Answer {
    bool answered = false;
    bool ok = false;
    std::string json;
};

class DispatcherTest : public ::testing::Test {
protected:
    // Runs one call through the dispatcher; synchronous commands answer before it returns.
    std::pair<bool, Answer> call(std::string command, json args = json::object(), bool bytes = false) {
        auto answer = std::make_shared<Answer>();
        framework::InvokeRequest request;
        request.command = command;
        request.args = std::move(args);
        if (bytes) request.bytes = "raw";
        request.windowLabel = "main";
        framework::Responder responder(command, [answer](bool ok, std::string text) {
            *answer = {true, ok, std::move(text)};
        });
        const bool handled = program::DispatchCommand(m_app.handle(), request, responder);
        return {handled, *answer};
    }

    testing::TestApp m_app;
};

TEST_F(DispatcherTest, UnknownNamesAreNotHandled) {
    const std::string names[] = {"",
                                 "get_icon",
                                 "Get_layout_payload",
                                 "get_layout_payload ",
                                 "get_layout_payloadx",
                                 "plugin:store|get",
                                 std::string(38, 'a'),
                                 std::string("get_icons\0", 10)};
    for (const std::string& name : names) {
        auto [handled, answer] = call(name);
        EXPECT_FALSE(handled) << name;
        EXPECT_FALSE(answer.answered) << name;
    }
}

TEST(DispatcherTables, NameEachCommandOnceWithItsKind) {
    std::set<std::string_view> names;
    int sync = 0;
    int async = 0;
    for (const commands::CommandEntry& entry : program::ProgramCommands()) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        (entry.kind == commands::CommandKind::kSync ? sync : async) += 1;
    }
    EXPECT_EQ(names.size(), 63u);
    EXPECT_EQ(sync, 34);
    EXPECT_EQ(async, 29);
    const auto kindOf = [](std::string_view name) {
        for (const auto& entry : program::ProgramCommands())
            if (entry.name == name) return entry.kind;
        return commands::CommandKind::kSync;
    };
    for (const char* name : {"create_settings_window", "open_wallpaper_viewer", "import_app_entries",
                             "scan_invalid_icons", "get_custom_icon_source", "get_drag_preview_icon"})
        EXPECT_EQ(kindOf(name), commands::CommandKind::kAsync) << name;
}

TEST_F(DispatcherTest, LayoutPayloadRoundTrip) {
    auto [setHandled, set] = call("set_layout_payload", {{"key", " k "}, {"payload", "{\"a\":1}"}, {"extra", 5}});
    ASSERT_TRUE(setHandled);
    EXPECT_TRUE(set.ok) << set.json;
    EXPECT_EQ(set.json, "null");

    auto [getHandled, got] = call("get_layout_payload", {{"key", "k"}, {"appHandle", "ignored"}});
    ASSERT_TRUE(getHandled);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.json, "\"{\\\"a\\\":1}\"");

    auto [_, missing] = call("get_layout_payload", {{"key", "absent"}});
    EXPECT_EQ(missing.json, "null");

    // Entries come as objects or as positional arrays; the last entry for a key wins.
    auto [batchSetHandled, batchSet] =
        call("set_layout_payloads",
             {{"entries",
               json::array({{{"key", "b"}, {"payload", "1"}}, json::array({"b", "2"}), json::array({"c", "3"})})}});
    ASSERT_TRUE(batchSetHandled);
    EXPECT_EQ(batchSet.json, "null");
    auto [___, batchRead] = call("get_layout_payloads", {{"keys", {"b", "c"}}});
    EXPECT_EQ(batchRead.json, R"([{"key":"b","payload":"2"},{"key":"c","payload":"3"}])");

    auto [__, batch] = call("get_layout_payloads", {{"keys", {"k", "absent", " k"}}});
    EXPECT_TRUE(batch.ok);
    EXPECT_EQ(batch.json, R"([{"key":"k","payload":"{\"a\":1}"},{"key":"absent","payload":null}])");
}

TEST_F(DispatcherTest, ArgumentErrorsNameKeyAndCommand) {
    struct Case {
        const char* command;
        json args;
        bool bytes;
        std::string error;
    };
    const Case cases[] = {
        {"get_layout_payload", json::object(), false,
         "invalid args `key` for command `get_layout_payload`: command get_layout_payload missing required key key"},
        {"get_layout_payload",
         {{"key", nullptr}},
         false,
         "invalid args `key` for command `get_layout_payload`: invalid type: unit value, expected a string"},
        {"get_layout_payload",
         {{"key", 5}},
         false,
         "invalid args `key` for command `get_layout_payload`: invalid type: integer `5`, expected a string"},
        {"get_layout_payload",
         {{"Key", "k"}},
         false,
         "invalid args `key` for command `get_layout_payload`: command get_layout_payload missing required key key"},
        {"set_layout_payload",
         {{"key", "k"}, {"payload", {{"v", 9}}}},
         false,
         "invalid args `payload` for command `set_layout_payload`: invalid type: map, expected a string"},
        {"set_layout_payload",
         {{"key", 1}, {"payload", 2}},
         false,
         "invalid args `key` for command `set_layout_payload`: invalid type: integer `1`, expected a string"},
        {"get_layout_payload", json::object(), true,
         "invalid args `key` for command `get_layout_payload`: command get_layout_payload expected a value for key "
         "key but the IPC call used a bytes payload"},
        {"get_layout_payload", {{"key", "\u3000"}}, false, "Layout key cannot be empty"},
        {"set_layout_payloads",
         {{"entries", json::array({{{"key", "k"}, {"payload", {{"v", 9}}}}})}},
         false,
         "invalid args `entries` for command `set_layout_payloads`: invalid type: map, expected a string"},
        {"set_layout_payloads",
         {{"entries", {{"key", "k"}}}},
         false,
         "invalid args `entries` for command `set_layout_payloads`: invalid type: map, expected a sequence"},
        {"get_layout_payloads",
         {{"keys", {"a", 1}}},
         false,
         "invalid args `keys` for command `get_layout_payloads`: invalid type: integer `1`, expected a string"},
    };
    for (const Case& c : cases) {
        auto [handled, answer] = call(c.command, c.args, c.bytes);
        EXPECT_TRUE(handled);
        EXPECT_FALSE(answer.ok) << c.error;
        EXPECT_EQ(answer.json, json(c.error).dump());
    }
}

TEST_F(DispatcherTest, AiCancelAnswersNullForAnyIdAndCancelsARunningOne) {
    auto& registry = m_app.handle().State<ai::AiRunRegistry>();
    ai::AiRunGuard run(registry, "req-7");
    for (const char* id : {"unknown", "REQ-7", "req-7", "req-7"}) {
        auto [handled, answer] = call("ai_cancel", {{"requestId", id}, {"registry", "ignored"}});
        EXPECT_TRUE(handled);
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.json, "null");
        EXPECT_EQ(run.Token()->IsCancelled(), std::string(id) == "req-7") << id;
    }
    auto [_, missing] = call("ai_cancel");
    EXPECT_EQ(missing.json,
              json("invalid args `requestId` for command `ai_cancel`: command ai_cancel missing required key requestId")
                  .dump());
}

}  // namespace
}  // namespace pinnacove
