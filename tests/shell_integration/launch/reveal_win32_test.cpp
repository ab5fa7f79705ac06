// Under Wine: the reveal against real windows of a helper program (reveal_helper.cpp), and the
// shell start of targets whose names cmd would have re-parsed. Wine has no UI Automation and
// Shell_NotifyIconGetRect is a stub there, so the icon rectangle is injected where a test
// needs one and the UI Automation click can only fail.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "library/icons/icon_platform.h"
#include "shell_integration/launch/launch_target.h"
#include "shell_integration/launch/reveal.h"
#include "shell_integration/launch/windows_win32.h"

namespace pinnacove::launch {
namespace {

// Keeps the printed lines in order for the tests, across several reveals unless a test clears
// them.
class CapturedLines final : public DiagnosticLines {
public:
    void Print(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Shell_NotifyIconGetRect is a stub under Wine: icon 1 of every Electron host "exists".
class InjectedIconWindows final : public Win32Windows {
public:
    // The rectangle only has to exist for the reveal to go on to the host's callback message. The
    // helper's host does not look at the icon id it is sent, so the injected id 1 needs no
    // counterpart there.
    std::optional<ScreenRect> IconRect(WindowHandle host, std::uint32_t id) override {
        if (id == 1 && ClassName(host) == "Electron_NotifyIconHostWindow") return ScreenRect{1800, 1040, 1824, 1064};
        return std::nullopt;
    }
};

// The helper program is expected in the same folder as the test program, whatever the working
// directory is.
std::filesystem::path ProgramFolder() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
}

// Probes before it looks at the deadline, so the probe runs at least once even with a zero
// timeout, and once more after the last sleep. The steady clock keeps the limit independent of
// changes to the system time.
template <class Probe>
bool WaitFor(Probe probe, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!probe()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The main windows of running helpers.
std::vector<HWND> HelperWindows() {
    // Each search continues behind the window found last until none is left. Hidden windows are
    // found as well, which the tests with --hidden and the clean-up in TearDown rely on.
    std::vector<HWND> found;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"PinnacoveRevealHelper", nullptr))) found.push_back(window);
    return found;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs each test with its own log file, diagnostic lines and RevealMemory, while the helper
// processes are real. The log is the only channel back from a helper, so tests count its lines to
// learn what was started.
class RevealWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        m_log = std::filesystem::temp_directory_path() /
                ("reveal-helper-" + std::to_string(GetCurrentProcessId()) + ".log");
        // A log left behind under the same process id would add its lines to the start count.
        std::filesystem::remove(m_log);
        // A child process receives its environment when it is created, so the variable has to be
        // set before any helper starts.
        SetEnvironmentVariableW(L"PINNACOVE_REVEAL_HELPER_LOG", m_log.wstring().c_str());
        m_helper = WideToUtf8((ProgramFolder() / L"launch_reveal_helper.exe").wstring());
    }
    void TearDown() override {
        // Every helper ends, also those the shell started.
        for (HWND window : HelperWindows()) {
            DWORD processId = 0;
            GetWindowThreadProcessId(window, &processId);
            // SYNCHRONIZE is needed for the wait below. A helper with several windows appears
            // several times in the list; once its process can no longer be opened, the remaining
            // entries are skipped.
            if (win32::UniqueHandle process{OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId)}) {
                TerminateProcess(process.Get(), 0);
                // TerminateProcess only begins the end of the process. Waiting keeps its windows
                // from being counted by the next test and its log file from being in use when it
                // is removed.
                WaitForSingleObject(process.Get(), 5000);
            }
        }
        std::filesystem::remove(m_log);
    }

    // Reads the file anew on each call and gives an empty list while it does not exist yet, so it
    // can be polled before a helper has written anything.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream file(m_log);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }
    std::size_t Starts() const {
        std::size_t starts = 0;
        // The comparison adds 1 for each line that begins with "start", which takes in "start
        // console" but not the "record" and "window" lines.
        for (const std::string& line : LogLines()) starts += line.rfind("start", 0) == 0;
        return starts;
    }

    // Starts a helper directly, without the shell, and returns once one more helper window exists
    // than before. With --windows N the others may still be missing then, so such a test has to
    // wait for them itself.
    void StartHelper(const std::wstring& arguments) {
        const std::size_t before = HelperWindows().size();
        // CreateProcessW may write into the command line, so it gets a buffer of its own; the
        // quotes keep a path with blanks together as one argument.
        std::wstring line = L"\"" + Utf8ToWide(m_helper) + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(
            CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
        // Closing the handles does not end the helper; TearDown finds the process again through
        // its windows.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        ASSERT_TRUE(WaitFor([&] { return HelperWindows().size() > before; }));
        // The host window comes after the main one.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // Real system services, except for the windows a test passes in. Lines and memory carry over
    // from call to call, so a test that reveals twice has to clear the lines in between.
    bool Reveal(const std::string& path, WindowSystem& windows) {
        return RevealRunningApp(path, RevealServices{SystemClock(), m_lines, windows, SystemRevealActions(),
                                                     SystemTrayClicker(), m_memory});
    }
    bool Reveal(const std::string& path) { return Reveal(path, SystemWindows()); }
    // Gives the first timing line, passing over warnings, or an empty string, on which the
    // callers' checks for a step fail.
    std::string TimingLine() const {
        for (const std::string& line : m_lines.lines)
            if (line.rfind("[timing] activate ", 0) == 0) return line;
        return {};
    }

    std::filesystem::path m_log;
    std::string m_helper;
    CapturedLines m_lines;
    RevealMemory m_memory;
};

TEST_F(RevealWin32Test, AVisibleWindowIsRaisedAndNothingStarts) {
    StartHelper(L"");
    EXPECT_TRUE(Reveal(m_helper));
    const std::string line = TimingLine();
    EXPECT_EQ(line.rfind("[timing] activate " + m_helper + " total=", 0), 0u) << line;
    // Real durations vary, so only the step names are checked; the leading "ms" is the end of the
    // value before each step.
    for (const char* step : {"ms resolve_exe=", "ms enum_windows=", "ms foreground="})
        EXPECT_TRUE(Contains(line, step)) << line;
    // The single start is the one made by StartHelper.
    EXPECT_EQ(Starts(), 1u);
}

// Under Wine (Xvfb, no window manager) GetWindowPlacement of a minimised window gives the
// minimised 160x24 rectangle as its normal position, which fails the size test; the window's
// restored size is put back for this test.
class RestoredPlacementWindows final : public Win32Windows {
public:
    std::optional<ScreenRect> NormalRect(WindowHandle window) override {
        std::optional<ScreenRect> rect = Win32Windows::NormalRect(window);
        // Changes just the helper's window while it is minimised, to the 300x200 rectangle it was
        // created with at 100,100. A missing rectangle stays missing.
        if (rect && IsMinimized(window) && ClassName(window) == "PinnacoveRevealHelper")
            rect = ScreenRect{100, 100, 400, 300};
        return rect;
    }
};

TEST_F(RevealWin32Test, AMinimisedWindowIsRestored) {
    StartHelper(L"--minimized");
    ASSERT_EQ(HelperWindows().size(), 1u);
    const HWND window = HelperWindows()[0];
    ASSERT_TRUE(IsIconic(window));
    RestoredPlacementWindows windows;
    EXPECT_TRUE(Reveal(m_helper, windows));
    EXPECT_TRUE(Contains(TimingLine(), "ms show_window=")) << TimingLine();
    // The window belongs to another process and may change its state a little later, so the test
    // polls instead of checking once.
    EXPECT_TRUE(WaitFor([window] { return !IsIconic(window); }));
}

TEST_F(RevealWin32Test, AHiddenWindowWithoutIconIsStartedAgain) {
    StartHelper(L"--hidden");
    EXPECT_FALSE(Reveal(m_helper));
    EXPECT_TRUE(Contains(TimingLine(), "ms enum_windows=")) << TimingLine();
    EXPECT_TRUE(Contains(TimingLine(), "ms relaunch=")) << TimingLine();
    EXPECT_EQ(m_lines.lines.size(), 1u);  // no warning
    // A false result leaves the launch to the caller, and the test plays that part here. The
    // second start then comes from the shell, the first from StartHelper.
    ASSERT_TRUE(SystemLaunchPlatform().ShellOpen(m_helper));
    EXPECT_TRUE(WaitFor([&] { return Starts() == 2; }));
}

TEST_F(RevealWin32Test, ANotRunningProgramIsStartedWithoutAConsole) {
    EXPECT_FALSE(Reveal(m_helper));
    EXPECT_TRUE(Contains(TimingLine(), "ms enum_windows(not running)=")) << TimingLine();
    ASSERT_TRUE(SystemLaunchPlatform().ShellOpen(m_helper));
    ASSERT_TRUE(WaitFor([&] { return Starts() == 1; }));
    // The helper writes "start console" if it has a console window, so the exact match on "start"
    // also shows that there is none.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"start"});
}

TEST_F(RevealWin32Test, AShortcutToTheRunningProgramRevealsIt) {
    const std::string link = WideToUtf8((std::filesystem::temp_directory_path() / L"Reveal Helper.lnk").wstring());
    ASSERT_TRUE(icons::SystemIconPlatform().CreateShortcutFile(link, m_helper, "", ""));
    StartHelper(L"");
    EXPECT_TRUE(Reveal(link));
    // The line names the shortcut that was activated, not the program it leads to.
    EXPECT_EQ(TimingLine().rfind("[timing] activate " + link + " total=", 0), 0u) << TimingLine();
    EXPECT_TRUE(Contains(TimingLine(), "ms foreground=")) << TimingLine();
    EXPECT_EQ(Starts(), 1u);
    std::filesystem::remove(std::filesystem::path(Utf8ToWide(link)));
}

TEST_F(RevealWin32Test, AnElectronHostIsRevealedThroughItsCallbackMessage) {
    StartHelper(L"--hidden --electron-host");
    InjectedIconWindows windows;
    EXPECT_TRUE(Reveal(m_helper, windows));
    EXPECT_TRUE(Contains(TimingLine(), "ms callback_reveal=")) << TimingLine();
    EXPECT_TRUE(IsWindowVisible(HelperWindows()[0]));
}

// The first reveal tries the callback and then the click, fails at both and stores the failure in
// m_memory. The second one finds it there and goes straight to relaunch.
TEST_F(RevealWin32Test, AHostThatDoesNotReactFailsOnceAndIsThenSkipped) {
    StartHelper(L"--hidden --dead-host");
    InjectedIconWindows windows;
    EXPECT_FALSE(Reveal(m_helper, windows));
    ASSERT_EQ(m_lines.lines.size(), 2u);
    EXPECT_EQ(m_lines.lines[0], "Warning: tray icon click did not reveal the window of " + m_helper +
                                    "; falling back to a normal launch (remembered for this session)");
    // UI Automation is absent under Wine: the click stops before "uia_init".
    EXPECT_TRUE(Contains(TimingLine(), "ms callback_reveal(timeout)=")) << TimingLine();
    EXPECT_FALSE(Contains(TimingLine(), "uia_init")) << TimingLine();

    // TimingLine returns the first match, so without this it would still show the first reveal.
    m_lines.lines.clear();
    EXPECT_FALSE(Reveal(m_helper, windows));
    ASSERT_EQ(m_lines.lines.size(), 1u);
    EXPECT_TRUE(Contains(TimingLine(), "ms relaunch=")) << TimingLine();
}

// A file type and a URL scheme whose open command is the helper's recorder.
class RecorderRegistration {
public:
    // The quotes around %1 hand a name with blanks to the recorder as one argument, which it logs
    // unchanged. A null name sets the default value of a key: for the extension that is the name
    // of the key holding the open command.
    explicit RecorderRegistration(const std::string& helper) {
        const std::wstring command = L"\"" + Utf8ToWide(helper) + L"\" --record \"%1\"";
        Set(L".pcvrec", nullptr, L"Pinnacove.Recorder");
        Set(L"Pinnacove.Recorder\\shell\\open\\command", nullptr, command);
        Set(L"pcvrec", nullptr, L"URL:pcvrec");
        // The presence of this value is what makes the shell treat the key as a URL scheme.
        Set(L"pcvrec", L"URL Protocol", L"");
        Set(L"pcvrec\\shell\\open\\command", nullptr, command);
    }
    // Runs also when a failed ASSERT leaves the test early, so the registration does not outlast
    // it. Each of the three keys is deleted with its subkeys.
    ~RecorderRegistration() {
        for (const wchar_t* key : {L".pcvrec", L"Pinnacove.Recorder", L"pcvrec"})
            RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
    }

private:
    // Kept apart from the constructor because the ASSERT macros need a function that returns void.
    static void Set(const wchar_t* path, const wchar_t* name, const std::wstring& value) {
        HKEY raw = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr),
                  ERROR_SUCCESS);
        // Takes ownership at once, so the key is closed even if the next ASSERT returns.
        const win32::UniqueHKey key(raw);
        // The size of a REG_SZ value is in bytes and includes the terminator: "URL:pcvrec" has 10
        // characters, so 11 * 2 = 22 bytes.
        ASSERT_EQ(RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
};

TEST_F(RevealWin32Test, NamesWithAmpersandsReachTheirProgramWhole) {
    const RecorderRegistration registration(m_helper);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / L"a&b x^y.pcvrec";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the launch.
    std::ofstream(file) << "x";
    const std::string path = WideToUtf8(file.wstring());
    const Status launched = LaunchTarget(path, SystemLaunchPlatform());
    ASSERT_TRUE(launched) << launched.error();
    // LaunchTarget can return before the recorder has written its line, hence the wait before the
    // comparison.
    ASSERT_TRUE(WaitFor([&] { return !LogLines().empty(); }));
    EXPECT_EQ(LogLines(), std::vector<std::string>{"record " + path});

    const Status opened = LaunchTarget("pcvrec://h/?a=1&b=2", SystemLaunchPlatform());
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(WaitFor([&] { return LogLines().size() == 2; }));
    EXPECT_EQ(LogLines().back(), "record pcvrec://h/?a=1&b=2");
    std::filesystem::remove(file);
}

// The system side of the search that goes through the process snapshot, against the helper's
// three windows: the snapshot names the helper's image and thread, that thread's windows are
// the helper's, the one-list order is EnumWindows', and the search chooses the same window as
// one that asks every window for its process.
class PerWindowSearch final : public Win32Windows {
public:
    std::optional<std::vector<ProcessThreads>> ListProcesses() override { return std::nullopt; }
};

// The LPARAM carries the address of the caller's vector. A class name too long for the buffer is
// cut and cannot match; returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectHelperWindow(HWND window, LPARAM list) {
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) && std::wstring(name) == L"PinnacoveRevealHelper")
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

