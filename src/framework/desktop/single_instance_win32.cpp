/*
 * Decides at start-up whether this process is the first instance and, if it is not, passes its
 * command line on and ends. Creating the named mutex settles the question: the creator opens a
 * message-only window, while a process that finds the mutex present sends its encoded start to
 * that window, retrying with growing pauses. In the first instance the window procedure decodes
 * and queues the start, answers the sender, and posts itself a message that later runs the
 * callback. Release takes down the window before the mutex.
 */
#include <windows.h>
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "base/random.h"
#include "base/text_encoding.h"
#include "framework/desktop/single_instance.h"

namespace pinnacove::framework {
namespace {

// Clear of WM_APP + 1, the main loop's task message, which the loop sweeps from the whole
// thread queue when it is destroyed.
constexpr UINT kDeliverMessage = WM_APP + 0x120;
// Bounds the memory spent on spotting repeats: the 17th token pushes out the first.
constexpr std::size_t kRememberedTokens = 16;
constexpr std::chrono::milliseconds kFirstRetryDelay{50};
constexpr std::chrono::milliseconds kLongestRetryDelay{800};

// The SID text is the same in every process of one user, so separate starts arrive at the same
// names without talking to each other.
Result<std::string> CurrentUserSid() {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
        return Err("cannot open the process token: " + win32::SystemErrorText(GetLastError()));
    }
    win32::UniqueHandle token(rawToken);
    DWORD size = 0;
    // Called without a buffer, this is expected to fail and only report the size needed; a size
    // still at zero is the real failure.
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return Err("cannot read the token's user: " + win32::SystemErrorText(GetLastError()));
    std::vector<std::uint8_t> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) {
        return Err("cannot read the token's user: " + win32::SystemErrorText(GetLastError()));
    }
    win32::UniqueLocal<wchar_t*> text;
    // The SID pointer leads into `buffer`, which must stay alive until the text is made.
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, text.Out())) {
        return Err("cannot write the user's SID: " + win32::SystemErrorText(GetLastError()));
    }
    return WideToUtf8(text.Get());
}

// Gathers what it can: if the command line cannot be split or the folder cannot be read, that part
// stays empty and the start is still handed over.
SecondStart ThisStart() {
    SecondStart start;
    int count = 0;
    if (const win32::UniqueLocal<wchar_t**> argv{CommandLineToArgvW(GetCommandLineW(), &count)}) {
        for (int i = 0; i < count; ++i) start.args.push_back(WideToUtf8(argv.Get()[i]));
    }
    // This call counts the terminator and the next one does not: for "C:\Work" `size` is 8 and
    // `written` is 7. If the folder has become longer in between, `written` is not below `size`
    // and the text is dropped.
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size > 0) {
        std::wstring cwd(size, L'\0');
        const DWORD written = GetCurrentDirectoryW(size, cwd.data());
        cwd.resize(written < size ? written : 0);
        start.cwd = WideToUtf8(cwd);
    }
    if (!FillRandom(&start.token, sizeof(start.token))) {
        // Without random bytes, the process id in the upper half and the uptime in milliseconds
        // keep tokens of different starts apart.
        start.token = (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64();
    }
    return start;
}

// ExitProcess does not unwind the stack, so no destructor of a local object runs. The flush first
// writes out what is still buffered in the C streams.
void ExitNow(int code) {
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(code));
}

}  // namespace

Result<SingleInstanceNames> SingleInstanceNamesForThisUser(std::string_view identifier) {
    auto sid = CurrentUserSid();
    if (!sid) return std::move(sid).takeError();
    return MakeSingleInstanceNames(identifier, *sid);
}

SingleInstancePlugin::SingleInstancePlugin(SecondStartCallback callback, SingleInstanceOptions options)
    : m_callback(std::move(callback)), m_options(std::move(options)) {
    if (!m_options.exitProcess) m_options.exitProcess = &ExitNow;
}

SingleInstancePlugin::~SingleInstancePlugin() {
    Release();
}

