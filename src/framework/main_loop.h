#pragma once
// MainLoop: the main thread's event loop. On Windows it is the Win32 message loop, with a
// message-only window that receives posted tasks; natively a plain task queue, so that the
// logic above it runs in tests without windows.
#include <functional>
#include <memory>
#include <string>

#include "base/fatal.h"

namespace pinnacove::framework {

class MainLoop {
public:
    using Task = std::function<void()>;
    virtual ~MainLoop() = default;

    // Queues `task` for the main thread; callable from any thread. Tasks posted after the
    // loop has ended are dropped.
    virtual void Post(Task task) = 0;
    virtual bool IsMainThread() const noexcept = 0;
    // Runs the loop on the calling thread (which becomes the main thread) until Quit.
    virtual int Run() = 0;
    virtual void Quit(int exitCode) = 0;

    // Runs `task` now when already on the main thread, else posts it.
    void RunOrPost(Task task) {
        if (IsMainThread()) {
            task();
        } else {
            Post(std::move(task));
        }
    }
};

std::unique_ptr<MainLoop> CreatePortableMainLoop();
#ifdef _WIN32
std::unique_ptr<MainLoop> CreateWin32MainLoop();
#endif

// Stops the process when called off the main thread: window and web-view code only works
// there. Unlike assert, the check stays in release builds.
inline void CheckOnMainThread(const MainLoop& loop, const char* function) {
    if (!loop.IsMainThread()) FatalError(std::string(function) + " must run on the main thread");
}

}  // namespace pinnacove::framework
