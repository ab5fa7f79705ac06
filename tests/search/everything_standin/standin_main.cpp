// A stand-in for the Everything engine, for tests: Everything.exe answering the engine's public
// window-message protocol from a fixture, on the same (Wine) desktop as the program under test.
// Its byte handling is written here on its own, apart from our SDK library's, so that the two
// cannot share a mistake unnoticed (the protocol tests pin both to the documented layouts).
//
// Started as "Everything.exe -startup" or with no argument (anything else exits with code 2).
// It reads "Everything.fixture" beside itself, UTF-8, one setting a line, '#' starts a comment;
// the file is read again whenever its write time changes, so a test may switch modes:
//   mode <m>            normal | never_reply | hung | stale | twice | slow | refuse | not_running
//                       (never_reply: queries are taken and never answered; hung: the first
//                       query or command the window gets never returns, and the engine takes
//                       no message after it, as a hung engine does; stale: answered
//                       after slow_ms with the id of the caller's previous query; twice: every
//                       answer sent two times; slow: answered after slow_ms; refuse: the
//                       WM_COPYDATA query returns FALSE; not_running: no window at all)
//   slow_ms <n>         delay of slow and stale answers (default 500)
//   window_delay_ms <n> the engine window appears this long after start (default 0)
//   db_loading_ms <n>   "database loaded" turns true this long after start (default 0)
//   major_version <n>   answered to the major-version command (default 1)
//   max_reply_bytes <n> an answer holds only the results that fit in n bytes (default 2,000,000:
//                       Wine delivers no larger message between processes); the total stays whole
//   root <folder>       a real folder walked (recursively) at load; its files and folders match
//                       when their name (or, with match-path, their path) holds the search text
//   set <word> <count>  a generated set: the search text <word> matches <count> files named
//                       <word>-<6-digit index>.txt in C:\standin\<word>
//   runcount <path> <n> a stored run count
//   log <file>          the call log (default Everything.calls.log beside the exe)
// The call log gets one line per message the engine receives and per answer it sends:
//   query2 reply_message=<id> search=<text> search_flags=0x<f> offset=<n> max=<n> request_flags=0x<f> sort=<n>
//   dropped reply_message=<id>        (a query replaced by a newer one from the same window)
//   reply reply_message=<id> items=<n> total=<n> bytes=<n> build_ms=<n> send_ms=<n> [capped]
//   ipc command=<n> answer=<n>        inc_run_count path=<path> count=<n>
//   refused reply_message=<id>        start args=<text>        hung
// Queries from one reply window are answered in order; only the newest one waiting is answered.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kWindowClass[] = L"EVERYTHING_TASKBAR_NOTIFICATION";
constexpr UINT kIpcMessage = WM_USER;
constexpr ULONG_PTR kQuery2W = 18;
constexpr ULONG_PTR kIncRunCountW = 24;
constexpr UINT kWorkMessage = WM_APP + 1;
// Wine 8 does not deliver a message carrying more than 2 MiB between processes (measured: 2,082,420
// bytes arrive, 2,105,220 do not), so by default an answer holds only the results that fit.
constexpr std::size_t kDefaultMaxReplyBytes = 2000000;
constexpr DWORD kSupportedFields = 0x1 | 0x2 | 0x4 | 0x400 | 0x2000 | 0x4000 | 0x8000;

enum class Mode { Normal, NeverReply, Hung, Stale, Twice, Slow, Refuse, NotRunning };

struct Entry {
    std::wstring name;
    std::wstring path;
    bool folder = false;
};

struct Fixture {
    Mode mode = Mode::Normal;
    DWORD slowMs = 500;
    DWORD windowDelayMs = 0;
    DWORD dbLoadingMs = 0;
    DWORD majorVersion = 1;
    std::size_t maxReplyBytes = kDefaultMaxReplyBytes;
    std::vector<Entry> entries;
    std::vector<std::pair<std::wstring, DWORD>> sets;
    std::wstring logPath;
};

