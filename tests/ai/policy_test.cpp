#include "ai/policy.h"

#include <gtest/gtest.h>

namespace pinnacove::ai {
namespace {

using records::AiGroup;
using records::AiIconInput;
using records::ModelGroup;

constexpr std::string_view kUnreadable = "AI 返回的内容不是预期的 JSON 分组格式，请重试或更换模型。";

TEST(OrganizePrompt, IsTheClassicLineWithTheUsersWishAppended) {
    EXPECT_EQ(kClassicOrganizePrompt.size(), 1152u);
    EXPECT_EQ(kClassicOrganizePrompt.find('\n'), std::string_view::npos);
    EXPECT_TRUE(kClassicOrganizePrompt.starts_with("你是一个桌面图标整理助手。"));
    EXPECT_TRUE(kClassicOrganizePrompt.ends_with("，不要输出任何额外文字或解释。"));
    EXPECT_EQ(OrganizeSystemPrompt(std::nullopt), kClassicOrganizePrompt);
    EXPECT_EQ(OrganizeSystemPrompt(" \u3000 "), kClassicOrganizePrompt);
    EXPECT_EQ(OrganizeSystemPrompt("\u3000 游戏单独放 "),
              std::string(kClassicOrganizePrompt) + "\n\n用户附加要求：游戏单独放");
}

TEST(ModelAnswers, ParseWholeOrThroughTheBraceSpan) {
    const std::pair<std::string, std::optional<std::size_t>> cases[] = {
        {R"({"groups":[{"folderName":"a","iconKeys":["1","2"]}]})", 1},
        {"```json\n{\"groups\":[{\"name\":\"a\",\"keys\":[\"1\"],\"size\":\"1x1\"}]}\n```", 1},
        {"好的：{\"groups\":[]} 完毕", 0},
        {"{}", 0},
        {R"([{"folderName":"a","iconKeys":["1","2"]}])", 0},
        {R"({"groups":[]} {"groups":[]})", std::nullopt},
        {"} no {", std::nullopt},
        {"prose only", std::nullopt},
        {R"({"groups":[{"name":"a","folderName":"b"}]})", std::nullopt},
        {R"({"groups":[{"keys":["1"],"iconKeys":["2"]}]})", std::nullopt},
        {R"({"groups":[],"groups":[]})", std::nullopt},
        {R"({"groups":[{"iconKeys":[1]}]})", std::nullopt},
    };
    for (const auto& [answer, groups] : cases) {
        auto payload = ParseModelGroups(answer);
        if (!groups) {
            ASSERT_FALSE(payload) << answer;
            EXPECT_EQ(payload.error(), kUnreadable);
            continue;
        }
        ASSERT_TRUE(payload) << answer << ": " << payload.error();
        EXPECT_EQ(payload->groups.size(), *groups) << answer;
    }
}

std::vector<AiIconInput> Icons(std::initializer_list<const char*> keys) {
    std::vector<AiIconInput> icons;
    for (const char* key : keys) icons.push_back({key, key, "", ""});
    return icons;
}

ModelGroup Group(std::string name, std::vector<std::string> keys, std::optional<std::string> size = std::nullopt) {
    return {std::move(name), std::move(keys), std::move(size)};
}

TEST(GroupValidation, DropsInventedRepeatedAndLoneKeys) {
    auto result = ValidateAiGroups({Group("A", {"a", "b"}), Group("B", {"b", "c"}), Group("C", {"c", "d"})},
                                   Icons({"a", "b", "c", "d"}));
    EXPECT_EQ(result.groups, (std::vector<AiGroup>{{"A", {"a", "b"}, {}}, {"C", {"c", "d"}, {}}}));
    EXPECT_TRUE(result.leftover.empty());

    result = ValidateAiGroups({Group("X", {"a", "x"}), Group(" \u3000", {"a", "a", "b"}, " 2x2 ")},
                              Icons({"a", "b", "c", "c"}));
    EXPECT_EQ(result.groups, (std::vector<AiGroup>{{"未命名分组", {"a", "b"}, "2x2"}}));
    EXPECT_EQ(result.leftover, (std::vector<std::string>{"c", "c"}));

    for (const char* size : {"2X2", "3x3", ""}) {
        result = ValidateAiGroups({Group("A", {"a", "b"}, size)}, Icons({"a", "b"}));
        ASSERT_EQ(result.groups.size(), 1u);
        EXPECT_EQ(result.groups[0].folderSize, std::nullopt) << size;
    }
    result = ValidateAiGroups({Group("A", {"a", "b"})}, {});
    EXPECT_TRUE(result.groups.empty());
    EXPECT_TRUE(result.leftover.empty());
}

}  // namespace
}  // namespace pinnacove::ai
