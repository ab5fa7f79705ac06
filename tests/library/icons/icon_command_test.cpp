// The icon commands through the program's dispatcher, over the real icon platform and file
// layer, with the store plug-in registered as the program registers it so that delete_icons
// reads its two settings from settings.json.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

#include "framework/plugins/store.h"
#include "framework/plugins/store_plugin.h"
#include "library/icon_shell/shell_image.h"
#include "library/icon_shell/shortcut_file.h"
#include "library/icon_shell/system_platform.h"
#include "library/icons/file_layer.h"
#include "library/icons/icon_library.h"
#include "library/image_data/png_encode.h"
#include "main/dispatcher.h"
#include "support/test_app.h"

namespace pinnacove::icons {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Answer {
    bool ok = false;
    std::string json;
};

pinnacove::testing::TestAppOptions WithStores() {
    pinnacove::testing::TestAppOptions options;
    options.configure = [](framework::AppBuilder& builder) {
        auto stores = std::make_shared<framework::StoreCollection>();
        builder.AddPlugin(std::make_unique<framework::StorePlugin>(stores)).Manage(stores);
    };
    return options;
}

class DeleteIconsCommandTest : public ::testing::Test {
protected:
    DeleteIconsCommandTest() : m_app(WithStores()) { fs::create_directories(m_app.dataDir()); }

    Answer Call(const std::string& command, json args) {
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        framework::InvokeRequest request;
        request.command = command;
        request.args = std::move(args);
        request.windowLabel = "main";
        framework::Responder responder(command, [promise](bool ok, std::string text) {
            promise->set_value({ok, std::move(text)});
        });
        EXPECT_TRUE(program::DispatchCommand(m_app.handle(), request, responder));
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return {false, "no answer"};
        return future.get();
    }

    LibraryContext Context() {
        return LibraryContext{m_app.handle(), m_app.dataDir(), SystemIconPlatform(), SystemFileLayer()};
    }

    void WriteSettings(const json& settings) {
        std::ofstream(m_app.dataDir() / "settings.json", std::ios::binary) << settings.dump();
    }

