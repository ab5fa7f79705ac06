#include <windows.h>

#include <gtest/gtest.h>

#include "app_shell/local_data/local_data.h"
#include "base/paths.h"
#include "framework/path_resolver.h"
#include "main/run.h"

namespace pinnacove {
namespace {

TEST(PlatformPathResolver, AnswersTheLocalAppDataKnownFolder) {
    auto resolver = framework::CreatePlatformPathResolver();
    auto folder = resolver->LocalAppDataFolder();
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_TRUE(folder->is_absolute());
    // The known folder is the one Windows also publishes as %LOCALAPPDATA%.
    wchar_t env[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"LOCALAPPDATA", env, MAX_PATH) > 0) {
        EXPECT_EQ(std::filesystem::path(env), *folder);
    }
}

}  // namespace
}  // namespace pinnacove
