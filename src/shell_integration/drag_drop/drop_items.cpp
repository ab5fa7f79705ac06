#include "shell_integration/drag_drop/drop_items.h"

#include <unordered_set>

#include "base/unicode.h"
#include "library/targets/shell_target.h"
#include "records/json_writer.h"

namespace pinnacove::drag_drop {

std::uint32_t ChooseDropEffect(std::uint32_t allowed) noexcept {
    for (const std::uint32_t effect : {kEffectCopy, kEffectLink, kEffectMove}) {
        if (allowed & effect) return effect;
    }
    return kEffectNone;
}

std::optional<records::NativeFileDragItem> ShellItemToDragItem(const std::optional<std::string>& parsingName,
                                                               const std::optional<std::string>& fileSystemPath,
                                                               std::optional<std::string> displayName) {
    if (parsingName) {
        if (auto namespaceItem = icons::ParseShellNamespaceTarget(*parsingName))
            return records::NativeFileDragItem{std::move(*namespaceItem), std::move(displayName)};
    }
    if (!fileSystemPath) return std::nullopt;
    return records::NativeFileDragItem{*fileSystemPath, std::move(displayName)};
}

std::vector<records::NativeFileDragItem> MergeDropItems(std::vector<records::NativeFileDragItem> shellItems,
                                                        std::vector<records::NativeFileDragItem> droppedFiles) {
    std::vector<records::NativeFileDragItem> merged;
    merged.reserve(shellItems.size() + droppedFiles.size());
    std::unordered_set<std::string> seen;
    for (auto* list : {&shellItems, &droppedFiles}) {
        for (records::NativeFileDragItem& item : *list) {
            if (seen.insert(unicode::ToLowerFull(item.path)).second) merged.push_back(std::move(item));
        }
    }
    return merged;
}

std::string NativeFileDragPayloadJson(records::NativeFileDragEventType type,
                                      const std::vector<records::NativeFileDragItem>& items) {
    records::NativeFileDragPayload payload{type, items, {}};
    payload.paths.reserve(items.size());
    for (const auto& item : items) payload.paths.push_back(item.path);
    return records::ToCompactJson(payload);
}

}  // namespace pinnacove::drag_drop