struct Pending {
    DWORD replyMessage = 0;
    DWORD searchFlags = 0;
    DWORD offset = 0;
    DWORD max = 0;
    DWORD requestFlags = 0;
    DWORD sort = 0;
    std::wstring search;
    ULONGLONG due = 0;
};

std::wstring g_folder;
std::wstring g_fixturePath;
FILETIME g_fixtureStamp{};
Fixture g_fixture;
std::map<std::wstring, DWORD> g_runCounts;  // by lower-cased path
std::map<HWND, Pending> g_pending;          // the newest waiting query of each reply window
std::map<HWND, DWORD> g_lastReplyMessage;   // for stale answers
ULONGLONG g_started = 0;
HWND g_window = nullptr;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

void Log(const std::string& line) {
    const std::wstring path = g_fixture.logPath.empty() ? g_folder + L"Everything.calls.log" : g_fixture.logPath;
    FILE* file = _wfopen(path.c_str(), L"ab");
    if (file == nullptr) return;
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

void Walk(const std::wstring& folder, std::vector<Entry>& out) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool folderEntry = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        out.push_back({name, folder, folderEntry});
        if (folderEntry) Walk(folder + L"\\" + name, out);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

DWORD Number(const std::string& text, DWORD fallback) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    return end != text.c_str() ? static_cast<DWORD>(value) : fallback;
}

void LoadFixture() {
    Fixture next;
    FILE* file = _wfopen(g_fixturePath.c_str(), L"rb");
    if (file != nullptr) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
            std::string line = buffer;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            const auto space = line.find(' ');
            const std::string key = line.substr(0, space);
            const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
            if (key == "mode") {
                const std::pair<const char*, Mode> modes[] = {
                    {"normal", Mode::Normal}, {"never_reply", Mode::NeverReply},
                    {"hung", Mode::Hung},     {"stale", Mode::Stale},
                    {"twice", Mode::Twice},   {"slow", Mode::Slow},
                    {"refuse", Mode::Refuse}, {"not_running", Mode::NotRunning}};
                for (const auto& [name, mode] : modes) {
                    if (value == name) next.mode = mode;
                }
            } else if (key == "slow_ms") {
                next.slowMs = Number(value, next.slowMs);
            } else if (key == "window_delay_ms") {
                next.windowDelayMs = Number(value, 0);
            } else if (key == "db_loading_ms") {
                next.dbLoadingMs = Number(value, 0);
            } else if (key == "max_reply_bytes") {
                next.maxReplyBytes = Number(value, static_cast<DWORD>(kDefaultMaxReplyBytes));
            } else if (key == "major_version") {
                next.majorVersion = Number(value, 1);
            } else if (key == "root") {
                Walk(Wide(value), next.entries);
            } else if (key == "set") {
                const auto gap = value.rfind(' ');
                if (gap != std::string::npos)
                    next.sets.emplace_back(Wide(value.substr(0, gap)), Number(value.substr(gap + 1), 0));
            } else if (key == "runcount") {
                const auto gap = value.rfind(' ');
                if (gap != std::string::npos)
                    g_runCounts[Lower(Wide(value.substr(0, gap)))] = Number(value.substr(gap + 1), 0);
            } else if (key == "log") {
                next.logPath = Wide(value);
            }
        }
        std::fclose(file);
    }
    std::stable_sort(next.entries.begin(), next.entries.end(),
                     [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); });
    g_fixture = std::move(next);
}

void ReloadFixtureIfChanged() {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(g_fixturePath.c_str(), GetFileExInfoStandard, &data)) return;
    if (CompareFileTime(&data.ftLastWriteTime, &g_fixtureStamp) == 0) return;
    g_fixtureStamp = data.ftLastWriteTime;
    LoadFixture();
}

