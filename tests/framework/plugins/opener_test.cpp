/*
 * Sends the opener commands of a page through a routed application and checks what reaches the
 * operating system. A fake system opener sits behind the plug-in and records the addresses and
 * paths handed to it, so a test can compare the answer as well as the calls. Addresses are judged
 * by the program's real grant patterns, while the fake can be told to fail or to hang. The last
 * test covers the quoting of Windows arguments and, on Windows, feeds the result to the system's
 * own splitter.
 */
#include "framework/plugins/opener.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "base/paths.h"
#include "config/grants.h"
#include "routed_app.h"

#ifdef _WIN32
#include <windows.h>
// After <windows.h>, which it builds on.
#include <shellapi.h>

#include "base/win32/handles.h"
#endif

namespace pinnacove {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using plugintest::Ok;
using plugintest::Rejected;

// Records what reaches the system; answers with `failure` when one is set.
class FakeOpener final : public framework::SystemOpener {
public:
    // The address is recorded and announced before the wait, so WaitForCalls can see a call that
    // is still blocked. Waiting gives up the mutex, which lets Release and Urls in. When nothing
    // is blocked, the predicate holds at once and the call goes straight on.
    Status OpenUrl(const std::string& url) override {
        std::unique_lock lock(m_mutex);
        m_urls.push_back(url);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_blocked; });
        return m_failure.empty() ? Status() : Status(Err(m_failure));
    }
    // Makes OpenUrl wait until Release, as a shell that takes its time would.
    void Block() {
        std::lock_guard lock(m_mutex);
        m_blocked = true;
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_blocked = false;
        m_changed.notify_all();
    }
    // Counts calls that have arrived, finished or not. After ten seconds without enough of them it
    // returns false, so the test fails instead of hanging.
    bool WaitForCalls(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_urls.size() >= count; });
    }
    // Ignores the block flag; Block holds up OpenUrl alone.
    Status RevealInFolder(const fs::path& path) override {
        std::lock_guard lock(m_mutex);
        m_revealed.push_back(path);
        return m_failure.empty() ? Status() : Status(Err(m_failure));
    }
    void Fail(std::string text) {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(text);
    }
    // Returns a copy taken under the lock, since a call may be running on another thread.
    std::vector<std::string> Urls() {
        std::lock_guard lock(m_mutex);
        return m_urls;
    }
    std::vector<fs::path> Revealed() {
        std::lock_guard lock(m_mutex);
        return m_revealed;
    }

private:
    std::mutex m_mutex;
    // Serves both directions: arrivals for WaitForCalls and the release for OpenUrl. Hence
    // notify_all, as notify_one could wake the wrong waiter.
    std::condition_variable m_changed;
    bool m_blocked = false;
    // Empty means success; other text is returned as the error, unchanged.
    std::string m_failure;
    std::vector<std::string> m_urls;
    std::vector<fs::path> m_revealed;
};

// The program's own scope: the opener's patterns in the resolved grant table.
bool ProgramScope(std::string_view url) {
    for (const auto& pattern : config::ProgramGrants().GlobalScope("opener")) {
        // One matching pattern is enough. With no pattern in the table, the address would be
        // refused.
        if (config::MatchesUrlPattern(pattern, url)) return true;
    }
    return false;
}

struct OpenerApp {
    // Declared before the application because the next initializer passes it to the plug-in.
    // Shared ownership lets the tests inspect the calls afterwards.
    std::shared_ptr<FakeOpener> system = std::make_shared<FakeOpener>();
    plugintest::RoutedApp app{plugintest::Plugins(std::make_unique<framework::OpenerPlugin>(system, &ProgramScope))};
};

std::string Outside(const std::string& url) {
    return "Failed to open URL `" + url + "`: the address is not allowed by the opener's URL scope";
}

