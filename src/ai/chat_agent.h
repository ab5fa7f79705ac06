#pragma once
// The assistant's chat: one run sends the conversation to the configured model and lets it
// call the chat tools by answering with a JSON object instead of a reply, for at most four
// model rounds. Tool calls travel as plain text in the answer, so one loop serves every wire
// protocol. The run emits only the model calls' and the tools' events; its outcome is the
// command's answer.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/chat_tools.h"
#include "ai/icon_agent.h"
#include "ai/run_registry.h"
#include "records/icon_records.h"

namespace pinnacove::ai {

// 16 lines, 1,570 bytes.
extern const std::string_view kChatSystemPrompt;
inline constexpr std::string_view kChatFirstRoundLabel = "对话推理";
inline constexpr std::string_view kChatLaterRoundLabel = "对话推理（工具后续轮）";
inline constexpr std::string_view kChatRoundLimitReply = "本轮工具调用次数已达上限，请继续对话或换个说法。";
inline constexpr int kChatMaxRounds = 4;
inline constexpr std::size_t kChatHistoryWindow = 12;

// The system prompt, the user's preference and the newest non-blank history messages.
Messages ChatAgentMessages(const records::AiConfig& config, const std::vector<records::AiChatMessageInput>& history);

// The tool call an answer makes: the answer inside its code fence, else the span from its
// first "{" to its last "}"; nothing more.
std::optional<ChatToolCall> ExtractToolCall(std::string_view answer);

records::AiChatResult BuildChatResult(std::string reply, const std::optional<ValidatedGroups>& draft,
                                      std::vector<records::AiWebsiteAddition> additions, const std::string& runId);

// Where a chat run finds the knowledge base and the icon library.
struct ChatSources {
    std::function<std::vector<records::IconCategoryEntry>()> loadCategories;
    std::function<std::vector<records::IconListItem>()> listIcons;
};

framework::http::Task<Result<records::AiChatResult>> RunChatAgent(const AiRunRegistry& registry, std::string requestId,
                                                                  records::AiConfig config,
                                                                  std::vector<records::AiChatMessageInput> history,
                                                                  AgentServices services, ChatSources sources);

}  // namespace pinnacove::ai
