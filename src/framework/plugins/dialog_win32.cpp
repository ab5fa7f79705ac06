// The shell's item dialog behind the dialog plug-in. Every dialog is shown on one thread of
// its own that lives in a single-threaded COM apartment: the dialog runs a modal message
// loop, which must block neither the main loop (the owner window keeps painting and the
// pages keep talking) nor a runtime or pool thread (other commands keep running).
#include <windows.h>
// After <windows.h>, which it builds on.
#include <shobjidl.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "framework/plugins/dialog.h"

namespace pinnacove::framework {
namespace {

constexpr char kShowFailed[] = "Failed to show the open dialog: ";

Error Failed(std::string_view step, HRESULT hr) {
    return Err(std::string(kShowFailed) + std::string(step) + ": " + win32::ComCause(hr));
}

Result<win32::ComPtr<IShellItem>> ShellItem(const std::wstring& path) {
    win32::ComPtr<IShellItem> item;
    const HRESULT hr = SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, item.Out());
    if (FAILED(hr)) return Failed("open the starting folder", hr);
    return item;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Starts the dialog in `defaultPath` (a folder), or in its folder with its name proposed.
void ApplyDefaultPath(IFileOpenDialog& dialog, const std::string& defaultPath) {
    if (defaultPath.empty()) return;
    const std::filesystem::path path = PathFromUtf8(defaultPath);
    const std::wstring wide = path.wstring();
    if (IsFolder(wide)) {
        if (auto folder = ShellItem(wide)) dialog.SetFolder(folder->Get());
        return;
    }
    const std::wstring parent = path.parent_path().wstring();
    if (!parent.empty() && IsFolder(parent)) {
        if (auto folder = ShellItem(parent)) dialog.SetFolder(folder->Get());
    }
    if (path.has_filename()) dialog.SetFileName(path.filename().wstring().c_str());
}

Result<std::string> FileSystemPath(IShellItem& item) {
    win32::UniqueCoTaskMem<wchar_t*> path;
    const HRESULT hr = item.GetDisplayName(SIGDN_FILESYSPATH, path.Out());
    if (FAILED(hr)) return Failed("read the picked path", hr);
    return WideToUtf8(path.Get());
}

// One dialog, start to end, on the dialog thread.
Result<PickedPaths> ShowOpenDialog(const OpenDialogOptions& options, HWND owner) {
    win32::ComPtr<IFileOpenDialog> dialog;
    HRESULT hr =
        CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, dialog.Out());
    if (FAILED(hr)) return Failed("create the dialog", hr);

    FILEOPENDIALOGOPTIONS flags = 0;
    dialog->GetOptions(&flags);
    flags |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST;
    flags |= options.directory ? FOS_PICKFOLDERS : FOS_FILEMUSTEXIST;
    if (options.multiple) flags |= FOS_ALLOWMULTISELECT;
    if (hr = dialog->SetOptions(flags); FAILED(hr)) return Failed("set the dialog's options", hr);
    if (!options.title.empty()) dialog->SetTitle(Utf8ToWide(options.title).c_str());

    // The filter texts (COMDLG_FILTERSPEC) must outlive SetFileTypes' copy, so they are built first.
    std::vector<std::wstring> names;
    std::vector<std::wstring> patterns;
    if (!options.directory) {
        for (const DialogFilter& filter : options.filters) {
            if (filter.extensions.empty()) continue;
            std::wstring pattern;
            for (const std::string& extension : filter.extensions) {
                if (!pattern.empty()) pattern += L';';
                pattern += extension == "*" ? std::wstring(L"*.*") : L"*." + Utf8ToWide(extension);
            }
            names.push_back(Utf8ToWide(filter.name));
            patterns.push_back(std::move(pattern));
        }
    }
    if (!names.empty()) {
        std::vector<COMDLG_FILTERSPEC> specs;
        for (std::size_t i = 0; i < names.size(); ++i) specs.push_back({names[i].c_str(), patterns[i].c_str()});
        dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
        dialog->SetFileTypeIndex(1);
    }
    ApplyDefaultPath(*dialog.Get(), options.defaultPath);

    // The window may have gone while the dialog waited its turn; it then has no owner.
    hr = dialog->Show(owner && IsWindow(owner) ? owner : nullptr);
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return PickedPaths();
    if (FAILED(hr)) return Failed("run the dialog", hr);