TEST(OpenerPlugin, OpensOnlyAddressesInsideTheScope) {
    OpenerApp opener;
    const std::vector<std::string> allowed = {"https://example.com/a?b=c#d", "http://127.0.0.1:8080/",
                                              "mailto:someone@example.com", "tel:+86-10-1234"};
    for (const auto& url : allowed) {
        EXPECT_EQ(opener.app.Invoke("plugin:opener|open_url", {{"url", url}}), Ok(nullptr)) << url;
    }
    // The addresses must arrive unchanged and in order, query and fragment included.
    EXPECT_EQ(opener.system->Urls(), allowed);

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"javascript:alert(1)", Outside("javascript:alert(1)")},
        {"file:///C:/Windows/notepad.exe", Outside("file:///C:/Windows/notepad.exe")},
        {"C:\\Windows\\notepad.exe", Outside("C:\\Windows\\notepad.exe")},
        {"ftp://example.com/", Outside("ftp://example.com/")},
        {"example.com/page", Outside("example.com/page")},
        {"/relative/page", Outside("/relative/page")},
        {"//example.com", Outside("//example.com")},
        {"HTTPS://EXAMPLE.COM", Outside("HTTPS://EXAMPLE.COM")},
        {"", "Failed to open URL ``: the address is empty"},
        {"https://example.com/a b",
         "Failed to open URL `https://example.com/a b`: the address contains blanks, quotes or control characters"},
        {"https://x\" --new-window calc",
         "Failed to open URL `https://x\" --new-window calc`: the address contains blanks, quotes or control "
         "characters"},
        {"https://x\n", "Failed to open URL `https://x\n`: the address contains blanks, quotes or control characters"},
    };
    for (const auto& [url, text] : refused) {
        EXPECT_EQ(opener.app.Invoke("plugin:opener|open_url", {{"url", url}}), Rejected(text)) << url;
    }
    EXPECT_EQ(opener.system->Urls(), allowed) << "a refused address reached the system";
}

TEST(OpenerPlugin, RefusesWhatCouldStartProgramsAndBadArguments) {
    OpenerApp opener;
    EXPECT_EQ(opener.app.Invoke("plugin:opener|open_path", {{"path", "C:\\Windows\\notepad.exe"}}),
              Rejected("Opening paths from pages is not allowed"));
    // The address itself is in scope, so the refusal is due to `with` alone.
    EXPECT_EQ(opener.app.Invoke("plugin:opener|open_url", {{"url", "https://example.com"}, {"with", "cmd.exe"}}),
              Rejected("Opening addresses with a chosen program is not allowed"));
    EXPECT_EQ(opener.app.Invoke("plugin:opener|open_url"),
              Rejected("invalid args `url` for command `open_url`: missing"));
    EXPECT_EQ(opener.app.Invoke("plugin:opener|open_url", {{"url", 7}}),
              Rejected("invalid args `url` for command `open_url`: expected a string"));
    EXPECT_EQ(opener.app.Invoke("plugin:opener|reveal_item_in_dir", {{"path", json::array()}}),
              Rejected("invalid args `path` for command `reveal_item_in_dir`: expected a string"));
    // Unlike open_path above, which is known and refused with a reason, open_with is not a command
    // at all.
    EXPECT_EQ(opener.app.Invoke("plugin:opener|open_with"), Rejected("Command plugin:opener|open_with not found"));
    EXPECT_TRUE(opener.system->Urls().empty());
    EXPECT_TRUE(opener.system->Revealed().empty());
}

