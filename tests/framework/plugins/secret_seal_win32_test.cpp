#include "framework/plugins/secret_seal.h"

#include <gtest/gtest.h>

namespace pinnacove {
namespace {

TEST(UserSecretSealer, SealsForTheCurrentUserAndRefusesWhatItDidNotSeal) {
    const auto sealer = framework::CreateUserSecretSealer();
    const std::string clear = "sk-live-\xE5\xAF\x86\xE9\x92\xA5-0123456789";
    const auto sealed = sealer->Seal(clear);
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_EQ(sealed->find(clear), std::string::npos);
    EXPECT_GT(sealed->size(), clear.size());
    const auto opened = sealer->Unseal(*sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, clear);

    // Two seals of one text differ (a fresh salt each time) and both open.
    const auto again = sealer->Seal(clear);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *sealed);
    const auto openedAgain = sealer->Unseal(*again);
    ASSERT_TRUE(openedAgain);
    EXPECT_EQ(*openedAgain, clear);

    // A cut-off blob is refused. (Wine does not check the blob's MAC, so a flipped byte is not
    // a portable case.)
    const auto refused = sealer->Unseal(sealed->substr(0, sealed->size() / 2));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("CryptUnprotectData failed: ")) << refused.error();
    EXPECT_FALSE(sealer->Unseal("not a sealed blob"));
    EXPECT_FALSE(sealer->Seal(std::string(framework::kMaxSecretBytes + 1, 'k')));
}

}  // namespace
}  // namespace pinnacove