    fs::path MakeFile(const fs::path& path, const std::string& contents = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    static records::SnapshotIconItem Item(const std::string& id, const fs::path& path, const std::string& origin,
                                          const std::string& icon = "") {
        records::SnapshotIconItem item;
        item.id = id;
        item.key = "file|" + path.string();
        item.name = id;
        item.path = path.string();
        item.targetPath = path.string();
        item.itemType = "file";
        item.origin = origin;
        item.icon = icon;
        return item;
    }

    // A library of: a created entry (managed shortcut, picture), a user's file taken over from
    // older snapshots, a file made on the launchpad ("new") and a website, with displayOrder set.
    void WriteLibrary() {
        m_managed = MakeFile(m_app.dataDir() / "icon-library-entries" / "Tool.lnk", "link");
        m_picture = MakeFile(m_app.dataDir() / "icons" / "library" / "created.img", "png");
        m_userFile = MakeFile(m_app.localAppData() / "user" / "report.txt");
        m_newFile = MakeFile(m_app.localAppData() / "user" / "new note.txt");
        records::IconSnapshot library{2,
                                      {Item("created", m_managed, "import", "icons/library/created.img"),
                                       Item("taken-over", m_userFile, "import"), Item("made", m_newFile, "new"),
                                       Item("site", "https://example.com/", "new")}};
        library.icons[3].itemType = "website";
        for (std::size_t i = 0; i < library.icons.size(); ++i) library.icons[i].displayOrder = i + 1;
        ASSERT_TRUE(WriteIconSnapshot(Context(), IconKind::kLibrary, library));
    }

    Answer DeleteAll() {
        return Call("delete_icons", {{"targets", json::array({{{"id", "created"}},
                                                              {{"id", "taken-over"}},
                                                              {{"id", "made"}},
                                                              {{"id", "site"}},
                                                              {{"id", "unknown"}}})}});
    }

    std::vector<std::string> LibraryIds() {
        auto loaded = LoadIconLibrary(Context());
        EXPECT_TRUE(loaded.ok());
        std::vector<std::string> ids;
        if (loaded.ok())
            for (const auto& item : loaded->icons) ids.push_back(item.id);
        return ids;
    }

    pinnacove::testing::TestApp m_app;
    fs::path m_managed, m_picture, m_userFile, m_newFile;
};

// Natively there is no Recycle Bin: the shell call fails, which is reported on standard error
// while the command still answers its count. Under Windows the chosen files leave their folder.
void ExpectRecycled(const std::string& errors, const std::vector<fs::path>& gone, const std::vector<fs::path>& kept) {
#ifdef _WIN32
    EXPECT_EQ(errors.find("Failed to recycle source files"), std::string::npos) << errors;
    for (const auto& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
#else
    if (!gone.empty()) {
        EXPECT_NE(errors.find("Failed to recycle source files: 回收站删除失败（代码 -1）"), std::string::npos)
            << errors;
    }
    for (const auto& path : gone) EXPECT_TRUE(fs::exists(path)) << path;
#endif
    if (gone.empty()) {
        EXPECT_EQ(errors.find("recycle"), std::string::npos) << errors;
    }
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

TEST_F(DeleteIconsCommandTest, SettingsOffKeepEverySourceFile) {
    WriteSettings({{"deleteIconSourceFile", false}, {"deleteNewFileSource", "true"}});  // a text is not on
    WriteLibrary();
    ::testing::internal::CaptureStderr();
    const Answer answer = DeleteAll();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, "4");
    EXPECT_TRUE(LibraryIds().empty());
    // What the program made for the entry goes; the user's files stay.
    EXPECT_FALSE(fs::exists(m_managed));
    EXPECT_FALSE(fs::exists(m_picture));
    ExpectRecycled(errors, {}, {m_userFile, m_newFile});
}

TEST_F(DeleteIconsCommandTest, NewFileSettingRecyclesOnlyFilesMadeOnTheLaunchpad) {
    WriteSettings({{"deleteNewFileSource", true}});
    WriteLibrary();
    ::testing::internal::CaptureStderr();
    const Answer answer = DeleteAll();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, "4");
    EXPECT_TRUE(LibraryIds().empty());
    ExpectRecycled(errors, {m_newFile}, {m_userFile});
}

TEST_F(DeleteIconsCommandTest, SourceSettingRecyclesUserFilesButNeverManagedEntries) {
    WriteSettings({{"deleteIconSourceFile", true}});
    WriteLibrary();
    ::testing::internal::CaptureStderr();
    const Answer first =
        Call("delete_icons", {{"targets", json::array({{{"id", "taken-over"}}, {{"id", "created"}}})}});
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first.ok) << first.json;
    EXPECT_EQ(first.json, "2");
    EXPECT_EQ(LibraryIds(), (std::vector<std::string>{"made", "site"}));
    EXPECT_FALSE(fs::exists(m_managed));
    ExpectRecycled(errors, {m_userFile}, {m_newFile});

    // Ids no longer there answer 0; a malformed argument answers the reading error.
    const Answer again = Call("delete_icons", {{"targets", json::array({{{"id", "taken-over"}}})}});
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.json, "0");
    const Answer missing = Call("delete_icons", json::object());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.json.find("targets"), std::string::npos) << missing.json;
}

// A library file that no longer parses is an error of both lists, which the pages show, and
// the file stays as it was for the user to repair.
TEST_F(DeleteIconsCommandTest, AnUnreadableLibraryRejectsBothListsWithTheLoadError) {
    const fs::path library =
        MakeFile(m_app.dataDir() / "icon_library_snapshot.json", "{\"version\": 2, \"entries\": [");
    const struct {
        const char* command;
        const char* lead;
    } lists[] = {
        {"get_icons", "Failed to load icon snapshots: Failed to parse icon snapshot JSON"},
        {"get_icon_manager_items", "Failed to load icon manager snapshot data: Failed to parse icon snapshot JSON"}};
    for (const auto& list : lists) {
        ::testing::internal::CaptureStderr();
        const Answer answer = Call(list.command, {{"iconSize", 48}});
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(answer.ok) << list.command << ": " << answer.json;
        EXPECT_EQ(json::parse(answer.json).get<std::string>().rfind(list.lead, 0), 0u) << answer.json;
    }
    std::ifstream in(library, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"version\": 2, \"entries\": [");
}