    std::vector<std::string> picked;
    if (options.multiple) {
        win32::ComPtr<IShellItemArray> items;
        if (hr = dialog->GetResults(reinterpret_cast<IShellItemArray**>(items.Out())); FAILED(hr))
            return Failed("read the picked items", hr);
        DWORD count = 0;
        items->GetCount(&count);
        for (DWORD i = 0; i < count; ++i) {
            win32::ComPtr<IShellItem> item;
            if (hr = items->GetItemAt(i, reinterpret_cast<IShellItem**>(item.Out())); FAILED(hr))
                return Failed("read the picked items", hr);
            auto path = FileSystemPath(*item.Get());
            if (!path) return std::move(path).takeError();
            picked.push_back(std::move(path).value());
        }
    } else {
        win32::ComPtr<IShellItem> item;
        if (hr = dialog->GetResult(reinterpret_cast<IShellItem**>(item.Out())); FAILED(hr))
            return Failed("read the picked item", hr);
        auto path = FileSystemPath(*item.Get());
        if (!path) return std::move(path).takeError();
        picked.push_back(std::move(path).value());
    }
    return PickedPaths(std::move(picked));
}

// Owns the dialog thread and the dialogs waiting for it. ShowOpen and Shutdown are called
// from one thread (the main thread); the queue is shared with the dialog thread under a
// lock, in state that outlives this object should the thread have to be let go at exit.
class ShellFileDialogs final : public FileDialogs {
public:
    ~ShellFileDialogs() override { Shutdown(); }

    void ShowOpen(OpenDialogOptions options, void* owner, OpenDialogDone done) override {
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->stopping) {
                m_state->jobs.push_back({std::move(options), static_cast<HWND>(owner), std::move(done)});
                if (!m_thread.joinable()) m_thread = std::thread(&ShellFileDialogs::Run, m_state);
                m_state->wake.notify_all();
                return;
            }
        }
        done(Err(std::string(kShowFailed) + "the program is closing"));
    }

    void Shutdown() override {
        std::deque<Job> waiting;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
            waiting.swap(m_state->jobs);
            m_state->wake.notify_all();
        }
        for (Job& job : waiting) job.done(Err(std::string(kShowFailed) + "the program is closing"));
        if (!m_thread.joinable()) return;
        // A dialog still open is closed as if cancelled; its thread then ends.
        std::unique_lock lock(m_state->mutex);
        for (int round = 0; round < kCloseRounds && !m_state->finished; ++round) {
            const DWORD threadId = m_state->threadId;
            lock.unlock();
            if (threadId != 0) EnumThreadWindows(threadId, &ShellFileDialogs::CloseVisibleWindow, 0);
            lock.lock();
            m_state->idle.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_state->finished; });
        }
        const bool finished = m_state->finished;
        lock.unlock();
        if (finished) {
            m_thread.join();
        } else {
            // A dialog that will not close must not hold the program's exit; the thread
            // only touches the shared state, and the process ends around it.
            m_thread.detach();
        }
    }

private:
    struct Job {
        OpenDialogOptions options;
        HWND owner;
        OpenDialogDone done;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<Job> jobs;
        bool stopping = false;
        bool finished = false;
        DWORD threadId = 0;
    };
    static constexpr int kCloseRounds = 50;  // 5 s in all

    static BOOL CALLBACK CloseVisibleWindow(HWND window, LPARAM) {
        // Only the dialog is visible; COM's hidden windows on the thread are left alone.
        if (IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
        return TRUE;
    }

    static void Run(std::shared_ptr<State> state) {
        win32::ScopedComInit apartment;
        {
            std::lock_guard lock(state->mutex);
            state->threadId = GetCurrentThreadId();
        }
        for (;;) {
            Job job;
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
                if (state->jobs.empty()) break;
                job = std::move(state->jobs.front());
                state->jobs.pop_front();
            }
            Result<PickedPaths> picked =
                apartment.Initialized()
                    ? ShowOpenDialog(job.options, job.owner)
                    : Result<PickedPaths>(Err(std::string(kShowFailed) + "COM is not available on the dialog thread"));
            job.done(std::move(picked));
        }
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->idle.notify_all();
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

}  // namespace

std::shared_ptr<FileDialogs> CreateSystemFileDialogs() {
    return std::make_shared<ShellFileDialogs>();
}

}  // namespace pinnacove::framework
