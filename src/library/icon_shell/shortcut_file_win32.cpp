// Shell links through IShellLinkW and IPersistFile. Every step that can fail stops the
// operation with its own text; steps before Save only change the object in memory, so a
// failure leaves the file system as it was.
#include <windows.h>
#include <objbase.h>

#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <array>
#include <string>

#include "base/text_encoding.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "library/icon_shell/shortcut_file.h"

namespace pinnacove::icons {

namespace {

using win32::ComCause;
using win32::ComPtr;

Error Failed(std::string_view action, HRESULT hr) {
    return Err(std::string(action) + ": " + ComCause(hr));
}

class WindowsShortcutLinks final : public ShortcutLinks {
public:
    std::optional<std::string> ReadTarget(const std::string& shortcutPath) override {
        win32::JoinComApartmentForThread();
        ComPtr<IShellLinkW> link;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out())))
            return std::nullopt;
        ComPtr<IPersistFile> file;
        if (FAILED(link->QueryInterface(IID_IPersistFile, file.Out()))) return std::nullopt;
        if (FAILED(file->Load(Utf8ToWide(shortcutPath).c_str(), STGM_READ))) return std::nullopt;
        // The stored target as it is: never Resolve(), so a missing target still reads back,
        // and a longer one comes back cut to the buffer by the shell. The item ID list comes
        // first: it keeps the names in UTF-16, while the link's plain local path may be ANSI
        // only (Wine writes nothing else), which turns names outside the code page into "?".
        if (auto target = IdListPath(link)) return target;
        std::array<wchar_t, MAX_PATH> buffer{};
        if (FAILED(link->GetPath(buffer.data(), static_cast<int>(buffer.size()), nullptr, 0))) return std::nullopt;
        return NonEmpty(buffer);
    }

    Status Create(const std::string& shortcutPath, const ShortcutContent& content) override {
        win32::JoinComApartmentForThread();
        ComPtr<IShellLinkW> link;
        if (HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out());
            FAILED(hr))
            return Failed("Failed to create ShellLink instance", hr);
        if (HRESULT hr = link->SetPath(Utf8ToWide(content.target).c_str()); FAILED(hr))
            return Failed("Failed to set shortcut target path", hr);
        if (auto status = WriteOptions(link, content.arguments, content.workingDirectory); !status) return status;
        // The link goes into a file stream of our own instead of IPersistFile::Save: the bytes
        // are the same, but Wine's file save also starts its menu builder process for every
        // link and waits for it, which made a large import spend most of its time there.
        ComPtr<IPersistStream> persist;
        if (HRESULT hr = link->QueryInterface(IID_IPersistStream, persist.Out()); FAILED(hr))
            return Failed("Failed to cast ShellLink to IPersistStream", hr);
        const std::wstring widePath = Utf8ToWide(shortcutPath);
        HRESULT hr = E_FAIL;
        {
            ComPtr<IStream> stream;
            hr = SHCreateStreamOnFileW(widePath.c_str(), STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE,
                                       stream.OutTyped());
            if (FAILED(hr)) return Failed("Failed to save shortcut file " + shortcutPath, hr);
            hr = persist->Save(stream.Get(), TRUE);
            if (SUCCEEDED(hr)) hr = stream->Commit(STGC_DEFAULT);
        }
        if (FAILED(hr)) {
            // Closed above; a partly written link is no shortcut of ours.
            DeleteFileW(widePath.c_str());
            return Failed("Failed to save shortcut file " + shortcutPath, hr);
        }
        return {};
    }

    Status Update(const std::string& shortcutPath, const std::optional<std::string>& arguments,
                  const std::optional<std::string>& workingDirectory) override {
        win32::JoinComApartmentForThread();
        ComPtr<IShellLinkW> link;
        if (HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out());
            FAILED(hr))
            return Failed("Failed to create ShellLink instance", hr);
        ComPtr<IPersistFile> file;
        if (HRESULT hr = link->QueryInterface(IID_IPersistFile, file.Out()); FAILED(hr))
            return Failed("Failed to cast ShellLink to IPersistFile", hr);
        const std::wstring widePath = Utf8ToWide(shortcutPath);
        if (HRESULT hr = file->Load(widePath.c_str(), STGM_READ); FAILED(hr))
            return Failed("Failed to load shortcut " + shortcutPath, hr);
        if (auto status = WriteOptions(link, arguments, workingDirectory); !status) return status;
        if (HRESULT hr = file->Save(widePath.c_str(), TRUE); FAILED(hr))
            return Failed("Failed to update shortcut " + shortcutPath, hr);
        return {};
    }

private:
    static std::optional<std::string> NonEmpty(const std::array<wchar_t, MAX_PATH>& buffer) {
        std::wstring_view text(buffer.data(), buffer.size());
        text = text.substr(0, text.find(L'\0'));
        if (text.empty()) return std::nullopt;
        return WideToUtf8(text);
    }

    // The file-system path of the link's item ID list; nothing for a link without one or
    // whose item is not in the file system (a Control Panel item, say).
    static std::optional<std::string> IdListPath(const ComPtr<IShellLinkW>& link) {
        PIDLIST_ABSOLUTE raw = nullptr;
        if (link->GetIDList(&raw) != S_OK || raw == nullptr) return std::nullopt;
        const win32::UniqueCoTaskMem<PIDLIST_ABSOLUTE> items(raw);
        std::array<wchar_t, MAX_PATH> buffer{};
        if (!SHGetPathFromIDListW(items.Get(), buffer.data())) return std::nullopt;
        return NonEmpty(buffer);
    }

    static Status WriteOptions(const ComPtr<IShellLinkW>& link, const std::optional<std::string>& arguments,
                               const std::optional<std::string>& workingDirectory) {
        if (arguments) {
            if (HRESULT hr = link->SetArguments(Utf8ToWide(*arguments).c_str()); FAILED(hr))
                return Failed("Failed to set shortcut arguments", hr);
        }
        if (workingDirectory) {
            if (HRESULT hr = link->SetWorkingDirectory(Utf8ToWide(*workingDirectory).c_str()); FAILED(hr))
                return Failed("Failed to set shortcut working directory", hr);
        }
        return {};
    }
};

}  // namespace

ShortcutLinks& SystemShortcutLinks() {
    static WindowsShortcutLinks links;
    return links;
}

}  // namespace pinnacove::icons
