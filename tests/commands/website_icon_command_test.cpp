// extract_website_icon through the dispatcher against the stand-in website: the answer's
// snake_case record, and the texts of the two steps that can fail.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "library/image_data/base64.h"
#include "library/image_data/decode.h"
#include "library/image_data/png_encode.h"
#include "support/dispatch_call.h"
#include "support/http_peer.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using nlohmann::json;

using Answer = testing::CommandAnswer;

// The peer sends each character of a body as one byte.
std::string Latin1(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

class WebsiteIconCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!testing::HttpPeer::Find(m_peer, why)) GTEST_FAIL() << why;
        m_peer.Reset();
    }
    Answer Call(json args) {
        return testing::DispatchAndWait(m_app.handle(), "extract_website_icon", std::move(args),
                                        std::chrono::seconds(60));
    }

    testing::HttpPeer m_peer;
    testing::TestApp m_app;
};

TEST_F(WebsiteIconCommandTest, AnswersTheAddressTitleAndPngDataUris) {
    const auto png = *icons::image_data::EncodePngRgba8(std::vector<std::uint8_t>(40 * 40 * 4, 180), 40, 40);
    m_peer.Route({{"path", "/site"}, {"body", "<title>Stand-in</title><link rel=icon href=/icon.png>"}});
    m_peer.Route({{"path", "/icon.png"}, {"body", Latin1(png)}});
    const Answer answer = Call({{"url", m_peer.HttpUrl("/site")}});
    ASSERT_TRUE(answer.answered);
    ASSERT_TRUE(answer.ok) << answer.json;
    const json result = json::parse(answer.json);
    EXPECT_EQ(result["url"], m_peer.HttpUrl("/site"));
    EXPECT_EQ(result["title"], "Stand-in");
    ASSERT_EQ(result["icons"].size(), 1u);
    EXPECT_EQ(result["icon_base64"], result["icons"][0]);
    const auto bytes = icons::image_data::DecodeIconBase64(result["icons"][0].get<std::string>());
    ASSERT_TRUE(bytes);
    const auto image = icons::image_data::DecodeImage(*bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 40);
}

TEST_F(WebsiteIconCommandTest, RejectsWithTheOperationsText) {
    const std::pair<json, std::string> cases[] = {
        {json{{"url", "  "}}, "Website URL is required"},
        {json{{"url", "ftp://127.0.0.1/"}}, "Only HTTP and HTTPS website URLs are supported"},
    };
    for (const auto& [args, text] : cases) {
        const Answer answer = Call(args);
        ASSERT_TRUE(answer.answered);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(json::parse(answer.json), text);
    }
    const Answer missing = Call(json::object());
    ASSERT_TRUE(missing.answered);
    EXPECT_FALSE(missing.ok);
}

// Four extractions stalled on a slow site (its page's body never comes within the request's
// limit) hold no thread of the blocking pool: a launch answers meanwhile.
TEST_F(WebsiteIconCommandTest, SlowSitesLeaveTheBlockingPoolToOtherCommands) {
    m_peer.Route({{"path", "/slow"}, {"body", "<title>late</title>"}, {"stall_ms", 30000}});
    std::vector<std::future<Answer>> stalled;
    for (int i = 0; i < 4; ++i)
        stalled.push_back(testing::DispatchAsync(m_app.handle(), "extract_website_icon",
                                                 json{{"url", m_peer.HttpUrl("/slow?call=" + std::to_string(i))}}));
    const auto waitFrom = std::chrono::steady_clock::now();
    while (m_peer.Log().size() < 4 && std::chrono::steady_clock::now() - waitFrom < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const auto start = std::chrono::steady_clock::now();
    const Answer launched =
        testing::DispatchAndWait(m_app.handle(), "launch_app",
                                 json{{"path", "C:\\no\\such\\folder\\missing-target.txt"}}, std::chrono::seconds(10));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(launched.answered) << "launch_app waited behind the extractions";
    EXPECT_FALSE(launched.ok);
    EXPECT_LT(elapsed, std::chrono::seconds(3));
    EXPECT_EQ(m_peer.Log().size(), 4u) << "the four extractions did not all reach the slow site";
    for (auto& call : stalled)
        EXPECT_EQ(call.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "an extraction ended early";
}

}  // namespace
}  // namespace pinnacove
