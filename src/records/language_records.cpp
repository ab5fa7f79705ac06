#include "records/language_records.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

constexpr std::array kFields = {InField<&LanguageChangedPayload::language>("language", Presence::kRequired)};

}  // namespace

Status ReadValue(JsonReader& reader, LanguageChangedPayload& out) {
    return ReadRecord(reader, out, "LanguageChangedPayload", kFields);
}

}  // namespace pinnacove::records
