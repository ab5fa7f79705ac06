/*
 * Runs the single-instance plug-in against real mutexes, windows and processes. BuildApp makes an
 * app whose callback appends each delivered start to a vector owned by the test, which is examined
 * after Run has returned. Building already claims the mutex and the message-only window, while
 * deliveries reach the callback once Run works through the loop. The small helpers look at the
 * system by name from outside, to tell whether an instance holds its mutex and window.
 */
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "framework/app.h"
#include "framework/desktop/single_instance.h"

namespace pinnacove {
namespace {

using namespace std::chrono_literals;
using framework::AppHandle;
using framework::SingleInstanceOptions;
using framework::SingleInstancePlugin;

// One call of the plug-in's callback, with the id of the thread it ran on so that tests can check
// it was the one in Run.
struct Received {
    std::vector<std::string> args;
    std::string cwd;
    DWORD thread = 0;
};

// Each test gets an identifier of its own, so parallel runs never see each other.
std::string UniqueIdentifier(const char* test) {
    // The test name separates tests within one process, and the process id separates processes.
    return "com.zorvik.pinnacove.test." + std::string(test) + "." + std::to_string(GetCurrentProcessId());
}

// The callback keeps a reference to `received`, so the vector must outlive the app; the tests
// declare it first for that reason. With `exitOnStart` the first delivery also ends Run with code
// 0.
Result<std::unique_ptr<framework::App>> BuildApp(const std::string& identifier, std::vector<Received>& received,
                                                 SingleInstanceOptions options = {}, framework::SetupHook setup = {},
                                                 bool exitOnStart = false) {
    framework::AppBuilder builder;
    builder.Config({identifier, "Pinnacove", "1.0.9"})
        .Paths(std::make_unique<framework::FixedPathResolver>(std::filesystem::temp_directory_path()))
        .Loop(framework::CreateWin32MainLoop())
        .AddPlugin(std::make_unique<SingleInstancePlugin>(
            [&received, exitOnStart](const AppHandle& app, std::vector<std::string> args, std::string cwd) {
                received.push_back({std::move(args), std::move(cwd), GetCurrentThreadId()});
                if (exitOnStart) app.Exit(0);
            },
            std::move(options)));
    // An empty hook is left out rather than registered.
    if (setup) builder.Setup(std::move(setup));
    return builder.Build();
}

// Ends the app when `until` (a process, or nothing) has ended, or after `limit` at the latest
// so that a broken hand-over fails the test instead of hanging it. Exit code 99 marks the
// time-out.
class ExitWhen {
public:
    // The thread starts in the constructor body, after the mutex, condition and flag it may use
    // have been initialised. It calls Exit from outside the thread that is in Run.
    ExitWhen(AppHandle app, HANDLE until, std::chrono::milliseconds limit) {
        m_thread = std::thread([this, app, until, limit] {
            bool timedOut = false;
            if (until) {
                // This wait does not look at m_cancelled, so with a process the destructor blocks
                // until that process ends or the limit passes.
                timedOut = WaitForSingleObject(until, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0;
            } else {
                std::unique_lock lock(m_mutex);
                // wait_for returns the predicate's last value, so false means the limit passed
                // without a cancel. The predicate also covers a cancel that came before the wait
                // began.
                timedOut = !m_done.wait_for(lock, limit, [this] { return m_cancelled; });
            }
            app.Exit(timedOut ? 99 : 0);
        });
    }
    // Cancels a wait without a process and then joins, because the thread uses this object's
    // members. Exit is still called once on the way out, with 0 after a cancel.
    ~ExitWhen() {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_cancelled = false;
    std::thread m_thread;
};

// Message-only windows are not among the top-level ones, so the search has to start under
// HWND_MESSAGE. Each step continues after the window found last.
int WindowsOfClass(const std::string& windowClass) {
    const std::wstring name = Utf8ToWide(windowClass);
    int count = 0;
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, name.c_str(), nullptr); w;
         w = FindWindowExW(HWND_MESSAGE, w, name.c_str(), nullptr)) {
        ++count;
    }
    return count;
}

bool MutexNameTaken(const std::string& mutexName) {
    // Cleared first so that an older error cannot be mistaken for the answer.
    SetLastError(ERROR_SUCCESS);
    // Opening an existing name succeeds too and differs only in the last error. If the name was
    // free, this call creates the mutex and the handle gives it up again on return, so probing
    // does not claim the name.
    win32::UniqueHandle probe(CreateMutexW(nullptr, FALSE, Utf8ToWide(mutexName).c_str()));
    return probe && GetLastError() == ERROR_ALREADY_EXISTS;
}

std::vector<std::string> ThisProcessArgs() {
    std::vector<std::string> args;
    int count = 0;
    // The strings share one block with the pointer array, so a single release frees them all. On
    // failure the pointer is null and the result stays empty.
    const win32::UniqueLocal<wchar_t**> argv{CommandLineToArgvW(GetCommandLineW(), &count)};
    for (int i = 0; argv && i < count; ++i) args.push_back(WideToUtf8(argv.Get()[i]));
    return args;
}

std::string CurrentFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return WideToUtf8(folder);
}

TEST(SingleInstance, ALaterStartHandsOverAndEndsBeforeMakingAWindow) {
    const std::string identifier = UniqueIdentifier("in-process");
    const auto names = framework::SingleInstanceNamesForThisUser(identifier);
    ASSERT_TRUE(names) << names.error();
    std::vector<Received> received;
    // Only built, not run: the second build below happens on this same thread, and its hand-over
    // must succeed before this app's loop has started.
    auto first = BuildApp(identifier, received, {}, {}, /*exitOnStart=*/true);
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(MutexNameTaken(names->mutexName));
    EXPECT_EQ(WindowsOfClass(names->windowClass), 1);

    std::vector<Received> wrongly;
    int exitCode = -1;
    SingleInstanceOptions options;
    // Takes the place of ending the process, which would take the test down with it. Because it
    // returns, the build goes on to fail with the error checked below.
    options.exitProcess = [&](int code) { exitCode = code; };
    auto second = BuildApp(identifier, wrongly, std::move(options));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(),
              "Failed to initialize plug-in single-instance: another instance is running; this start was handed "
              "over to it");
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(WindowsOfClass(names->windowClass), 1);  // the later start made none

