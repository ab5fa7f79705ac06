#pragma once
// The "single-instance" plug-in (Windows): the first start of the app holds a per-user named
// mutex and a hidden window; a later start hands its arguments and working folder to that
// window and ends before it creates any window of its own.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "base/win32/window_class.h"
#include "framework/app.h"
#include "framework/desktop/single_instance_payload.h"
#include "framework/plugin.h"

namespace pinnacove::framework {

// Called in the first instance, on the main thread, once per later start.
using SecondStartCallback = std::function<void(const AppHandle& app, std::vector<std::string> args, std::string cwd)>;

struct SingleInstanceOptions {
    // Ends a later start's process with the given status. Tests replace it; when it returns,
    // Initialize fails so that the build stops.
    std::function<void(int exitCode)> exitProcess;
    // How long a later start keeps trying while the first one is still starting up (its
    // window missing, or its main thread not yet reading messages), and one try's limit.
    std::chrono::milliseconds handOverTime{10'000};
    std::chrono::milliseconds attemptTime{1'000};
};

// The names for the user running this process (from its token's SID).
Result<SingleInstanceNames> SingleInstanceNamesForThisUser(std::string_view identifier);

// Owns, in the first instance, the named mutex and the message-only window that receives
// later starts (WM_COPYDATA), and the starts waiting to be delivered. Runs on the main
// thread: Initialize, the window, the callback and the release at the exit event.
class SingleInstancePlugin final : public Plugin {
public:
    explicit SingleInstancePlugin(SecondStartCallback callback, SingleInstanceOptions options = {});
    ~SingleInstancePlugin() override;

    std::string_view Name() const override { return "single-instance"; }
    Status Initialize(const AppHandle& app) override;
    void OnRunEvent(const AppHandle&, const RunEvent& event) override;

private:
    enum class HandOver { Delivered, Refused, NotYet };

    Status BecomeFirst(const AppHandle& app, const SingleInstanceNames& names);
    HandOver TryHandOver(const std::wstring& windowClass, const std::vector<std::uint8_t>& message) const;
    Status EndThisStart();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnCopyData(HWND hwnd, const COPYDATASTRUCT* data);
    void DeliverOne();
    void Release();

    SecondStartCallback m_callback;
    SingleInstanceOptions m_options;
    // Held from Initialize to the exit event: the app owns this plug-in, so the handle is
    // dropped there to let the app go.
    std::optional<AppHandle> m_app;
    win32::UniqueHandle m_mutex;
    win32::UniqueHwnd m_window;
    std::deque<SecondStart> m_pending;
    std::deque<std::uint64_t> m_recentTokens;
};

}  // namespace pinnacove::framework
