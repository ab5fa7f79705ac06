#include "ai/policy.h"

#include <string_view>
#include <unordered_set>

#include "base/unicode.h"
#include "records/json_reader.h"

namespace pinnacove::ai {

const std::string_view kClassicOrganizePrompt =
    R"PROMPT(你是一个桌面图标整理助手。用户会给你一个图标清单（JSON 数组），每个元素有 key、name、target_leaf、item_type。请按照软件的用途/类别把这些图标分组（例如：浏览器、开发工具、办公、社交、游戏、媒体、系统工具等）。分组要求：1. 只能使用清单里出现过的 key，不要编造 key；2. 每个 key 最多只能出现在一个分组里；3. 每个分组至少包含 2 个图标，单独的图标不要建组；4. folderName 用简短的中文类别名；5. 每个分组必须给出 folderSize，只能是 "1x1"、"1x2"、"2x1"、"2x2"。请根据分组重要性、图标数量和用户要求选择视觉尺寸：小而确定的组用 1x1，纵向/流程类可用 1x2，横向常用组可用 2x1，大型或高优先级组用 2x2；6. 尽量把所有图标都归入某个分组，保证清单全覆盖；确实无法判断用途的图标集中放进一个「其他」分组，不要留在分组外。只输出 JSON 对象，格式为：{"groups":[{"folderName":"类别名","iconKeys":["key1","key2"],"folderSize":"1x1"}]}，不要输出任何额外文字或解释。)PROMPT";

namespace {

constexpr std::string_view kUnreadableAnswer = "AI 返回的内容不是预期的 JSON 分组格式，请重试或更换模型。";

bool IsFolderSize(std::string_view size) {
    return size == "1x1" || size == "1x2" || size == "2x1" || size == "2x2";
}

}  // namespace

std::string OrganizeSystemPrompt(const std::optional<std::string>& customPrompt) {
    std::string prompt(kClassicOrganizePrompt);
    if (customPrompt) {
        const std::string_view extra = unicode::TrimWhiteSpace(*customPrompt);
        if (!extra.empty()) {
            prompt += "\n\n用户附加要求：";
            prompt += extra;
        }
    }
    return prompt;
}

Result<records::ModelGroupsPayload> ParseModelGroups(std::string_view answer) {
    const std::string_view text = unicode::TrimWhiteSpace(answer);
    if (auto whole = records::ReadFromText<records::ModelGroupsPayload>(text)) return whole;
    const auto open = text.find('{');
    const auto close = text.rfind('}');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        if (auto span = records::ReadFromText<records::ModelGroupsPayload>(text.substr(open, close - open + 1)))
            return span;
    }
    return Err(std::string(kUnreadableAnswer));
}

Result<records::ModelGroupsPayload> ParseModelGroupsValue(const nlohmann::json& groups) {
    auto read = records::ReadFromValue<std::vector<records::ModelGroup>>(groups);
    if (!read) return Err(std::string(kUnreadableAnswer));
    return records::ModelGroupsPayload{std::move(*read)};
}

ValidatedGroups ValidateAiGroups(std::vector<records::ModelGroup> groups,
                                 const std::vector<records::AiIconInput>& icons) {
    std::unordered_set<std::string_view> known;
    known.reserve(icons.size());
    for (const auto& icon : icons) known.insert(icon.key);
    std::unordered_set<std::string> assigned;
    ValidatedGroups result;
    for (auto& group : groups) {
        std::vector<std::string> kept;
        for (auto& key : group.iconKeys) {
            if (!known.contains(key) || assigned.contains(key)) continue;
            assigned.insert(key);
            kept.push_back(std::move(key));
        }
        if (kept.size() < 2) {
            // A lone key is released, so that a later group may still claim it.
            if (kept.size() == 1) assigned.erase(kept.front());
            continue;
        }
        records::AiGroup out;
        const std::string_view name = unicode::TrimWhiteSpace(group.folderName);
        out.folderName = name.empty() ? std::string("未命名分组") : std::string(name);
        out.iconKeys = std::move(kept);
        if (group.folderSize) {
            const std::string_view size = unicode::TrimWhiteSpace(*group.folderSize);
            if (IsFolderSize(size)) out.folderSize = std::string(size);
        }
        result.groups.push_back(std::move(out));
    }
    for (const auto& icon : icons) {
        if (!assigned.contains(icon.key)) result.leftover.push_back(icon.key);
    }
    return result;
}

}  // namespace pinnacove::ai
