#pragma once
// Payload of the page's event "pinnacove://language-changed", read from the event's text.
// The language is kept as sent; trimming and choosing among "zh" and "en" is the
// listener's step.
#include <string>

#include "records/json_reader.h"

namespace pinnacove::records {

struct LanguageChangedPayload {
    std::string language;

    bool operator==(const LanguageChangedPayload&) const = default;
};

Status ReadValue(JsonReader& reader, LanguageChangedPayload& out);

}  // namespace pinnacove::records
