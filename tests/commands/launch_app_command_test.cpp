#include <gtest/gtest.h>

#include <chrono>

#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using nlohmann::json;

class LaunchAppCommandTest : public ::testing::Test {
protected:
    testing::CommandAnswer Call(json args, std::string& errors) {
        ::testing::internal::CaptureStderr();
        testing::CommandAnswer answer =
            testing::DispatchAndWait(m_app.handle(), "launch_app", std::move(args), std::chrono::seconds(20));
        errors = ::testing::internal::GetCapturedStderr();
        return answer;
    }
    testing::TestApp m_app;
};

TEST_F(LaunchAppCommandTest, AFailedLaunchIsRejectedAfterItsTimingLine) {
    std::string errors;
    const testing::CommandAnswer answer = Call({{"path", "C:\\no\\such\\folder\\missing-target.txt"}}, errors);
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(json::parse(answer.json).get<std::string>().rfind("Failed to launch: ", 0), 0u) << answer.json;
    EXPECT_NE(errors.find("[timing] launch_app command total="), std::string::npos) << errors;
    // A document is never revealed: no attempt line.
    EXPECT_EQ(errors.find("[timing] activate"), std::string::npos) << errors;
}

TEST_F(LaunchAppCommandTest, ArgumentErrorsPrintNoTimingLine) {
    for (const json& args : {json::object(), json{{"path", 5}}}) {
        std::string errors;
        const testing::CommandAnswer answer = Call(args, errors);
        EXPECT_FALSE(answer.ok) << args;
        EXPECT_NE(answer.json.find("path"), std::string::npos) << answer.json;
        EXPECT_EQ(errors.find("[timing]"), std::string::npos) << errors;
    }
}

}  // namespace
}  // namespace pinnacove
