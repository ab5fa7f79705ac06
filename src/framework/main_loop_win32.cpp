#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>

#include "base/win32/handles.h"
#include "framework/main_loop.h"

namespace pinnacove::framework {
namespace {

constexpr UINT kRunTaskMessage = WM_APP + 1;
constexpr wchar_t kTaskWindowClass[] = L"PinnacoveMainLoopTasks";

// Owns the message-only window through which other threads hand tasks to the main thread.
// Run() and the window procedure run on the main thread; Post() from anywhere.
class Win32MainLoop final : public MainLoop {
public:
    Win32MainLoop() {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = &Win32MainLoop::WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kTaskWindowClass;
        RegisterClassExW(&wc);
        m_mainThread = GetCurrentThreadId();
        m_window.Reset(
            CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr));
    }

    ~Win32MainLoop() override {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        // Tasks still queued for our window die with it; free what they own. Only our
        // window's messages: other windows of the thread may use the same message number.
        if (m_window) {
            MSG msg;
            while (PeekMessageW(&msg, m_window.Get(), kRunTaskMessage, kRunTaskMessage, PM_REMOVE)) {
                delete reinterpret_cast<Task*>(msg.lParam);
            }
            m_window.Reset();
        }
    }

    void Post(Task task) override {
        std::lock_guard lock(m_mutex);
        if (m_finished || !m_window) return;
        auto* owned = new Task(std::move(task));
        if (!PostMessageW(m_window.Get(), kRunTaskMessage, 0, reinterpret_cast<LPARAM>(owned))) {
            // The queue is full or the window is gone: the task must not leak.
            delete owned;
            std::fprintf(stderr, "Warning: Failed to post a task to the main thread: error %lu\n", GetLastError());
        }
    }

    bool IsMainThread() const noexcept override { return GetCurrentThreadId() == m_mainThread; }

    int Run() override {
        m_mainThread = GetCurrentThreadId();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (m_quitRequested.load()) break;
        }
        std::lock_guard lock(m_mutex);
        m_finished = true;
        return m_exitCode.load();
    }

    void Quit(int exitCode) override {
        if (!m_quitRequested.exchange(true)) m_exitCode.store(exitCode);
        // Wake the loop; PostThreadMessage reaches GetMessage even without a window.
        PostThreadMessageW(m_mainThread, WM_NULL, 0, 0);
    }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == kRunTaskMessage) {
            std::unique_ptr<Task> task(reinterpret_cast<Task*>(lp));
            // An exception must not unwind through the system's window procedure.
            try {
                (*task)();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "Warning: Failed to run a main-thread task: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "Warning: Failed to run a main-thread task\n");
            }
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    win32::UniqueHwnd m_window;
    DWORD m_mainThread = 0;
    std::mutex m_mutex;
    bool m_finished = false;
    std::atomic<bool> m_quitRequested{false};
    std::atomic<int> m_exitCode{0};
};

}  // namespace

std::unique_ptr<MainLoop> CreateWin32MainLoop() {
    return std::make_unique<Win32MainLoop>();
}

}  // namespace pinnacove::framework
