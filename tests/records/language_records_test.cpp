// The payload of the page's language-changed event.
#include "records/language_records.h"

#include <gtest/gtest.h>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using testing::TextError;

// Runs a table of JSON texts through the reader for LanguageChangedPayload and compares either the
// language that was read or the full error text. An object and a one-element array both read,
// unknown keys are skipped, keys match by exact case, and spaces around the language are kept. The
// position is part of each expected error, so a change in where the reader stops fails the test.
TEST(LanguageChangedText, Cases) {
    const struct {
        const char* text;
        // For the repeated key the column is 27, the closing quote of the second `language`, so
        // the duplicate is refused before its value is read.
        const char* languageOrError;
        bool reads;
    } cases[] = {
        {R"({"language":"en"})", "en", true},
        {R"({"source":"settings","language":"zh","extra":[1,{"a":null}]})", "zh", true},
        {R"(["en"])", "en", true},
        {R"({"language":" en "})", " en ", true},
        {"{}", "missing field `language` at line 1 column 2", false},
        {R"({"language":null})", "invalid type: unit value, expected a string at line 1 column 16", false},
        {R"({"language":1})", "invalid type: integer `1`, expected a string at line 1 column 13", false},
        {R"({"Language":"en"})", "missing field `language` at line 1 column 17", false},
        {R"({"language":"en","language":"zh"})", "duplicate field `language` at line 1 column 27", false},
        {R"("en")", "invalid type: string \"en\", expected struct LanguageChangedPayload at line 1 column 4", false},
        {"[]", "invalid length 0, expected struct LanguageChangedPayload with 1 element at line 1 column 2", false},
        {R"(["en","zh"])", "trailing characters at line 1 column 7", false},
    };
    for (const auto& c : cases) {
        auto read = ReadFromText<LanguageChangedPayload>(c.text);
        EXPECT_EQ(read.ok(), c.reads) << c.text;
        EXPECT_EQ(read ? read->language : read.error(), c.languageOrError) << c.text;
    }
}

}  // namespace
}  // namespace pinnacove::records
