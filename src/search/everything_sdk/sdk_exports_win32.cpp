// Everything64.dll: the engine's SDK library, written on the engine's public window-message
// protocol (see ipc_protocol.h). It keeps one process-wide query state behind one lock,
// because the status and run-count calls load the same module from other threads while the
// IPC worker queries. It starts no thread of its own (those callers may unload it at any
// time) and only sends: the engine answers a query later, as WM_COPYDATA to the reply
// window, and Everything_IsQueryReply takes that answer in. Only the asynchronous form of
// Everything_QueryW is offered; waiting (TRUE) fails as an invalid call.
//
// Built also without Everything_Reset (SDK_WITHOUT_RESET) and without the three optional
// result exports (SDK_WITHOUT_OPTIONAL), for the loader's tests.
#include <windows.h>

#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "search/everything_sdk/ipc_protocol.h"

namespace ipc = pinnacove::search::everything_ipc;

namespace {

// The library's error codes (Everything_GetLastError).
constexpr DWORD kOk = 0;
constexpr DWORD kErrorMemory = 1;
constexpr DWORD kErrorIpc = 2;
constexpr DWORD kErrorInvalidIndex = 6;
constexpr DWORD kErrorInvalidCall = 7;

constexpr DWORD kDefaultRequestFlags = ipc::kRequestFileName | ipc::kRequestPath;
// How long one message to the engine may take. The engine only takes a query in and answers
// it later, so a sound one returns at once; a hung one must not hold the caller (the IPC
// worker, whose probe callers wait 4 s, or a status query on the start-up's thread).
constexpr UINT kSendTimeoutMs = 2000;
constexpr DWORD kDefaultSort = 1;  // name ascending
constexpr DWORD kAllResults = 0xFFFFFFFF;

struct QueryState {
    std::u16string search;
    bool matchPath = false;
    bool matchCase = false;
    bool matchWholeWord = false;
    bool regex = false;
    DWORD requestFlags = kDefaultRequestFlags;
    DWORD sort = kDefaultSort;
    DWORD offset = 0;
    DWORD max = kAllResults;
    HWND replyWindow = nullptr;
    DWORD replyId = 0;
};

struct Library {
    std::mutex lock;
    QueryState query;
    std::optional<ipc::List2> results;
    DWORD lastError = kOk;
};

Library& State() {
    static Library library;
    return library;
}

HWND FindEngine() {
    return FindWindowW(reinterpret_cast<const wchar_t*>(ipc::kEngineWindowClass), nullptr);
}

void SetError(DWORD code) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    lib.lastError = code;
}

// A message to the engine's window, bounded: nothing when the engine did not take it within
// the bound or is hung (SMTO_ABORTIFHUNG gives up at once on a window that stopped pumping).
// Messages sent to this thread are still handled while it waits, so an earlier reply reaches
// the reply window meanwhile.
std::optional<LRESULT> SendToEngine(HWND engine, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(engine, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) ==
        0) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(result);
}

// A WM_USER command to the engine; nothing when it is not running or does not answer.
std::optional<LRESULT> AskEngine(WPARAM command) {
    HWND engine = FindEngine();
    const auto answer = engine != nullptr ? SendToEngine(engine, ipc::kIpcMessage, command, 0) : std::nullopt;
    SetError(answer ? kOk : kErrorIpc);
    return answer;
}

// The held result at an index, under the lock; null (with the error set) when there is none.
const ipc::ListItem* HeldResult(Library& lib, DWORD index) {
    if (!lib.results) {
        lib.lastError = kErrorInvalidCall;
        return nullptr;
    }
    if (index >= lib.results->items.size()) {
        lib.lastError = kErrorInvalidIndex;
        return nullptr;
    }
    return &lib.results->items[index];
}

void SetFlag(bool QueryState::*flag, BOOL value) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    lib.query.*flag = value != FALSE;
}

template <class T>
void SetField(T QueryState::*field, T value) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    lib.query.*field = value;
}

}  // namespace

#define SDK_EXPORT extern "C" __declspec(dllexport)

