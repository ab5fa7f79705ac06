#include "ai/chat_tools.h"

#include "ai/stream_call.h"
#include "base/unicode.h"
#include "framework/http/web_url.h"
#include "records/json_writer.h"

namespace pinnacove::ai {

const std::string_view kIconCategoriesNote =
    "这是「应用 → 分类」参考知识库（含用户自定义条目）；整理图标时优先沿用这里的分类名。";

namespace {

using nlohmann::json;

// A member of the arguments; nothing when the arguments are not an object.
const json* Member(const json& args, std::string_view name) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(name);
    return it == args.end() ? nullptr : &*it;
}

// The member's text trimmed, when it is a string that is not blank.
std::optional<std::string> NonBlankText(const json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    const std::string_view trimmed = unicode::TrimWhiteSpace(value->get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string Written(const json& value) {
    return records::ToCompactJson(value);
}

std::string ListIcons(const ChatToolContext& context, const json& args) {
    std::optional<std::string> keyword = NonBlankText(Member(args, "keyword"));
    if (keyword) keyword = unicode::ToLowerFull(*keyword);
    json listed = json::array();
    std::uint64_t total = 0;
    for (const auto& icon : context.icons) {
        if (keyword) {
            const bool byName = unicode::ToLowerFull(icon.name).find(*keyword) != std::string::npos;
            const bool byCategory =
                icon.category && unicode::ToLowerFull(*icon.category).find(*keyword) != std::string::npos;
            if (!byName && !byCategory) continue;
        }
        ++total;
        if (listed.size() >= kListIconsLimit) continue;
        json entry = {{"id", icon.id}, {"name", icon.name}, {"type", icon.itemType}, {"path", icon.path}};
        if (icon.category) entry["category"] = *icon.category;
        listed.push_back(std::move(entry));
    }
    const bool truncated = listed.size() < total;
    return Written({{"icons", std::move(listed)}, {"total", total}, {"truncated", truncated}});
}

std::string GetIconCategories(const ChatToolContext& context) {
    json categories = json::array();
    for (const auto& entry : context.knowledge)
        categories.push_back({{"name", entry.name}, {"category", entry.category}});
    const std::uint64_t total = context.knowledge.size();
    return Written({{"categories", std::move(categories)}, {"note", kIconCategoriesNote}, {"total", total}});
}

void EmitPlain(const ChatToolContext& context, AgentEventPhase phase, std::string message,
               std::optional<std::string> detail = std::nullopt) {
    auto event = NewAgentEvent(context.runId, phase, std::move(message));
    event.detail = std::move(detail);
    EmitEvent(context.emit, event);
}

std::string OrganizeIcons(const ChatToolContext& context, const json& args, ChatRunSlots& slots) {
    const json* groups = Member(args, "groups");
    if (!groups) return ChatToolError("缺少 groups 参数。");
    // Read as leniently as an organising answer, so that the model may spell the members as it
    // likes, straight from the value: copying or writing it would recurse once per level.
    auto payload = ParseModelGroupsValue(*groups);
    if (!payload) return ChatToolError("分组格式不合法：" + payload.error());

    std::vector<records::AiIconInput> icons;
    icons.reserve(context.icons.size());
    for (const auto& icon : context.icons) icons.push_back({icon.id, icon.name, icon.targetLeaf, icon.itemType});
    ValidatedGroups validated = ValidateAiGroups(std::move(payload->groups), icons);
    if (validated.groups.empty())
        return ChatToolError("没有得到有效分组：每组至少需要 2 个有效图标 ID，请先用 list_icons 确认。");

    std::size_t grouped = 0;
    json summaries = json::array();
    for (const auto& group : validated.groups) {
        grouped += group.iconKeys.size();
        summaries.push_back({{"folder_name", group.folderName}, {"icon_count", std::uint64_t{group.iconKeys.size()}}});
    }
    const std::string groupCount = std::to_string(validated.groups.size());
    const std::string leftoverCount = std::to_string(validated.leftover.size());

    AgentRunDraft draft{context.runId, context.config.model, context.config.customPrompt, validated, std::move(icons)};
    if (auto saved = RecordAgentRun(*context.memory, draft); !saved) {
        EmitPlain(context, AgentEventPhase::kError, "整理草稿保存失败，但本次结果仍可预览。", saved.error());
    }
    EmitPlain(context, AgentEventPhase::kDraft, "整理草稿已生成：" + groupCount + " 个分组。");
    slots.draft = std::move(validated);

    std::string message = "布局预览已生成：" + groupCount + " 个分组，" + std::to_string(grouped) + " 个图标已分组，" +
                          leftoverCount + " 个保持未分组。";
    return Written({{"groups", std::move(summaries)}, {"message", std::move(message)}, {"ok", true}});
}

std::string AddWebsiteIcon(const json& args, ChatRunSlots& slots) {
    const json* urlValue = Member(args, "url");
    if (!urlValue || !urlValue->is_string()) return ChatToolError("缺少 url 参数。");
    std::string address(unicode::TrimWhiteSpace(urlValue->get_ref<const std::string&>()));
    if (address.empty()) return ChatToolError("网页地址不能为空。");
    if (address.find("://") == std::string::npos) address = "https://" + address;
    auto url = framework::http::ParseWebUrl(address);
    if (!url) return ChatToolError("网页地址无法解析。");
    if ((url->scheme != "http" && url->scheme != "https") || url->host.empty())
        return ChatToolError("只支持 http 或 https 网页地址。");

    std::string placement = "grid";
    if (const json* given = Member(args, "placement"); given && given->is_string())
        placement = given->get<std::string>();
    placement = unicode::ToLowerFull(unicode::TrimWhiteSpace(placement));
    if (placement != "grid" && placement != "dock" && placement != "folder")
        return ChatToolError("placement 只能是 grid、dock 或 folder。");

    const json* nameValue = Member(args, "display_name");
    if (!nameValue) nameValue = Member(args, "name");
    std::string displayName = FirstScalars(NonBlankText(nameValue).value_or(url->host), kWebsiteNameScalars);
    std::optional<std::string> folderName = NonBlankText(Member(args, "folder_name"));
    if (folderName) folderName = FirstScalars(*folderName, kWebsiteNameScalars);
    if (placement == "folder" && !folderName) return ChatToolError("folder placement 需要 folder_name。");

    std::string message = "已准备添加网页图标：" + displayName + "，目标位置：" + placement + "。";
    slots.websiteAdditions.push_back({url->text, std::move(displayName), placement, std::move(folderName)});
    return Written({{"message", std::move(message)}, {"ok", true}, {"url", url->text}});
}

}  // namespace

std::string ChatToolError(std::string_view message) {
    return Written({{"error", std::string(message)}, {"ok", false}});
}

std::string RunChatTool(const ChatToolContext& context, const ChatToolCall& call, ChatRunSlots& slots) {
    if (call.name == "list_icons") return ListIcons(context, call.args);
    if (call.name == "get_icon_categories") return GetIconCategories(context);
    if (call.name == "organize_icons") return OrganizeIcons(context, call.args, slots);
    if (call.name == "add_website_icon") return AddWebsiteIcon(call.args, slots);
    return ChatToolError("未知工具：" + call.name);
}

}  // namespace pinnacove::ai
