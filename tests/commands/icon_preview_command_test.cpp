#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "library/icon_shell/fakes.h"
#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using nlohmann::json;

using Answer = testing::CommandAnswer;

class IconPreviewCommandTest : public ::testing::Test {
protected:
    // Sends one call and waits for its answer, which asynchronous commands give later from
    // the runtime.
    Answer Call(const std::string& command, json args) {
        return testing::DispatchAndWait(m_app.handle(), command, std::move(args), std::chrono::seconds(20));
    }

    testing::TestApp m_app;
};

TEST_F(IconPreviewCommandTest, DragPreviewOfAPictureFileAndBlankPaths) {
    const auto png = *icons::image_data::EncodePngRgba8(std::vector<std::uint8_t>(20 * 10 * 4, 90), 20, 10);
    const auto file = m_app.localAppData() / "pic.png";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

    // The launcher never draws above 512 pixels, so no larger picture is made.
    for (const auto& [size, edge] : {std::pair{0, 32}, {-5, 32}, {48, 48}, {8192, 512}}) {
        const Answer answer = Call("get_drag_preview_icon", {{"path", "  " + file.string() + " "}, {"iconSize", size}});
        ASSERT_TRUE(answer.ok) << answer.json;
        const auto uri = json::parse(answer.json).get<std::string>();
        EXPECT_EQ(icons::testing::DecodeDataUri(uri).width, edge) << size;
    }
    const Answer blank = Call("get_drag_preview_icon", {{"path", " \t"}, {"iconSize", 32}});
    EXPECT_TRUE(blank.ok);
    EXPECT_EQ(blank.json, "\"\"");
}

TEST_F(IconPreviewCommandTest, ArgumentErrorsAnswerBeforeAnyWork) {
    const Answer missing = Call("get_drag_preview_icon", {{"path", "C:\\x.png"}});
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.json.find("iconSize"), std::string::npos) << missing.json;
    const Answer text = Call("get_drag_preview_icon", {{"path", "C:\\x.png"}, {"iconSize", "32"}});
    EXPECT_FALSE(text.ok);
    const Answer fraction = Call("get_drag_preview_icon", {{"path", "C:\\x.png"}, {"iconSize", 3.5}});
    EXPECT_FALSE(fraction.ok);
}

TEST_F(IconPreviewCommandTest, CustomIconSourcePassesWorkErrorsUnchanged) {
    const Answer folder = Call("get_custom_icon_source", {{"path", " " + m_app.localAppData().string() + " "}});
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.json, "\"Custom icon path does not point to a file\"");
    const Answer blank = Call("get_custom_icon_source", {{"path", "   "}});
    EXPECT_TRUE(blank.ok);
    EXPECT_EQ(blank.json, "\"\"");

    const auto file = m_app.localAppData() / "one.gif";
    std::ofstream(file, std::ios::binary) << std::string(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
        "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
        34);
    const Answer gif = Call("get_custom_icon_source", {{"path", file.string()}});
    ASSERT_TRUE(gif.ok) << gif.json;
    EXPECT_TRUE(json::parse(gif.json).get<std::string>().starts_with("data:image/gif;base64,R0lGODlh"));
}

}  // namespace
}  // namespace pinnacove