SDK_EXPORT void Everything_SetSearchW(LPCWSTR text) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    lib.query.search = text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}
SDK_EXPORT void Everything_SetMatchPath(BOOL enable) {
    SetFlag(&QueryState::matchPath, enable);
}
SDK_EXPORT void Everything_SetMatchCase(BOOL enable) {
    SetFlag(&QueryState::matchCase, enable);
}
SDK_EXPORT void Everything_SetMatchWholeWord(BOOL enable) {
    SetFlag(&QueryState::matchWholeWord, enable);
}
SDK_EXPORT void Everything_SetRegex(BOOL enable) {
    SetFlag(&QueryState::regex, enable);
}
SDK_EXPORT void Everything_SetRequestFlags(DWORD flags) {
    SetField(&QueryState::requestFlags, flags);
}
SDK_EXPORT void Everything_SetSort(DWORD sort) {
    SetField(&QueryState::sort, sort);
}
SDK_EXPORT void Everything_SetOffset(DWORD offset) {
    SetField(&QueryState::offset, offset);
}
SDK_EXPORT void Everything_SetMax(DWORD max) {
    SetField(&QueryState::max, max);
}
SDK_EXPORT void Everything_SetReplyWindow(HWND window) {
    SetField(&QueryState::replyWindow, window);
}
SDK_EXPORT void Everything_SetReplyID(DWORD id) {
    SetField(&QueryState::replyId, id);
}

SDK_EXPORT BOOL Everything_QueryW(BOOL wait) {
    ipc::Query2 query;
    HWND replyWindow = nullptr;
    {
        Library& lib = State();
        std::lock_guard guard(lib.lock);
        if (wait != FALSE || lib.query.replyWindow == nullptr) {
            lib.lastError = kErrorInvalidCall;
            return FALSE;
        }
        const QueryState& q = lib.query;
        replyWindow = q.replyWindow;
        // Window handles are 32 bits wide in every process, which is what the query carries.
        query.replyWindow = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(replyWindow));
        query.replyCopyDataMessage = q.replyId;
        query.searchFlags = (q.matchCase ? ipc::kMatchCase : 0) | (q.matchWholeWord ? ipc::kMatchWholeWord : 0) |
                            (q.matchPath ? ipc::kMatchPath : 0) | (q.regex ? ipc::kRegex : 0);
        query.offset = q.offset;
        query.maxResults = q.max;
        query.requestFlags = q.requestFlags;
        query.sort = q.sort;
        query.search = q.search;
        lib.results.reset();
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ipc::EncodeQuery2(query);
    } catch (const std::bad_alloc&) {
        SetError(kErrorMemory);
        return FALSE;
    }
    HWND engine = FindEngine();
    if (engine == nullptr) {
        SetError(kErrorIpc);
        return FALSE;
    }
    COPYDATASTRUCT data{};
    data.dwData = ipc::kCopyDataQuery2W;
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.data();
    // Sent without the lock held: while this thread waits, the engine may deliver an earlier
    // reply to this thread's window, whose procedure calls Everything_IsQueryReply.
    const auto taken =
        SendToEngine(engine, WM_COPYDATA, reinterpret_cast<WPARAM>(replyWindow), reinterpret_cast<LPARAM>(&data));
    if (!taken || *taken != TRUE) {
        SetError(kErrorIpc);
        return FALSE;
    }
    SetError(kOk);
    return TRUE;
}

SDK_EXPORT BOOL Everything_IsQueryReply(UINT message, WPARAM, LPARAM lParam, DWORD id) {
    if (message != WM_COPYDATA || lParam == 0) return FALSE;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data->dwData != id) return FALSE;
    std::optional<ipc::List2> list;
    try {
        list = ipc::ParseList2(static_cast<const std::uint8_t*>(data->lpData), data->cbData);
    } catch (const std::bad_alloc&) {
        SetError(kErrorMemory);
        return FALSE;
    }
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    if (!list) {
        lib.lastError = kErrorIpc;
        return FALSE;
    }
    lib.results = std::move(list);
    lib.lastError = kOk;
    return TRUE;
}

SDK_EXPORT DWORD Everything_GetNumResults() {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    if (!lib.results) {
        lib.lastError = kErrorInvalidCall;
        return 0;
    }
    return static_cast<DWORD>(lib.results->items.size());
}