// The text with the first occurrence of the search wrapped in '*' (a literal '*' doubled).
std::wstring Highlight(const std::wstring& text, const std::wstring& search) {
    std::wstring escaped;
    for (wchar_t c : text) {
        escaped += c;
        if (c == L'*') escaped += L'*';
    }
    if (search.empty()) return escaped;
    const auto at = Lower(escaped).find(Lower(search));
    if (at == std::wstring::npos) return escaped;
    return escaped.substr(0, at) + L"*" + escaped.substr(at, search.size()) + L"*" + escaped.substr(at + search.size());
}

bool Matches(const Entry& entry, const Pending& q) {
    if (q.search.empty()) return true;
    const bool matchCase = (q.searchFlags & 0x1) != 0;
    const std::wstring haystack = (q.searchFlags & 0x4) ? entry.path + L"\\" + entry.name : entry.name;
    return matchCase ? haystack.find(q.search) != std::wstring::npos
                     : Lower(haystack).find(Lower(q.search)) != std::wstring::npos;
}

// Little-endian list building, independent of the library's reader.
struct Out {
    std::vector<std::uint8_t> bytes;
    void Dword(DWORD v) {
        for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<std::uint8_t>(v >> s));
    }
    void PatchDword(std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void Text(const std::wstring& t) {
        Dword(static_cast<DWORD>(t.size()));
        const std::size_t at = bytes.size();
        bytes.resize(at + (t.size() + 1) * 2);
        std::memcpy(bytes.data() + at, t.c_str(), (t.size() + 1) * 2);
    }
};

std::vector<std::uint8_t> BuildList(const Pending& q, DWORD& items, DWORD& total, bool& capped) {
    std::vector<const Entry*> walked;
    for (const Entry& e : g_fixture.entries) {
        if (Matches(e, q)) walked.push_back(&e);
    }
    DWORD generated = 0;
    std::wstring setWord;
    const std::wstring search = Lower(q.search);
    for (const auto& [word, count] : g_fixture.sets) {
        if (!search.empty() && Lower(word) == search) {
            generated = count;
            setWord = word;
        }
    }
    const unsigned long long all = walked.size() + static_cast<unsigned long long>(generated);
    total = static_cast<DWORD>(std::min<unsigned long long>(all, 0xFFFFFFFF));
    const unsigned long long first = std::min<unsigned long long>(q.offset, all);
    const unsigned long long last = std::min<unsigned long long>(all, first + q.max);
    const DWORD fields = q.requestFlags & kSupportedFields;

    // Item data first, then the header and the table in front of it.
    Out data;
    std::vector<std::pair<DWORD, DWORD>> table;  // flags, offset within data
    data.bytes.reserve(static_cast<std::size_t>(std::min<unsigned long long>(last - first, 200000)) * 120);
    wchar_t number[16];
    capped = false;
    for (unsigned long long i = first; i < last; ++i) {
        Entry made;
        const Entry* entry = nullptr;
        if (i < walked.size()) {
            entry = walked[i];
        } else {
            std::swprintf(number, 16, L"%06llu", i - walked.size());
            made = {setWord + L"-" + number + L".txt", L"C:\\standin\\" + setWord, false};
            entry = &made;
        }
        const std::size_t before = data.bytes.size();
        const std::wstring full = entry->path.empty() ? entry->name : entry->path + L"\\" + entry->name;
        if (fields & 0x1) data.Text(entry->name);
        if (fields & 0x2) data.Text(entry->path);
        if (fields & 0x4) data.Text(full);
        if (fields & 0x400) {
            const auto found = g_runCounts.find(Lower(full));
            data.Dword(found != g_runCounts.end() ? found->second : 0);
        }
        if (fields & 0x2000) data.Text(Highlight(entry->name, q.search));
        if (fields & 0x4000) data.Text(Highlight(entry->path, (q.searchFlags & 0x4) ? q.search : std::wstring()));
        if (fields & 0x8000) data.Text(Highlight(full, q.search));
        if (20 + (table.size() + 1) * 8 + data.bytes.size() > g_fixture.maxReplyBytes) {
            data.bytes.resize(before);
            capped = true;
            break;
        }
        table.emplace_back(entry->folder ? 0x1 : 0x0, static_cast<DWORD>(before));
    }
    items = static_cast<DWORD>(table.size());

    Out out;
    const std::size_t dataStart = 20 + table.size() * 8;
    out.bytes.reserve(dataStart + data.bytes.size());
    out.Dword(total);
    out.Dword(items);
    out.Dword(q.offset);
    out.Dword(fields);
    out.Dword(q.sort);
    for (const auto& [flags, offset] : table) {
        out.Dword(flags);
        out.Dword(static_cast<DWORD>(dataStart + offset));
    }
    out.bytes.insert(out.bytes.end(), data.bytes.begin(), data.bytes.end());
    return std::move(out.bytes);
}

