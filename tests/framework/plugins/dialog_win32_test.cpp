// The shell's open dialog under Wine: found by its title on the desktop, cancelled, filled
// in by typing a name, and closed by the exit's shutdown.
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "framework/plugins/dialog.h"
#include "plugin_fakes.h"

namespace pinnacove {
namespace {

namespace fs = std::filesystem;
using Picked = Result<framework::PickedPaths>;

// Applies to each wait separately, whether for a window to appear or for an answer to arrive.
constexpr auto kWait = std::chrono::seconds(30);

// The top-level window titled `title`, waiting until it appears (the dialog opens on a
// thread of its own) or the time is up.
HWND WaitForWindow(const std::string& title) {
    const std::wstring wide = Utf8ToWide(title);
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
        // FindWindowW compares the whole title, so each dialog needs a title of its own, or a
        // window still closing from an earlier step could be found instead. A window can exist
        // before it is shown, hence the visibility check.
        if (HWND window = FindWindowW(nullptr, wide.c_str()); window && IsWindowVisible(window)) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

// The dialog's file name box: its first visible edit control.
HWND FileNameEdit(HWND dialog) {
    HWND found = nullptr;
    // EnumChildWindows also visits children of children, so the box is found however deeply it is
    // nested. found stays null if nothing matches.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t className[32] = {};
            GetClassNameW(child, className, 32);
            if (_wcsicmp(className, L"Edit") == 0 && IsWindowVisible(child)) {
                *reinterpret_cast<HWND*>(param) = child;
                // Stops the enumeration, so a later edit control cannot replace the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Turns the dialog's callback into an answer the test can wait for. promise must stay declared
// before future, whose initialiser uses it.
struct Pending {
    std::shared_ptr<std::promise<Picked>> promise = std::make_shared<std::promise<Picked>>();
    std::future<Picked> future = promise->get_future();
    framework::OpenDialogDone Done() {
        // The callback holds its own share of the promise, so a late answer is still valid after a
        // failed ASSERT has destroyed this Pending. It may run only once, as a second set_value
        // throws.
        return [promise = promise](Picked picked) { promise->set_value(std::move(picked)); };
    }
    // The outer optional is empty on a timeout. Inside it, an error means the dialog failed and an
    // empty PickedPaths means it was cancelled. get() uses up the future, so an answer can be
    // fetched only once.
    std::optional<Picked> Wait() {
        if (future.wait_for(kWait) != std::future_status::ready) return std::nullopt;
        return future.get();
    }
};

TEST(ShellFileDialogs, IsCancelledThenPicksATypedFileName) {
    plugintest::TempFolder temp;
    const fs::path file = temp.path() / "选择 me.txt";
    plugintest::WriteFile(file, "x");
    auto dialogs = framework::CreateSystemFileDialogs();

    framework::OpenDialogOptions cancelled;
    cancelled.title = "Pinnacove 测试 cancel";
    Pending first;
    dialogs->ShowOpen(cancelled, nullptr, first.Done());
    HWND window = WaitForWindow(cancelled.title);
    ASSERT_NE(window, nullptr) << "the dialog did not appear";
    // Posts the message a click on Cancel would produce, without waiting for the dialog's thread
    // to handle it.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    auto answer = first.Wait();
    ASSERT_TRUE(answer.has_value()) << "the cancelled dialog did not answer";
    ASSERT_TRUE(*answer) << answer->error();
    EXPECT_FALSE(answer->value().has_value());

    framework::OpenDialogOptions pick;
    pick.title = "Pinnacove 测试 pick";
    pick.defaultPath = PathToUtf8(temp.path());
    pick.filters = {{"Text", {"txt"}}, {"All", {"*"}}};
    Pending second;
    dialogs->ShowOpen(pick, nullptr, second.Done());
    window = WaitForWindow(pick.title);
    ASSERT_NE(window, nullptr) << "the dialog did not appear";
    HWND edit = FileNameEdit(window);
    ASSERT_NE(edit, nullptr) << "no file name box";
    // The full path names the file whatever folder the dialog is showing. Setting a control's text
    // this way works because the dialog belongs to this process.
    SetWindowTextW(edit, file.wstring().c_str());
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    answer = second.Wait();
    ASSERT_TRUE(answer.has_value()) << "the dialog did not answer";
    ASSERT_TRUE(*answer) << answer->error();
    ASSERT_TRUE(answer->value().has_value()) << "the dialog reported a cancel";
    ASSERT_EQ(answer->value()->size(), 1u);
    // Compares the files rather than the strings, since one file's path can be spelled in several
    // ways.
    EXPECT_TRUE(fs::equivalent(PathFromUtf8(answer->value()->front()), file)) << answer->value()->front();
    dialogs->Shutdown();
}

TEST(ShellFileDialogs, ShutdownClosesAnOpenDialogAndRefusesLaterOnes) {
    auto dialogs = framework::CreateSystemFileDialogs();
    framework::OpenDialogOptions options;
    options.title = "Pinnacove 测试 shutdown";
    options.directory = true;
    Pending open;
    Pending waiting;
    dialogs->ShowOpen(options, nullptr, open.Done());
    ASSERT_NE(WaitForWindow(options.title), nullptr) << "the dialog did not appear";
    dialogs->ShowOpen(options, nullptr, waiting.Done());  // queued behind the open one

    dialogs->Shutdown();
    auto closed = open.Wait();
    ASSERT_TRUE(closed.has_value());
    ASSERT_TRUE(*closed) << closed->error();
    EXPECT_FALSE(closed->value().has_value()) << "closing at exit counts as a cancel";
    // The queued request gets an error, unlike the open dialog, whose closing counts as a cancel.
    auto refused = waiting.Wait();
    ASSERT_TRUE(refused.has_value());
    ASSERT_FALSE(*refused);
    EXPECT_EQ(refused->error(), "Failed to show the open dialog: the program is closing");

    Pending later;
    // Even after Shutdown the callback has to be called, or whoever asked would wait without end.
    dialogs->ShowOpen(options, nullptr, later.Done());
    auto after = later.Wait();
    ASSERT_TRUE(after.has_value());
    ASSERT_FALSE(*after);
    EXPECT_EQ(after->error(), "Failed to show the open dialog: the program is closing");
}

}  // namespace
}  // namespace pinnacove