TEST_F(RevealWin32Test, TheProcessSnapshotNamesTheHelpersThreadAndWindows) {
    StartHelper(L"--windows 3");
    // StartHelper is content with the first window, so the other two have to be waited for.
    ASSERT_TRUE(WaitFor([] { return HelperWindows().size() == 3; }));
    std::vector<HWND> inEnumOrder;
    EnumWindows(CollectHelperWindow, reinterpret_cast<LPARAM>(&inEnumOrder));
    ASSERT_EQ(inEnumOrder.size(), 3u);
    DWORD processId = 0;
    // The helper creates its windows on one thread, so the thread of the first stands for all
    // three.
    const DWORD threadId = GetWindowThreadProcessId(inEnumOrder[0], &processId);

    Win32Windows windows;
    const std::optional<std::vector<ProcessThreads>> processes = windows.ListProcesses();
    ASSERT_TRUE(processes);
    const ProcessThreads* helper = nullptr;
    for (const ProcessThreads& process : *processes)
        if (process.process_id == processId) helper = &process;
    ASSERT_NE(helper, nullptr);
    // Normalising removes differences in letter case from the image name.
    EXPECT_EQ(NormalizeExePath(helper->image_name), "launch_reveal_helper.exe");
    EXPECT_NE(std::find(helper->thread_ids.begin(), helper->thread_ids.end(), threadId), helper->thread_ids.end());

    const std::vector<WindowHandle> own = windows.ThreadWindows(threadId);
    // The thread may own further windows, so the test asks only that the three are among them.
    for (HWND window : inEnumOrder) EXPECT_NE(std::find(own.begin(), own.end(), window), own.end());
    // Windows of other programs are filtered out, which leaves the relative order of the helper's
    // three to compare.
    std::vector<HWND> inOrderList;
    for (WindowHandle window : windows.TopLevelWindowOrder())
        if (std::find(inEnumOrder.begin(), inEnumOrder.end(), window) != inEnumOrder.end())
            inOrderList.push_back(static_cast<HWND>(window));
    EXPECT_EQ(inOrderList, inEnumOrder);

    const std::string key = NormalizeExePath(m_helper);
    const std::optional<AppWindows> throughSnapshot = FindAppWindows(windows, key, false);
    // Same windows and same key, but without a process list, so differing results could come only
    // from the way the search finds the windows.
    PerWindowSearch perWindow;
    const std::optional<AppWindows> throughProcessIds = FindAppWindows(perWindow, key, false);
    ASSERT_TRUE(throughSnapshot && throughProcessIds);
    EXPECT_EQ(throughSnapshot->window.hwnd, throughProcessIds->window.hwnd);
    EXPECT_EQ(throughSnapshot->window.area, throughProcessIds->window.area);
    EXPECT_EQ(throughSnapshot->window.visible, throughProcessIds->window.visible);
    EXPECT_EQ(throughSnapshot->window.minimized, throughProcessIds->window.minimized);
    // The 300x200 main window beats the 200x150 others.
    EXPECT_EQ(throughSnapshot->window.area, 300u * 200u);
}

TEST(SystemLaunchPlatformWin32, AMissingTargetFailsWithTheSystemMessage) {
    // The folder is missing as well as the file. Only the message's beginning and the presence of
    // an error code are checked, not its number or the system's wording.
    const Status launched = LaunchTarget("C:\\no\\such\\folder\\missing-target.txt", SystemLaunchPlatform());
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error().rfind("Failed to launch: ", 0), 0u) << launched.error();
    EXPECT_TRUE(Contains(launched.error(), " (os error ")) << launched.error();
}

// Calls the platform directly, with no LaunchTarget in between, so the result is that of the
// explorer start alone.
TEST(SystemLaunchPlatformWin32, ExplorerStartsByFullPath) {
    // Wine's explorer.exe opens a window for the folder; any start is success here.
    EXPECT_TRUE(SystemLaunchPlatform().StartExplorer("shell:::{20d04fe0-3aea-1069-a2d8-08002b30309d}"));
}

}  // namespace
}  // namespace pinnacove::launch
