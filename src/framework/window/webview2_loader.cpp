/*
 * Loads the library at run time, resolves its two exports by name and wraps each in a
 * std::function, so that callers see C++ strings and a Result. A failed load or a failed lookup
 * ends in an Err with the system's text, and a half-filled loader never comes out.
 */
#include "framework/window/webview2_loader.h"

#include <memory>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"

namespace pinnacove::framework {

namespace {

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder, PCWSTR userDataFolder,
                                                     ICoreWebView2EnvironmentOptions* options,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);
using VersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder, LPWSTR* version);

template <class Fn>
Result<Fn> Resolve(HMODULE module, const char* name) {
    FARPROC address = GetProcAddress(module, name);
    if (!address) return Err(std::string("the loader has no ") + name + ": " + win32::SystemErrorText(GetLastError()));
    // The step through void* keeps GCC from warning about a cast between unrelated function types.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
}

}  // namespace

Result<WebView2Loader> LoadWebView2Loader(const std::filesystem::path& library) {
    // With these flags neither the current directory nor PATH is searched, for the library or for
    // what it depends on.
    auto module = std::make_shared<win32::UniqueHModule>(LoadLibraryExW(
        library.wstring().c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!*module) {
        return Err("cannot load " + WideToUtf8(library.wstring()) + ": " + win32::SystemErrorText(GetLastError()));
    }
    auto create = Resolve<CreateEnvironmentFn>(module->Get(), "CreateCoreWebView2EnvironmentWithOptions");
    if (!create) return std::move(create).takeError();
    auto version = Resolve<VersionFn>(module->Get(), "GetAvailableCoreWebView2BrowserVersionString");
    if (!version) return std::move(version).takeError();

    WebView2Loader loader;
    // Both closures capture the shared module handle by value. The resolved address points into
    // the library, so it must not be unloaded while either function can still be called.
    loader.createEnvironment = [module, create = *create](
                                   const std::wstring& userDataFolder,
                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
        return create(nullptr, userDataFolder.c_str(), nullptr, done);
    };
    loader.runtimeVersion = [module, version = *version]() -> Result<std::string> {
        LPWSTR text = nullptr;
        const HRESULT result = version(nullptr, &text);
        // Ownership is taken before the result is looked at, so the text is freed on the failure
        // paths too.
        const win32::UniqueCoTaskMem<LPWSTR> owned(text);
        if (FAILED(result)) return Err("no WebView2 runtime was found: " + win32::ComCause(result));
        if (!text || !*text) return Err("no WebView2 runtime was found");
        return WideToUtf8(text);
    };
    return loader;
}

}  // namespace pinnacove::framework
