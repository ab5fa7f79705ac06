#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_shell/fake_settings.h"
#include "app_shell/language/language.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using testing::FakeSettingsData;

class UiLanguage : public ::testing::Test {
protected:
    std::filesystem::path Marker() const { return dir.path() / ".install_language"; }
    void WriteMarker(const std::string& text) { std::ofstream(Marker(), std::ios::binary) << text; }
    std::string Resolve() {
        return language::ResolveUiLanguage(tray, {testing::OpenFake(settings), dir.path(),
                                                  [this](const std::string& line) { warnings.push_back(line); }});
    }

    testing::TempDir dir;
    app_state::TrayState tray;
    std::shared_ptr<FakeSettingsData> settings = std::make_shared<FakeSettingsData>();
    std::vector<std::string> warnings;
};

TEST_F(UiLanguage, TheStoredSettingWinsAndTheMarkerGoesAnyway) {
    const struct {
        nlohmann::json stored;
        std::optional<std::string> marker;
        const char* chosen;
        bool persisted;
    } cases[] = {
        {" en ", std::nullopt, "en", false},
        {"zh", std::string("en"), "zh", false},
        {"EN", std::nullopt, "zh", false},
        {"EN", std::string("en\n"), "en", true},
        {nullptr, std::string("en\r\n"), "en", true},
        {true, std::string("zh"), "zh", true},
        {nullptr, std::string("fr"), "zh", false},
        {nullptr,
         std::string("\xff\xfe"
                     "en"),
         "zh", false},
        {nullptr, std::nullopt, "zh", false},
        // A marker is read up to its bound of 4096 bytes; a longer one holds no language.
        {nullptr, std::string(4094, ' ') + "en", "en", true},
        {nullptr, std::string(4095, ' ') + "en", "zh", false},
    };
    for (const auto& c : cases) {
        settings = std::make_shared<FakeSettingsData>();
        if (!c.stored.is_null()) settings->values["language"] = c.stored;
        if (c.marker) WriteMarker(*c.marker);
        tray.SetEnglish(std::string(c.chosen) != "en");  // the opposite, so the flag must be set
        EXPECT_EQ(Resolve(), c.chosen) << c.stored << " / " << c.marker.value_or("(none)");
        EXPECT_EQ(tray.English(), std::string(c.chosen) == "en");
        EXPECT_FALSE(std::filesystem::exists(Marker()));
        EXPECT_EQ(settings->saves, c.persisted ? 1 : 0) << c.stored;
        if (c.persisted) EXPECT_EQ(settings->values["language"], c.chosen);
        if (!c.persisted && !c.stored.is_null()) EXPECT_EQ(settings->values["language"], c.stored);
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(UiLanguage, AMarkerThatCannotBePersistedIsUsedWithOneWarning) {
    WriteMarker("en");
    settings->saveFails = true;
    EXPECT_EQ(Resolve(), "en");
    EXPECT_EQ(warnings,
              std::vector<std::string>{
                  "Warning: Failed to persist installer language setting `en`: 无法保存界面语言设置：disk full"});

    // A store that cannot be opened: no stored language, silently; persisting names the cause.
    warnings.clear();
    WriteMarker("en");
    settings->openFails = true;
    EXPECT_EQ(Resolve(), "en");
    EXPECT_EQ(warnings, std::vector<std::string>{"Warning: Failed to persist installer language setting `en`: "
                                                 "无法打开本地语言设置存储：store locked"});
}

TEST_F(UiLanguage, WithoutAnExecutableFolderOnlyTheStoreCounts) {
    WriteMarker("en");
    EXPECT_EQ(language::ResolveUiLanguage(tray, {testing::OpenFake(settings), std::nullopt, {}}), "zh");
    EXPECT_TRUE(std::filesystem::exists(Marker()));
}

TEST(UiLanguageEvents, OnlyAValidPayloadWithAKnownCodeChangesTheLanguage) {
    app_state::TrayState tray;
    const struct {
        const char* payload;
        bool applied;
        bool english;
    } cases[] = {
        {R"({"language":"en"})", true, true},
        {R"({"language":" zh "})", true, false},
        {R"({"language":"fr"})", false, false},
        {R"({"lang":"en"})", false, false},
        {"not json", false, false},
        {R"({"language":"en"} trailing)", false, false},
        {R"({"language":1})", false, false},
        {R"({"language":"en","extra":true})", true, true},
    };
    for (const auto& c : cases) {
        tray.SetEnglish(false);
        EXPECT_EQ(language::ApplyLanguageChanged(tray, c.payload), c.applied) << c.payload;
        EXPECT_EQ(tray.English(), c.english) << c.payload;
    }
}

}  // namespace
}  // namespace pinnacove
