#pragma once
// The assistant's organising policy, shared by every path that lets a model propose folders:
// the classic system prompt, the lenient reading of a model's answer, and the validation of
// the proposed groups against the icons that were offered. The model is never trusted: keys
// it invented or repeated and groups too small to be folders are removed here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/ai_records.h"
#include "records/model_groups.h"

namespace pinnacove::ai {

// One line, 1,152 bytes.
extern const std::string_view kClassicOrganizePrompt;

// The classic prompt, then "\n\n用户附加要求：" and the trimmed custom prompt when there is one.
std::string OrganizeSystemPrompt(const std::optional<std::string>& customPrompt);

// The whole trimmed answer, else the span from its first "{" to its last "}"; nothing more.
Result<records::ModelGroupsPayload> ParseModelGroups(std::string_view answer);
// The same reading of a `groups` value a model already sent as JSON (a chat tool's argument),
// walked where it stands: nothing of it is copied or written out again, however deep it is.
Result<records::ModelGroupsPayload> ParseModelGroupsValue(const nlohmann::json& groups);

struct ValidatedGroups {
    std::vector<records::AiGroup> groups;  // in the model's order
    std::vector<std::string> leftover;     // in the icon list's order
};

ValidatedGroups ValidateAiGroups(std::vector<records::ModelGroup> groups,
                                 const std::vector<records::AiIconInput>& icons);

}  // namespace pinnacove::ai