    {
        // The delivery itself ends Run through `exitOnStart`; this only steps in after 20 seconds.
        // The inner scope joins its thread before the results are examined.
        const ExitWhen failSafe((*first)->Handle(), nullptr, 20s);
        EXPECT_EQ((*first)->Run(), 0) << "the handed-over start never arrived";
    }
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].args, ThisProcessArgs());
    EXPECT_EQ(received[0].cwd, CurrentFolder());
    EXPECT_EQ(received[0].thread, GetCurrentThreadId());
    EXPECT_TRUE(wrongly.empty());
    // The exit event gave the name and the window up: a new start would be the first.
    EXPECT_FALSE(MutexNameTaken(names->mutexName));
    EXPECT_EQ(WindowsOfClass(names->windowClass), 0);
}

TEST(SingleInstance, AnotherProcessWaitsForTheFirstToStartThenHandsOverAndExitsZero) {
    const std::string identifier = UniqueIdentifier("two-processes");
    std::vector<Received> received;
    auto first = BuildApp(identifier, received);
    ASSERT_TRUE(first) << first.error();

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path helper = std::filesystem::path(self).parent_path() / "single_instance_helper.exe";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pinnacove-second-start-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    // The quotes keep a helper path with spaces, and "two words", as single arguments. The
    // identifier comes first because the helper reads it from argv[1].
    std::wstring commandLine =
        L"\"" + helper.wstring() + L"\" " + Utf8ToWide(identifier) + L" alpha \"two words\" \u542F\u52A8\u53F0";
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. The
    // folder passed here is the one the callback must later report.
    ASSERT_TRUE(CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                               &startup, &info))
        << "cannot start " << helper.string() << ": error " << GetLastError();
    win32::UniqueHandle process(info.hProcess);
    win32::UniqueHandle thread(info.hThread);

    // This instance reads no messages yet: the later start has to keep waiting for it, past
    // at least one timed-out try, rather than give up or take over.
    EXPECT_EQ(WaitForSingleObject(process.Get(), 1500), static_cast<DWORD>(WAIT_TIMEOUT));
    {
        // The callback does not end this app, so Run lasts until the helper has ended, or 30
        // seconds at most.
        const ExitWhen exitWhen((*first)->Handle(), process.Get(), 30s);
        EXPECT_EQ((*first)->Run(), 0) << "the later start never ended";
    }
    DWORD exitCode = 1234;
    // The exit code stays readable after the process has ended because `process` still holds its
    // handle.
    ASSERT_TRUE(GetExitCodeProcess(process.Get(), &exitCode));
    EXPECT_EQ(exitCode, 0u) << "2: its build failed otherwise, 3: it became the first instance";

    // One start, one callback, even though a timed-out try may have arrived as well.
    ASSERT_EQ(received.size(), 1u);
    // Leaves out the first argument, the helper's own path.
    const std::vector<std::string> args(received[0].args.begin() + 1, received[0].args.end());
    EXPECT_EQ(args, (std::vector<std::string>{identifier, "alpha", "two words", "启动台"}));
    EXPECT_EQ(std::filesystem::path(received[0].cwd), folder);
    EXPECT_EQ(received[0].thread, GetCurrentThreadId());
    std::error_code ignored;
    // Done after the helper has ended, since Windows keeps a folder in place while a process has
    // it as its current one. The error code form keeps a failed removal from throwing.
    std::filesystem::remove(folder, ignored);
}