void Answer(HWND replyWindow, const Pending& q) {
    DWORD items = 0;
    DWORD total = 0;
    bool capped = false;
    const ULONGLONG built = GetTickCount64();
    std::vector<std::uint8_t> bytes = BuildList(q, items, total, capped);
    const ULONGLONG sent = GetTickCount64();
    DWORD id = q.replyMessage;
    if (g_fixture.mode == Mode::Stale) {
        const auto previous = g_lastReplyMessage.find(replyWindow);
        id = previous != g_lastReplyMessage.end() && previous->second != q.replyMessage ? previous->second
                                                                                        : q.replyMessage - 1;
    }
    COPYDATASTRUCT data{};
    data.dwData = id;
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.data();
    const int times = g_fixture.mode == Mode::Twice ? 2 : 1;
    for (int i = 0; i < times; ++i) {
        // A caller that stopped pumping must not hang the engine.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(replyWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(g_window),
                            reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 10000, &ignored);
    }
    Log("reply reply_message=" + std::to_string(id) + " items=" + std::to_string(items) + " total=" +
        std::to_string(total) + " bytes=" + std::to_string(bytes.size()) + " build_ms=" + std::to_string(sent - built) +
        " send_ms=" + std::to_string(GetTickCount64() - sent) + (capped ? " capped" : ""));
}

void DoDueWork() {
    const ULONGLONG now = GetTickCount64();
    ULONGLONG nextDue = 0;
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        if (it->second.due <= now) {
            const HWND window = it->first;
            const Pending q = it->second;
            it = g_pending.erase(it);
            Answer(window, q);
            g_lastReplyMessage[window] = q.replyMessage;
        } else {
            nextDue = nextDue == 0 ? it->second.due : std::min(nextDue, it->second.due);
            ++it;
        }
    }
    if (nextDue != 0) SetTimer(g_window, 1, static_cast<UINT>(nextDue - now), nullptr);
}

LRESULT TakeQuery(HWND sender, const COPYDATASTRUCT& data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data.lpData);
    if (bytes == nullptr || data.cbData < 30 || (data.cbData - 28) % 2 != 0) return FALSE;
    auto dword = [bytes](std::size_t at) {
        DWORD v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    Pending q;
    const DWORD replyWindow = dword(0);
    q.replyMessage = dword(4);
    q.searchFlags = dword(8);
    q.offset = dword(12);
    q.max = dword(16);
    q.requestFlags = dword(20);
    q.sort = dword(24);
    const std::size_t units = (data.cbData - 28) / 2;
    std::wstring text(units, L'\0');
    std::memcpy(text.data(), bytes + 28, units * 2);
    if (text.back() != L'\0') return FALSE;
    text.resize(std::wcslen(text.c_str()));
    q.search = text;
    char flags[64];
    std::snprintf(flags, sizeof flags, " search_flags=0x%lx", static_cast<unsigned long>(q.searchFlags));
    char request[32];
    std::snprintf(request, sizeof request, " request_flags=0x%lx", static_cast<unsigned long>(q.requestFlags));
    Log("query2 reply_message=" + std::to_string(q.replyMessage) + " search=" + Utf8(q.search) + flags + " offset=" +
        std::to_string(q.offset) + " max=" + std::to_string(q.max) + request + " sort=" + std::to_string(q.sort));
    if (g_fixture.mode == Mode::Refuse) {
        Log("refused reply_message=" + std::to_string(q.replyMessage));
        return FALSE;
    }
    if (g_fixture.mode == Mode::NeverReply) return TRUE;
    // Handles are 32-bit values, sign-extended into a pointer.
    HWND target = reinterpret_cast<HWND>(static_cast<INT_PTR>(static_cast<LONG>(replyWindow)));
    (void)sender;
    const auto waiting = g_pending.find(target);
    if (waiting != g_pending.end()) Log("dropped reply_message=" + std::to_string(waiting->second.replyMessage));
    const bool late = g_fixture.mode == Mode::Slow || g_fixture.mode == Mode::Stale;
    q.due = GetTickCount64() + (late ? g_fixture.slowMs : 0);
    g_pending[target] = q;
    // Never answered inside the sender's call: the work runs from this thread's queue.
    PostMessageW(g_window, kWorkMessage, 0, 0);
    return TRUE;
}