SDK_EXPORT DWORD Everything_GetTotResults() {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    if (!lib.results) {
        lib.lastError = kErrorInvalidCall;
        return 0;
    }
    return lib.results->totalItems;
}

// Copies the full path with its NUL, cut to the buffer; the characters written without the
// NUL, or the length needed when no buffer is given.
SDK_EXPORT DWORD Everything_GetResultFullPathNameW(DWORD index, LPWSTR buffer, DWORD size) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    const ipc::ListItem* item = HeldResult(lib, index);
    if (item == nullptr) {
        if (buffer != nullptr && size > 0) buffer[0] = L'\0';
        return 0;
    }
    const std::u16string full = ipc::FullPathOf(*item, lib.results->requestFlags);
    if (buffer == nullptr || size == 0) return static_cast<DWORD>(full.size());
    const DWORD n = full.size() < size ? static_cast<DWORD>(full.size()) : size - 1;
    for (DWORD i = 0; i < n; ++i) buffer[i] = static_cast<wchar_t>(full[i]);
    buffer[n] = L'\0';
    return n;
}

// The texts stay valid until the next query, reset or clean-up.
SDK_EXPORT LPCWSTR Everything_GetResultHighlightedFileNameW(DWORD index) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    const ipc::ListItem* item = HeldResult(lib, index);
    if (item == nullptr || !(lib.results->requestFlags & ipc::kRequestHighlightedFileName)) return nullptr;
    return reinterpret_cast<LPCWSTR>(item->highlightedFileName.c_str());
}

SDK_EXPORT LPCWSTR Everything_GetResultHighlightedPathW(DWORD index) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    const ipc::ListItem* item = HeldResult(lib, index);
    if (item == nullptr || !(lib.results->requestFlags & ipc::kRequestHighlightedPath)) return nullptr;
    return reinterpret_cast<LPCWSTR>(item->highlightedPath.c_str());
}

#ifndef SDK_WITHOUT_OPTIONAL
SDK_EXPORT BOOL Everything_IsFolderResult(DWORD index) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    const ipc::ListItem* item = HeldResult(lib, index);
    return item != nullptr && (item->flags & ipc::kItemFolder) ? TRUE : FALSE;
}

SDK_EXPORT BOOL Everything_IsFileResult(DWORD index) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    const ipc::ListItem* item = HeldResult(lib, index);
    return item != nullptr && !(item->flags & ipc::kItemFolder) ? TRUE : FALSE;
}

SDK_EXPORT DWORD Everything_GetResultRunCount(DWORD index) {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    const ipc::ListItem* item = HeldResult(lib, index);
    return item != nullptr ? item->runCount : 0;
}
#endif

SDK_EXPORT DWORD Everything_GetMajorVersion() {
    const auto answer = AskEngine(ipc::kGetMajorVersion);
    return answer ? static_cast<DWORD>(*answer) : 0;
}

SDK_EXPORT BOOL Everything_IsDBLoaded() {
    const auto answer = AskEngine(ipc::kIsDbLoaded);
    return answer && *answer != 0 ? TRUE : FALSE;
}

SDK_EXPORT DWORD Everything_GetLastError() {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    return lib.lastError;
}

#ifndef SDK_WITHOUT_RESET
SDK_EXPORT void Everything_Reset() {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    lib.query = QueryState{};
    lib.results.reset();
}
#endif

// Frees the query and its results but keeps the last error: callers read it after cleaning up
// from a failed query.
SDK_EXPORT void Everything_CleanUp() {
    Library& lib = State();
    std::lock_guard guard(lib.lock);
    lib.query = QueryState{};
    lib.results.reset();
}

SDK_EXPORT DWORD Everything_IncRunCountFromFileNameW(LPCWSTR fileName) {
    if (fileName == nullptr) {
        SetError(kErrorInvalidCall);
        return 0;
    }
    HWND engine = FindEngine();
    if (engine == nullptr) {
        SetError(kErrorIpc);
        return 0;
    }
    COPYDATASTRUCT data{};
    data.dwData = ipc::kCopyDataIncRunCountW;
    data.cbData = static_cast<DWORD>((wcslen(fileName) + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(fileName);
    const auto count = SendToEngine(engine, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    SetError(count ? kOk : kErrorIpc);
    return count ? static_cast<DWORD>(*count) : 0;
}
