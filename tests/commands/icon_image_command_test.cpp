#include <gtest/gtest.h>

#include <chrono>

#include "library/image_data/base64.h"
#include "library/image_data/decode.h"
#include "library/image_data/image_format.h"
#include "library/image_data/png_encode.h"
#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using nlohmann::json;

using Answer = testing::CommandAnswer;

class IconImageCommandTest : public ::testing::Test {
protected:
    Answer Call(json args) {
        return testing::DispatchAndWait(m_app.handle(), "optimize_icon_image", std::move(args),
                                        std::chrono::seconds(30));
    }

    testing::TestApp m_app;
};

TEST_F(IconImageCommandTest, AnswersA512RgbaPngDataUri) {
    const auto png = *icons::image_data::EncodePngRgba8(std::vector<std::uint8_t>(32 * 32 * 4, 200), 32, 32);
    const Answer answer = Call({{"dataUri", icons::image_data::PngDataUri(png)}});
    ASSERT_TRUE(answer.answered);
    ASSERT_TRUE(answer.ok) << answer.json;
    const auto uri = json::parse(answer.json).get<std::string>();
    ASSERT_TRUE(uri.starts_with("data:image/png;base64,"));
    const auto bytes = icons::image_data::DecodeIconBase64(uri);
    ASSERT_TRUE(bytes);
    const auto image = icons::image_data::DecodeImage(*bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 512);
    EXPECT_EQ(image->height, 512);
    EXPECT_EQ(image->channels, 4);
}

TEST_F(IconImageCommandTest, RejectsWithTheOperationsText) {
    const Answer noComma = Call({{"dataUri", "not a data uri"}});
    ASSERT_TRUE(noComma.answered);
    EXPECT_FALSE(noComma.ok);
    EXPECT_EQ(json::parse(noComma.json), "Invalid data URI for icon data");

    const Answer missing = Call(json::object());
    ASSERT_TRUE(missing.answered);
    EXPECT_FALSE(missing.ok);
}

}  // namespace
}  // namespace pinnacove