// Returns success only in the first instance. Each round tries to create the mutex again before it
// looks for the window, so a start that was waiting becomes the first one when the old instance
// goes away.
Status SingleInstancePlugin::Initialize(const AppHandle& app) {
    auto found = SingleInstanceNamesForThisUser(app.Config().identifier);
    if (!found) return Err("Failed to check for a running instance: " + found.error());
    const SingleInstanceNames names = std::move(found).value();
    const std::wstring mutexName = Utf8ToWide(names.mutexName);
    const std::wstring windowClass = Utf8ToWide(names.windowClass);

    std::vector<std::uint8_t> message;
    const auto deadline = std::chrono::steady_clock::now() + m_options.handOverTime;
    auto delay = kFirstRetryDelay;
    while (true) {
        // Clears any older error, so that the code read after CreateMutexW belongs to that call.
        SetLastError(ERROR_SUCCESS);
        win32::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, mutexName.c_str()));
        if (!mutex) {
            return Err("Failed to create the single-instance mutex `" + names.mutexName +
                       "`: " + win32::SystemErrorText(GetLastError()));
        }
        // No system call may come between the creation and this check, or the code could be
        // overwritten. The mutex is created without an owner: that the name exists is the whole
        // signal, and nobody waits on it.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            m_mutex = std::move(mutex);
            return BecomeFirst(app, names);
        }
        // Not kept while waiting: if the first instance ends meanwhile, the name must vanish
        // so that this start can take over on the next round.
        mutex.Reset();

        // Encoded once and reused, so each retry carries the same token and OnCopyData can
        // recognise it. An encoded start has at least 16 bytes, so an empty vector means it has
        // not been built yet.
        if (message.empty()) message = EncodeSecondStart(ThisStart());
        const HandOver outcome = TryHandOver(windowClass, message);
        if (outcome == HandOver::Delivered) return EndThisStart();
        // A refusal is an answer, so it is not retried; this start ends even though its arguments
        // were not taken.
        if (outcome == HandOver::Refused) {
            std::fprintf(stderr,
                         "Warning: Failed to hand this start over to the running instance: it refused the "
                         "message\n");
            return EndThisStart();
        }
        // Tested after the attempt, so even a `handOverTime` of zero gets one try. A pause of up
        // to 800 ms and a try of up to a second can still begin just before the deadline, so the
        // defaults can take nearly 12 seconds.
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr,
                         "Warning: Failed to hand this start over to the running instance: it did not "
                         "answer\n");
            return EndThisStart();
        }
        std::this_thread::sleep_for(delay);
        // The pauses run 50, 100, 200, 400 and then 800 ms for the rest.
        delay = std::min(delay * 2, kLongestRetryDelay);
    }
}

SingleInstancePlugin::HandOver SingleInstancePlugin::TryHandOver(const std::wstring& windowClass,
                                                                 const std::vector<std::uint8_t>& message) const {
    // Message-only windows are left out of a search among top-level windows, so the search has to
    // name HWND_MESSAGE as the parent.
    HWND target = FindWindowExW(HWND_MESSAGE, nullptr, windowClass.c_str(), nullptr);
    if (!target) return HandOver::NotYet;  // the first start has its mutex but no window yet
    DWORD firstProcess = 0;
    GetWindowThreadProcessId(target, &firstProcess);
    // Only a process that may take the foreground itself can pass that right on, and it is
    // this start that the user just made.
    if (firstProcess != 0) AllowSetForegroundWindow(firstProcess);
    COPYDATASTRUCT data{};
    data.dwData = kSecondStartFormat;
    data.cbData = static_cast<DWORD>(message.size());
    // The cast is needed because `lpData` is not const; the system copies the bytes to the other
    // process, and `message` must live until the send returns.
    data.lpData = const_cast<std::uint8_t*>(message.data());
    DWORD_PTR reply = FALSE;
    const auto timeout = static_cast<UINT>(m_options.attemptTime.count());
    // Zero means no answer came, because of the time limit, a hung thread or a failed send. The
    // message may still be handled later, which is why the retry must be recognisable by its
    // token.
    if (!SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, timeout,
                             &reply)) {
        return HandOver::NotYet;
    }
    return reply == TRUE ? HandOver::Delivered : HandOver::Refused;
}

// ExitNow does not return. The error is for a replaced `exitProcess` that does, and makes
// Initialize fail.
Status SingleInstancePlugin::EndThisStart() {
    m_options.exitProcess(0);
    return Err("another instance is running; this start was handed over to it");
}