TEST(SingleInstance, RefusesMessagesThatAreNotAWellFormedStart) {
    const std::string identifier = UniqueIdentifier("strict");
    const auto names = framework::SingleInstanceNamesForThisUser(identifier);
    ASSERT_TRUE(names) << names.error();
    std::vector<Received> received;
    std::vector<LRESULT> replies;
    const auto valid = framework::EncodeSecondStart({{"pinnacove.exe", "--hidden"}, "C:\\users", 77});
    // The hook runs inside the build, when the plug-in's window already exists, so it can be found
    // by class. What the lambda captures by reference is still alive then.
    auto app = BuildApp(identifier, received, {}, [&](const AppHandle& handle) {
        HWND window = FindWindowExW(HWND_MESSAGE, nullptr, Utf8ToWide(names->windowClass).c_str(), nullptr);
        const auto send = [&](ULONG_PTR format, const void* data, DWORD size) {
            // The structure takes a non-const pointer, hence the cast. The window belongs to this
            // thread, so SendMessageW calls its procedure directly and the reply is there on
            // return, without a running loop.
            COPYDATASTRUCT copy{format, size, const_cast<void*>(data)};
            replies.push_back(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
        };
        // Read as a header, these bytes claim 4294967295 arguments.
        const std::vector<std::uint8_t> garbage(64, 0xFF);
        std::vector<std::uint8_t> oversized(framework::kMaxSecondStartBytes + 1, 0);
        send(framework::kSecondStartFormat + 1, valid.data(), static_cast<DWORD>(valid.size()));
        send(framework::kSecondStartFormat, garbage.data(), static_cast<DWORD>(garbage.size()));
        send(framework::kSecondStartFormat, oversized.data(), static_cast<DWORD>(oversized.size()));
        send(framework::kSecondStartFormat, nullptr, 0);
        // The bytes are valid but the stated size is one short, so the last argument runs past the
        // end.
        send(framework::kSecondStartFormat, valid.data(), static_cast<DWORD>(valid.size()) - 1);
        send(framework::kSecondStartFormat, valid.data(), static_cast<DWORD>(valid.size()));
        send(framework::kSecondStartFormat, valid.data(), static_cast<DWORD>(valid.size()));  // a retry
        // Queued behind the deliveries, so it ends the loop after them.
        handle.Exit(0);
        return Status{};
    });
    ASSERT_TRUE(app) << app.error();
    EXPECT_EQ((*app)->Run(), 0);
    // Five refusals, then the valid message and its retry, both accepted: a sender that tries
    // again must still learn that its start has arrived.
    EXPECT_EQ(replies, (std::vector<LRESULT>{FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, TRUE}));
    // The two accepted messages carry the same token, 77, and lead to a single callback.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].args, (std::vector<std::string>{"pinnacove.exe", "--hidden"}));
    EXPECT_EQ(received[0].cwd, "C:\\users");
}

}  // namespace
}  // namespace pinnacove
