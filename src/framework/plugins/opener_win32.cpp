// The Windows shell behind the opener: addresses go to their scheme's handler through
// ShellExecuteExW, and items are shown selected in an Explorer window.
#include <windows.h>
// After <windows.h>, which they build on.
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "base/win32/window_class.h"
#include "framework/plugins/opener.h"

namespace pinnacove::framework {
namespace {

struct IdListFree {
    void operator()(ITEMIDLIST* list) const noexcept { ILFree(list); }
};
using OwnedIdList = std::unique_ptr<ITEMIDLIST, IdListFree>;

// "explorer.exe /select,<path>": the documented way to show an item selected, used when the
// shell's own call is unavailable. Explorer is named by its full path so that no program
// elsewhere on the search path is started, and the path is one quoted argument.
Status RevealWithExplorer(const std::filesystem::path& path) {
    std::wstring windows(MAX_PATH, L'\0');
    const UINT length = GetWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
    if (length == 0 || length >= windows.size())
        return Err("Failed to reveal `" + PathToUtf8(path) + "`: " + win32::SystemErrorText(GetLastError()));
    windows.resize(length);
    const std::wstring explorer = windows + L"\\explorer.exe";
    std::wstring commandLine = QuoteWindowsArgument(explorer) + L" /select," + QuoteWindowsArgument(path.wstring());
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(explorer.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return Err("Failed to reveal `" + PathToUtf8(path) + "`: " + win32::SystemErrorText(GetLastError()));
    }
    // Nothing waits for Explorer; its handles are let go at once.
    win32::UniqueHandle processHandle(process.hProcess);
    win32::UniqueHandle threadHandle(process.hThread);
    return {};
}

class ShellOpener final : public SystemOpener {
public:
    Status OpenUrl(const std::string& url) override {
        win32::ScopedComInit apartment;  // the shell's handlers may use COM on this thread
        const std::wstring wide = Utf8ToWide(url);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        // NOASYNC: this pool thread may end its COM use right after the call returns.
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = wide.c_str();
        info.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteExW(&info))
            return Err("Failed to open URL `" + url + "`: " + win32::SystemErrorText(GetLastError()));
        return {};
    }

    Status RevealInFolder(const std::filesystem::path& path) override {
        win32::ScopedComInit apartment;
        OwnedIdList item(ILCreateFromPathW(path.c_str()));
        if (item) {
            const HRESULT hr = SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0);
            if (SUCCEEDED(hr)) return {};
        }
        return RevealWithExplorer(path);
    }
};

}  // namespace

std::shared_ptr<SystemOpener> CreateSystemOpener() {
    return std::make_shared<ShellOpener>();
}

}  // namespace pinnacove::framework
