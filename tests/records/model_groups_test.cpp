// The groups a model proposes in its answer, read leniently.
#include "records/model_groups.h"

#include <gtest/gtest.h>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using testing::TextError;

// Reads the groups a model proposes and checks that different spellings end in the same ModelGroup
// values. Each field of a group answers to three key names, and a group or the whole payload may
// also be an array in field order. Missing fields take defaults and unknown keys are skipped
// however deeply they nest. A wrong type or a field given twice still fails, with an exact message
// and position.
TEST(ModelGroupsText, EveryKeySpellingReadsAlike) {
    const ModelGroupsPayload expected{{{"办公", {"a", "b"}, "2x1"}}};
    for (const char* text : {R"({"groups":[{"name":"办公","keys":["a","b"],"size":"2x1"}]})",
                             R"({"groups":[{"folderName":"办公","iconKeys":["a","b"],"folderSize":"2x1"}]})",
                             R"({"groups":[{"folder_name":"办公","icon_keys":["a","b"],"folder_size":"2x1"}]})",
                             R"({"groups":[["办公",["a","b"],"2x1"]]})", R"([[["办公",["a","b"],"2x1"]]])"}) {
        EXPECT_EQ(testing::MustReadText<ModelGroupsPayload>(text), expected) << text;
    }
}

TEST(ModelGroupsText, NothingIsRequired) {
    EXPECT_EQ(testing::MustReadText<ModelGroupsPayload>("{}"), ModelGroupsPayload{});
    EXPECT_EQ(testing::MustReadText<ModelGroupsPayload>("[]"), ModelGroupsPayload{});
    // An empty array is a valid group here, whereas an AgentRunGroup in the stored memory rejects
    // it.
    EXPECT_EQ(testing::MustReadText<ModelGroupsPayload>(R"({"groups":[{},[]]})"),
              (ModelGroupsPayload{{ModelGroup{}, ModelGroup{}}}));
    // A null size means no size. `Name` differs in case from `name`, so it is an unknown key and
    // its number is skipped instead of failing as a wrong type.
    EXPECT_EQ(testing::MustReadText<ModelGroupsPayload>(R"({"groups":[{"folder_size":null,"Name":5}]})"),
              (ModelGroupsPayload{{ModelGroup{}}}));
    EXPECT_EQ(testing::MustReadText<ModelGroupsPayload>(
                  R"({"note":{"a":[{"b":[1,2,{"c":null}]}],"d":"e"},"groups":[{"x":{"y":[[[]]]},"name":"n"}]})"),
              (ModelGroupsPayload{{{"n", {}, std::nullopt}}}));
}

// Two spellings of one field count as a duplicate, and the message uses the snake_case name
// whichever spelling the text had: `size` followed by `folderSize` is reported as `folder_size`.
// The second key fails even when its value is null.
TEST(ModelGroupsText, RejectedTexts) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"groups":null})", "invalid type: unit value, expected a sequence at line 1 column 14"},
        {R"({"groups":[{"folderName":"a","folder_name":"b"}]})", "duplicate field `folder_name` at line 1 column 42"},
        {R"({"groups":[{"keys":[],"icon_keys":[]}]})", "duplicate field `icon_keys` at line 1 column 33"},
        {R"({"groups":[{"size":"1x1","folderSize":null}]})", "duplicate field `folder_size` at line 1 column 37"},
        {R"({"groups":[],"groups":[]})", "duplicate field `groups` at line 1 column 21"},
        {R"({"groups":[{"folder_name":null}]})", "invalid type: unit value, expected a string at line 1 column 30"},
        {R"({"groups":[{"icon_keys":[1,2]}]})", "invalid type: integer `1`, expected a string at line 1 column 26"},
        {R"({"groups":[{"icon_keys":"a"}]})", "invalid type: string \"a\", expected a sequence at line 1 column 27"},
        // A bare list: its first element, a group object, is taken for the list of groups.
        {R"([{"name":"a"}])", "invalid type: map, expected a sequence at line 1 column 1"},
        {R"({"groups":[{"name":"ok"},{"name":1}]})",
         "invalid type: integer `1`, expected a string at line 1 column 34"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextError<ModelGroupsPayload>(c.text), c.error) << c.text;
}

}  // namespace
}  // namespace pinnacove::records
