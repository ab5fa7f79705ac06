#pragma once
// The portable half of native drag and drop: the drop effect, the items of a drag read from a
// data object, and the payload of "pinnacove://native-file-drag".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "records/icon_records.h"

namespace pinnacove::drag_drop {

inline constexpr const char* kNativeFileDragEvent = "pinnacove://native-file-drag";

// The DROPEFFECT bits.
inline constexpr std::uint32_t kEffectNone = 0;
inline constexpr std::uint32_t kEffectCopy = 1;
inline constexpr std::uint32_t kEffectMove = 2;
inline constexpr std::uint32_t kEffectLink = 4;

// Copy if the source allows it, else link, else move, else none.
std::uint32_t ChooseDropEffect(std::uint32_t allowed) noexcept;

// A shell item as a drag item: its parsing name when that is a shell-namespace item (then the
// "::{guid}" form in lower case), else its file-system path; nothing with neither.
std::optional<records::NativeFileDragItem> ShellItemToDragItem(const std::optional<std::string>& parsingName,
                                                               const std::optional<std::string>& fileSystemPath,
                                                               std::optional<std::string> displayName);

// The shell items in array order, then the dropped files, keeping only the first item of each
// lower-cased path: a file offered both ways keeps the shell item's display name.
std::vector<records::NativeFileDragItem> MergeDropItems(std::vector<records::NativeFileDragItem> shellItems,
                                                        std::vector<records::NativeFileDragItem> droppedFiles);

std::string NativeFileDragPayloadJson(records::NativeFileDragEventType type,
                                      const std::vector<records::NativeFileDragItem>& items);

// Where the drop target's events go: (event name, payload JSON). The application's emit in the
// program; a recorder in tests.
using DragEventSink = std::function<Status(const std::string& event, const std::string& payloadJson)>;

}  // namespace pinnacove::drag_drop