// The icon list keeps the parsed library and the data URIs of pictures between calls; after
// each kind of library write its answer must equal the one a context with nothing kept gives.
class IconListCacheTest : public DeleteIconsCommandTest {
protected:
    // A solid square: same size and format for every colour, so an edit keeps the file's size.
    static std::string SolidPng(std::uint8_t red) {
        std::vector<std::uint8_t> rgba(16 * 16 * 4, 255);
        for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = red;
        auto uri = image_data::RgbaToPngDataUri(rgba, 16, 16);
        EXPECT_TRUE(uri.has_value());
        return uri.value_or("");
    }

    // Through what the commands use: the process's snapshot cache and picture data URIs.
    std::vector<records::IconListItem> Cached() {
        auto context = MakeLibraryContext(m_app.handle(), SystemIconPlatform(), SystemFileLayer());
        EXPECT_TRUE(context.ok());
        return context.ok() ? GetIcons(*context, 72) : std::vector<records::IconListItem>{};
    }

    std::vector<records::IconListItem> Uncached() {
        SystemPlatform fresh(SystemShellSources(), SystemShortcutLinks(), SystemShortcutTargetCache());
        return GetIcons(LibraryContext{m_app.handle(), m_app.dataDir(), fresh, SystemFileLayer()}, 72);
    }

    void ExpectListsAgree(const std::string& step) {
        const auto cached = Cached();
        EXPECT_EQ(cached, Uncached()) << step;
        EXPECT_EQ(cached, Cached()) << step;  // a second, fully cached call changes nothing
    }

    // Websites: natively there is no shell to make the managed shortcut a file entry needs.
    static json SiteInput(const std::string& name, const std::string& picture) {
        return {{"displayName", name},
                {"targetPath", "https://" + name + ".example/"},
                {"iconSource", "text"},
                {"iconText", "A"},
                {"generatedIconBase64", picture}};
    }

    std::string CreateSite(const std::string& name, const std::string& picture) {
        const Answer created = Call("create_icon_entry", {{"input", SiteInput(name, picture)}});
        EXPECT_TRUE(created.ok) << created.json;
        for (const auto& item : Cached())
            if (item.name == name) return item.id;
        ADD_FAILURE() << "no entry named " << name;
        return {};
    }
};

TEST_F(IconListCacheTest, ListsAfterCreateEditHideAndDeleteMatchAnUncachedList) {
    const std::string red = SolidPng(255), blue = SolidPng(0);
    ASSERT_EQ(red.size(), blue.size());

    const std::string firstId = CreateSite("first", red);
    ExpectListsAgree("after the first create");
    const std::string secondId = CreateSite("second", red);
    ExpectListsAgree("after the second create");

    // A new picture of the same size for a listed entry.
    json edit = SiteInput("first", blue);
    edit["id"] = firstId;
    const Answer edited = Call("update_icon_entry", {{"input", edit}});
    ASSERT_TRUE(edited.ok) << edited.json;
    const auto afterEdit = Cached();
    ASSERT_EQ(afterEdit.size(), 2u);
    EXPECT_EQ(afterEdit[0].iconBase64, blue);
    ExpectListsAgree("after the edit");

    ASSERT_TRUE(Call("hide_icons", {{"targets", json::array({{{"id", secondId}}})}}).ok);
    EXPECT_EQ(Cached().size(), 1u);
    ExpectListsAgree("after the hide");

    ASSERT_TRUE(Call("delete_icons", {{"targets", json::array({{{"id", firstId}}})}}).ok);
    EXPECT_TRUE(Cached().empty());
    ExpectListsAgree("after the delete");
}

}  // namespace
}  // namespace pinnacove::icons