TEST(OpenerPlugin, LongAddressesAreRefusedAtOnceWithTheirStartOnly) {
    OpenerApp opener;
    const std::string prefix = "https://example.com/";
    // Exactly kMaxUrlBytes long, the largest address accepted. One more `a` in the table below
    // makes it too long.
    const std::string longest = prefix + std::string(framework::kMaxUrlBytes - prefix.size(), 'a');
    // The system is busy with another address and stays so: a refusal must not wait for it.
    opener.system->Block();
    // Send does not wait for the answer; the future is collected after Release.
    auto busy = opener.app.Send("plugin:opener|open_url", {{"url", longest}});
    // Without this wait the refusals could run before the system is busy, and the test would prove
    // nothing.
    ASSERT_TRUE(opener.system->WaitForCalls(1));

    const std::string shown = prefix + std::string(200 - prefix.size(), 'a') + "...";
    const std::string tooLong = "the address is longer than 8192 bytes";
    const std::vector<std::pair<std::string, std::string>> refused = {
        {longest + "a", "Failed to open URL `" + shown + "`: " + tooLong},
        {prefix + std::string(100'000, 'a'), "Failed to open URL `" + shown + "`: " + tooLong},
        {"ftp://" + std::string(1000, 'b'), Outside("ftp://" + std::string(194, 'b') + "...")},
    };
    for (const auto& [url, text] : refused) {
        // Invoke waits for its answer, so a refusal queued behind the blocked call would hang
        // here.
        EXPECT_EQ(opener.app.Invoke("plugin:opener|open_url", {{"url", url}}), Rejected(text)) << url.size();
    }
    opener.system->Release();
    EXPECT_EQ(busy.get(), Ok(nullptr));
    // The system gets the long address whole; the cut applies to the messages.
    EXPECT_EQ(opener.system->Urls(), std::vector<std::string>{longest});
}

TEST(OpenerPlugin, HandsOnTheSystemsFailure) {
    OpenerApp opener;
    // The text already names the action and the address, so the plug-in must not put a second
    // `Failed to open URL` before it.
    opener.system->Fail("Failed to open URL `https://example.com`: no handler");
    EXPECT_EQ(opener.app.Invoke("plugin:opener|open_url", {{"url", "https://example.com"}}),
              Rejected("Failed to open URL `https://example.com`: no handler"));
}

TEST(OpenerPlugin, RevealsOnlyExistingAbsoluteLocalPaths) {
    OpenerApp opener;
    const fs::path folder = opener.app.Folder() / "图标 folder";
    // Blanks, `&`, `%PATH%` and non-Latin letters can be part of a file name and must reach the
    // system unexpanded.
    const fs::path file = folder / "a&b %PATH%.txt";
    plugintest::WriteFile(file, "x");

    EXPECT_EQ(opener.app.Invoke("plugin:opener|reveal_item_in_dir", {{"path", PathToUtf8(file)}}), Ok(nullptr));
    // A folder named with its trailing separator is shown as the folder itself.
    const std::string withSeparator =
        PathToUtf8(folder) + std::string(1, static_cast<char>(fs::path::preferred_separator));
    EXPECT_EQ(opener.app.Invoke("plugin:opener|reveal_item_in_dir", {{"path", withSeparator}}), Ok(nullptr));
    // std::filesystem compares paths element by element, and a trailing separator counts as an
    // empty last element. The check therefore fails if the separator is passed on.
    EXPECT_EQ(opener.system->Revealed(), (std::vector<fs::path>{file, folder}));

    const std::string missing = PathToUtf8(folder / "missing.txt");
    // Network paths are recognised with either kind of slash. The trailing tab is reported as a
    // control character, not as a missing file.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {missing, "Failed to reveal `" + missing + "`: the path does not exist"},
        {"", "Failed to reveal ``: the path is empty"},
        {"relative/file.txt", "Failed to reveal `relative/file.txt`: the path is not absolute"},
        {"\\\\server\\share\\file.txt",
         "Failed to reveal `\\\\server\\share\\file.txt`: network and device paths are not shown"},
        {"//server/share/file.txt",
         "Failed to reveal `//server/share/file.txt`: network and device paths are not shown"},
        {"\\\\?\\C:\\Windows", "Failed to reveal `\\\\?\\C:\\Windows`: network and device paths are not shown"},
        {PathToUtf8(file) + "\t",
         "Failed to reveal `" + PathToUtf8(file) + "\t`: the path contains control characters"},
    };
    for (const auto& [path, text] : refused) {
        EXPECT_EQ(opener.app.Invoke("plugin:opener|reveal_item_in_dir", {{"path", path}}), Rejected(text)) << path;
    }
    EXPECT_EQ(opener.system->Revealed().size(), 2u);
}

TEST(QuoteWindowsArgument, SurvivesTheCommandLineSplitter) {
    // Backslashes are doubled just where a quote follows. `C:\` ends in one that would otherwise
    // escape the closing quote, so it becomes `"C:\\"`. In `a\"b` the backslash is doubled and the
    // quote gets its own, which makes three in a row. An empty argument needs the bare pair of
    // quotes to exist at all.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"C:\\Windows\\explorer.exe", L"\"C:\\Windows\\explorer.exe\""},
        {L"C:\\", L"\"C:\\\\\""},
        {L"C:\\a b\\c&d %PATH% ^x,y.txt", L"\"C:\\a b\\c&d %PATH% ^x,y.txt\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"", L"\"\""},
    };
    for (const auto& [argument, quoted] : cases) {
        EXPECT_EQ(framework::QuoteWindowsArgument(argument), quoted);
#ifdef _WIN32
        // The system's own splitter gives every argument back unchanged.
        const std::wstring line = L"program.exe " + framework::QuoteWindowsArgument(argument);
        int count = 0;
        // The line starts with a program name because the splitter reads the first word by rules
        // of its own. The returned array is a block the caller must free, hence the owning
        // wrapper.
        const win32::UniqueLocal<LPWSTR*> argv{CommandLineToArgvW(line.c_str(), &count)};
        ASSERT_TRUE(argv);
        // A count of 1 would mean that an empty argument vanished, 3 or more that one was split at
        // a blank.
        ASSERT_EQ(count, 2);
        EXPECT_EQ(std::wstring(argv.Get()[1]), argument);
#endif
    }
}

}  // namespace
}  // namespace pinnacove
