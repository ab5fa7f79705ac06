// libFuzzer target over the record readers. Besides "no crash, no hang, no sanitizer
// report" it checks what must hold for any input:
// - a text that reads writes back to a text that reads to the same record;
// - every failure from text carries its position, and every message is valid UTF-8, so the
//   dispatcher can always send it to the page;
// - a value that nlohmann parses is read from the value path without trouble, and the
//   generic writer's text parses back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/text_encoding.h"
#include "records/ai_records.h"
#include "records/catalog_records.h"
#include "records/icon_records.h"
#include "records/language_records.h"
#include "records/memory_records.h"
#include "records/model_groups.h"
#include "records/search_records.h"
#include "records/snapshot_records.h"
#include "records/update_records.h"
#include "records/usage_records.h"

namespace pinnacove::records {
namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckMessage(const std::string& message, bool fromText) {
    Check(!message.empty());
    Check(ValidUtf8(message) == message);
    if (fromText) Check(message.find(" at line ") != std::string::npos);
}

template <class T, class Write>
void RoundTrip(std::string_view text, Write write) {
    auto read = ReadFromText<T>(text);
    if (!read) {
        CheckMessage(read.error(), true);
        return;
    }
    const std::string written = write(*read);
    auto again = ReadFromText<T>(written);
    Check(again.ok());
    Check(*again == *read);
    Check(write(*again) == written);
}

template <class T>
void ReadOnlyText(std::string_view text) {
    auto read = ReadFromText<T>(text);
    if (!read) CheckMessage(read.error(), true);
}

template <class T>
void ReadValue(const nlohmann::json& value) {
    auto read = ReadFromValue<T>(value);
    if (!read) CheckMessage(read.error(), false);
}

}  // namespace
}  // namespace pinnacove::records

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pinnacove::records;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    RoundTrip<IconSnapshot>(text, [](const IconSnapshot& s) { return WriteIconSnapshot(s); });
    RoundTrip<AgentMemory>(text, [](const AgentMemory& m) { return ToCompactJson(m); });
    ReadOnlyText<ModelGroupsPayload>(text);
    ReadOnlyText<LanguageChangedPayload>(text);
    ReadOnlyText<std::vector<SearchQuery>>(text);

    // The value path, on whatever nlohmann accepts (no exceptions: a discarded value on error).
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return 0;
    ReadValue<SearchQuery>(value);
    ReadValue<AiConfig>(value);
    ReadValue<LauncherCatalogConfig>(value);
    ReadValue<ChatUsage>(value);
    ReadValue<ResponsesUsage>(value);
    ReadValue<PersistedUpdateMetadata>(value);
    ReadValue<std::vector<CreateIconEntryInput>>(value);
    ReadValue<std::vector<AiGroup>>(value);
    ReadValue<IconSnapshot>(value);

    const std::string written = ToCompactJson(value);
    const nlohmann::json reparsed = nlohmann::json::parse(written, nullptr, false);
    Check(!reparsed.is_discarded());
    Check(ToCompactJson(reparsed) == written);
    return 0;
}
