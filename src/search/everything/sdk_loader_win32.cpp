// Loading the SDK library on Windows. The copy sits in a user-writable folder, so it is loaded
// by full path with only its own folder and System32 searched for its dependencies: the
// default search would also take a planted library from the current folder.
#include <windows.h>

#include <string>

#include "base/text_encoding.h"
#include "base/unique_resource.h"
#include "base/win32/system_error.h"
#include "search/everything/sdk_library.h"

namespace pinnacove::search {

namespace {

void ReleaseModule(HMODULE module) noexcept {
    FreeLibrary(module);
}
using UniqueModule = UniqueResource<HMODULE, &ReleaseModule>;

constexpr DWORD kLoadFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

Result<UniqueModule> LoadByFullPath(const std::string& libraryPath) {
    UniqueModule module(LoadLibraryExW(Utf8ToWide(libraryPath).c_str(), nullptr, kLoadFlags));
    if (!module) {
        return Err("Failed to load Everything DLL " + libraryPath + ": " + win32::SystemErrorText(GetLastError()));
    }
    return module;
}

template <class Fn>
bool Resolve(HMODULE module, const char* name, Fn& slot, std::string& error) {
    FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) {
        error = std::string("Failed to load symbol ") + name + ": " + win32::SystemErrorText(GetLastError());
        return false;
    }
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
    return true;
}

}  // namespace

Result<EverythingSdkApi> LoadEverythingSdk(const std::string& libraryPath) {
    auto module = LoadByFullPath(libraryPath);
    if (!module) return std::move(module).takeError();
    const HMODULE m = module->Get();
    EverythingSdkFunctions fn;
    std::string error;
    // Table order; the first missing required export ends the load.
    const bool ok = Resolve(m, "Everything_SetSearchW", fn.SetSearchW, error) &&
                    Resolve(m, "Everything_SetMatchPath", fn.SetMatchPath, error) &&
                    Resolve(m, "Everything_SetMatchCase", fn.SetMatchCase, error) &&
                    Resolve(m, "Everything_SetMatchWholeWord", fn.SetMatchWholeWord, error) &&
                    Resolve(m, "Everything_SetRegex", fn.SetRegex, error) &&
                    Resolve(m, "Everything_SetRequestFlags", fn.SetRequestFlags, error) &&
                    Resolve(m, "Everything_SetSort", fn.SetSort, error) &&
                    Resolve(m, "Everything_SetOffset", fn.SetOffset, error) &&
                    Resolve(m, "Everything_SetMax", fn.SetMax, error) &&
                    Resolve(m, "Everything_SetReplyWindow", fn.SetReplyWindow, error) &&
                    Resolve(m, "Everything_SetReplyID", fn.SetReplyID, error) &&
                    Resolve(m, "Everything_QueryW", fn.QueryW, error) &&
                    Resolve(m, "Everything_IsQueryReply", fn.IsQueryReply, error) &&
                    Resolve(m, "Everything_GetNumResults", fn.GetNumResults, error) &&
                    Resolve(m, "Everything_GetTotResults", fn.GetTotResults, error) &&
                    Resolve(m, "Everything_GetResultFullPathNameW", fn.GetResultFullPathNameW, error) &&
                    Resolve(m, "Everything_GetResultHighlightedFileNameW", fn.GetResultHighlightedFileNameW, error) &&
                    Resolve(m, "Everything_GetResultHighlightedPathW", fn.GetResultHighlightedPathW, error);
    if (!ok) return Err(std::move(error));
    std::string ignored;
    (void)Resolve(m, "Everything_IsFolderResult", fn.IsFolderResult, ignored);
    (void)Resolve(m, "Everything_IsFileResult", fn.IsFileResult, ignored);
    (void)Resolve(m, "Everything_GetResultRunCount", fn.GetResultRunCount, ignored);
    const bool rest = Resolve(m, "Everything_GetMajorVersion", fn.GetMajorVersion, error) &&
                      Resolve(m, "Everything_IsDBLoaded", fn.IsDBLoaded, error) &&
                      Resolve(m, "Everything_GetLastError", fn.GetLastError, error) &&
                      Resolve(m, "Everything_Reset", fn.Reset, error) &&
                      Resolve(m, "Everything_CleanUp", fn.CleanUp, error);
    if (!rest) return Err(std::move(error));
    const HMODULE owned = module->Release();
    return EverythingSdkApi(fn, [owned] { FreeLibrary(owned); });
}

Result<std::uint32_t> IncrementEverythingRunCount(const std::string& libraryPath, const std::string& filePath) {
    auto module = LoadByFullPath(libraryPath);
    if (!module) return std::move(module).takeError();
    SdkDword (*increment)(const wchar_t*) = nullptr;
    std::string error;
    if (!Resolve(module->Get(), "Everything_IncRunCountFromFileNameW", increment, error)) return Err(std::move(error));
    return static_cast<std::uint32_t>(increment(Utf8ToWide(filePath).c_str()));
}

}  // namespace pinnacove::search
