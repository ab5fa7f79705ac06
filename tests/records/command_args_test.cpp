// Reading command arguments from a call's payload, with the texts the page receives.
#include "records/command_args.h"

#include <gtest/gtest.h>

#include "records/ai_records.h"
#include "records/catalog_records.h"
#include "records/icon_records.h"

namespace pinnacove::records {
namespace {

using nlohmann::json;

template <class T>
std::string ArgError(const json& payload, std::string_view key, bool bytes = false) {
    auto read = ReadArg<T>(CommandArgs{"cmd", payload, bytes}, key);
    return read ? std::string("<read>") : read.error();
}

constexpr std::string_view kPrefix = "invalid args `k` for command `cmd`: ";

std::string Wrapped(std::string_view cause) {
    return std::string(kPrefix) + std::string(cause);
}

TEST(CommandArgs, RequiredKeysMustBePresentAndOptionalOnesMayNot) {
    const json empty = json::object();
    const std::string missing = Wrapped("command cmd missing required key k");
    EXPECT_EQ(ArgError<std::string>(empty, "k"), missing);
    EXPECT_EQ(ArgError<bool>(empty, "k"), missing);
    EXPECT_EQ(ArgError<std::int32_t>(empty, "k"), missing);
    EXPECT_EQ(ArgError<std::vector<std::string>>(empty, "k"), missing);
    EXPECT_EQ(ArgError<CreateIconEntryInput>(empty, "k"), missing);
    EXPECT_EQ(ArgError<std::vector<IconMutationTarget>>(empty, "k"), missing);
    // Keys match exactly: another spelling is a missing key, and other keys are ignored.
    EXPECT_EQ(ArgError<std::string>({{"K", "v"}, {"appHandle", 1}}, "k"), missing);

    for (const json& payload : {json::object(), json{{"k", nullptr}}}) {
        EXPECT_EQ(ReadOptionalU32Arg({"cmd", payload}, "k").value(), std::nullopt);
        EXPECT_EQ(ReadOptionalTextArg({"cmd", payload}, "k").value(), std::nullopt);
        EXPECT_EQ(ReadArg<std::optional<LauncherCatalogConfig>>({"cmd", payload}, "k").value(), std::nullopt);
    }
}

TEST(CommandArgs, ByteBodiesCarryNoArguments) {
    const std::string cause = Wrapped("command cmd expected a value for key k but the IPC call used a bytes payload");
    EXPECT_EQ(ArgError<std::string>({{"k", "v"}}, "k", true), cause);
    EXPECT_EQ(ArgError<std::optional<std::string>>(json::object(), "k", true), cause);
}

TEST(CommandArgs, EachTypeAcceptsOnlyItsJsonKind) {
    const struct {
        const char* type;
        json value;
        std::string error;
    } cases[] = {
        {"text", nullptr, Wrapped("invalid type: unit value, expected a string")},
        {"text", 5, Wrapped("invalid type: integer `5`, expected a string")},
        {"boolean", "true", Wrapped("invalid type: string \"true\", expected a boolean")},
        {"boolean", 1, Wrapped("invalid type: integer `1`, expected a boolean")},
        {"i32", -1, "<read>"},
        {"i32", -2147483648LL, "<read>"},
        {"i32", 48.5, Wrapped("invalid type: floating point `48.5`, expected i32")},
        {"i32", "48", Wrapped("invalid type: string \"48\", expected i32")},
        {"i32", 2147483648LL, Wrapped("invalid value: integer `2147483648`, expected i32")},
        {"i32", -2147483649LL, Wrapped("invalid value: integer `-2147483649`, expected i32")},
        {"u32?", 4294967295LL, "<read>"},
        {"u32?", -1, Wrapped("invalid value: integer `-1`, expected u32")},
        {"u32?", 4294967296LL, Wrapped("invalid value: integer `4294967296`, expected u32")},
        {"u32?", "1", Wrapped("invalid type: string \"1\", expected u32")},
        {"text?", false, Wrapped("invalid type: boolean `false`, expected a string")},
        {"text list", {{"a", 1}}, Wrapped("invalid type: map, expected a sequence")},
        {"text list", {"a", 2}, Wrapped("invalid type: integer `2`, expected a string")},
    };
    for (const auto& c : cases) {
        const json payload = {{"k", c.value}};
        const std::string type = c.type;
        std::string error;
        if (type == "text") error = ArgError<std::string>(payload, "k");
        if (type == "boolean") error = ArgError<bool>(payload, "k");
        if (type == "i32") error = ArgError<std::int32_t>(payload, "k");
        if (type == "u32?") error = ArgError<std::optional<std::uint32_t>>(payload, "k");
        if (type == "text?") error = ArgError<std::optional<std::string>>(payload, "k");
        if (type == "text list") error = ArgError<std::vector<std::string>>(payload, "k");
        EXPECT_EQ(error, c.error) << c.type << " " << c.value.dump();
    }
}

TEST(CommandArgs, ValuesReadAsGiven) {
    const json payload = {{"size", -1},
                          {"width", 800},
                          {"tab", "about"},
                          {"on", true},
                          {"keys", {"a", "b"}},
                          {"input", {"Name", "C:\\x.exe", "import"}},
                          {"targets", json::array({{{"id", "1"}, {"hidden", true}}, json::array({"2"})})}};
    const CommandArgs args{"cmd", payload};
    EXPECT_EQ(ReadI32Arg(args, "size").value(), -1);
    EXPECT_EQ(ReadOptionalU32Arg(args, "width").value(), 800u);
    EXPECT_EQ(ReadOptionalTextArg(args, "tab").value(), "about");
    EXPECT_TRUE(ReadBoolArg(args, "on").value());
    EXPECT_EQ(ReadTextListArg(args, "keys").value(), (std::vector<std::string>{"a", "b"}));

    CreateIconEntryInput expected;
    expected.displayName = "Name";
    expected.targetPath = "C:\\x.exe";
    expected.origin = "import";
    EXPECT_EQ(ReadArg<CreateIconEntryInput>(args, "input").value(), expected);
    EXPECT_EQ(ReadArg<std::vector<IconMutationTarget>>(args, "targets").value(),
              (std::vector<IconMutationTarget>{{"1"}, {"2"}}));
}

TEST(CommandArgs, RecordFailuresNameTheArgument) {
    const json payload = {{"config", {{"baseUrl", "u"}, {"apiKey", "k"}, {"model", "m"}}}};
    auto config = ReadArg<AiConfig>({"ai_chat", payload}, "config");
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.error(), "invalid args `config` for command `ai_chat`: missing field `base_url`");
}

}  // namespace
}  // namespace pinnacove::records