// A hung engine: its thread stops in the middle of a message and never pumps again (until the
// test ends the process).
void HangIfAsked() {
    if (g_fixture.mode != Mode::Hung) return;
    Log("hung");
    Sleep(INFINITE);
}

LRESULT CALLBACK EngineProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPYDATA: {
            ReloadFixtureIfChanged();
            HangIfAsked();
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (data == nullptr) return FALSE;
            if (data->dwData == kQuery2W) return TakeQuery(reinterpret_cast<HWND>(wParam), *data);
            if (data->dwData == kIncRunCountW && data->lpData != nullptr && data->cbData >= 2) {
                std::wstring path(static_cast<const wchar_t*>(data->lpData), data->cbData / 2);
                path.resize(wcsnlen(path.c_str(), path.size()));
                const DWORD count = ++g_runCounts[Lower(path)];
                Log("inc_run_count path=" + Utf8(path) + " count=" + std::to_string(count));
                return count;
            }
            return FALSE;
        }
        case kIpcMessage: {
            ReloadFixtureIfChanged();
            HangIfAsked();
            LRESULT answer = 0;
            switch (wParam) {
                case 0:
                    answer = g_fixture.majorVersion;
                    break;
                case 1:
                    answer = 4;
                    break;
                case 2:
                    answer = 1;
                    break;
                case 3:
                    answer = 1;
                    break;
                case 4:
                    PostQuitMessage(0);
                    answer = 1;
                    break;
                case 401:
                    answer = GetTickCount64() - g_started >= g_fixture.dbLoadingMs ? 1 : 0;
                    break;
                default:
                    break;
            }
            Log("ipc command=" + std::to_string(wParam) + " answer=" + std::to_string(answer));
            return answer;
        }
        case kWorkMessage:
        case WM_TIMER:
            if (message == WM_TIMER) KillTimer(window, 1);
            DoDueWork();
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    g_started = GetTickCount64();
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    g_folder.assign(self, n);
    g_folder.resize(g_folder.find_last_of(L"\\/") + 1);
    g_fixturePath = g_folder + L"Everything.fixture";
    ReloadFixtureIfChanged();

    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring args;
    for (int i = 1; i < argc; ++i) args += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
    LocalFree(argv);
    Log("start args=" + Utf8(args));
    if (argc > 2 || (argc == 2 && args != L"-startup")) return 2;

    if (g_fixture.windowDelayMs > 0) Sleep(g_fixture.windowDelayMs);
    if (g_fixture.mode == Mode::NotRunning) {
        // Alive, unreachable: wait until ended from outside.
        Sleep(INFINITE);
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = EngineProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&wc)) return 3;
    // A hidden top-level window: FindWindow does not see message-only windows.
    g_window = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (g_window == nullptr) return 4;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    Log("exit");
    return 0;
}