// Expects `m_mutex` to hold the new mutex already. Until the window exists, other starts get
// NotYet and keep trying; on failure Release gives the mutex up, so that they do not wait for a
// window that will not come.
Status SingleInstancePlugin::BecomeFirst(const AppHandle& app, const SingleInstanceNames& names) {
    const std::wstring windowClass = Utf8ToWide(names.windowClass);
    if (!win32::EnsureWindowClass(windowClass.c_str(), &SingleInstancePlugin::WindowProc)) {
        Release();
        return Err("Failed to register the single-instance window class: " + win32::SystemErrorText(GetLastError()));
    }
    HWND window = CreateWindowExW(0, windowClass.c_str(), windowClass.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        Release();
        return Err("Failed to create the single-instance window: " + win32::SystemErrorText(GetLastError()));
    }
    m_window.Reset(window);
    // Must be set before this thread next handles messages: without it WindowProc leaves
    // WM_COPYDATA to DefWindowProcW, whose zero the sender reads as a refusal.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Integrity-level filtering would otherwise drop starts of this app run without elevation.
    ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    m_app.emplace(app);
    return {};
}

LRESULT CALLBACK SingleInstancePlugin::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Null while the window is being created and again once Release has cleared it; both cases
    // fall through to the default handling.
    auto* self = reinterpret_cast<SingleInstancePlugin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == WM_COPYDATA) return self->OnCopyData(hwnd, reinterpret_cast<const COPYDATASTRUCT*>(lp));
    if (self && msg == kDeliverMessage) {
        self->DeliverOne();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// The sent bytes are valid only during this call, so decoding copies them into strings. TRUE tells
// the sender that the start is queued or was queued before, not that the callback has run.
LRESULT SingleInstancePlugin::OnCopyData(HWND hwnd, const COPYDATASTRUCT* data) {
    // Any process of the session can send this; nothing in it is trusted before it is read.
    if (!data || data->dwData != kSecondStartFormat) return FALSE;
    // An empty message passes here and is refused by DecodeSecondStart as shorter than its header.
    if (data->cbData > kMaxSecondStartBytes || (data->cbData != 0 && !data->lpData)) return FALSE;
    auto start = DecodeSecondStart({static_cast<const std::uint8_t*>(data->lpData), data->cbData});
    if (!start) {
        std::fprintf(stderr, "Warning: %s\n", start.error().c_str());
        return FALSE;
    }
    // A try that timed out may still arrive after its retry did: one start, one callback.
    if (std::find(m_recentTokens.begin(), m_recentTokens.end(), start->token) != m_recentTokens.end()) return TRUE;
    m_recentTokens.push_back(start->token);
    if (m_recentTokens.size() > kRememberedTokens) m_recentTokens.pop_front();
    // The sender waits until this returns; the callback (which may show windows) runs later.
    m_pending.push_back(std::move(start).value());
    if (!PostMessageW(hwnd, kDeliverMessage, 0, 0)) {
        // Takes back the entry just added, so that each queued start has one posted message to
        // deliver it.
        m_pending.pop_back();
        return FALSE;
    }
    return TRUE;
}

// Delivers one start per posted message, oldest first. The start leaves the queue before the
// callback runs, because a callback that shows a dialog handles messages and can enter this method
// again.
void SingleInstancePlugin::DeliverOne() {
    if (m_pending.empty()) return;
    SecondStart start = std::move(m_pending.front());
    m_pending.pop_front();
    if (m_callback && m_app) m_callback(*m_app, std::move(start.args), std::move(start.cwd));
}

void SingleInstancePlugin::OnRunEvent(const AppHandle&, const RunEvent& event) {
    if (event.kind == RunEventKind::Exit) Release();
}

// Can be called again, and on a plug-in that never became first. Clearing the pointer first keeps
// late messages away from this object. The window goes before the mutex, so a start that then
// creates the mutex does not share the class name with this old window. Starts not yet delivered
// are dropped.
void SingleInstancePlugin::Release() {
    if (m_window) SetWindowLongPtrW(m_window.Get(), GWLP_USERDATA, 0);
    m_window.Reset();
    m_mutex.Reset();
    m_pending.clear();
    m_app.reset();
}

}  // namespace pinnacove::framework
