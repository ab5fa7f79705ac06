#pragma once
// How the embedded web view reaches the WebView2 runtime: through Microsoft's loader library,
// WebView2Loader.dll, loaded at run time from beside the program. GCC cannot link the SDK's
// static loader (an MSVC library), and loading it late lets a program without it fall back.
// Tests hand in a loader of their own that answers with fake browser objects. Windows only.
#include <windows.h>

#include <WebView2.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"

namespace pinnacove::framework {

struct WebView2Loader {
    // Starts creating the browser environment for `userDataFolder`, with no browser folder and
    // no options of ours, so the loader's own environment overrides and policies apply.
    std::function<HRESULT(const std::wstring& userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed)>
        createEnvironment;
    // The version of the runtime the loader would start, or why there is none.
    std::function<Result<std::string>()> runtimeVersion;
};

inline constexpr wchar_t kWebView2LoaderName[] = L"WebView2Loader.dll";

// Loads `library` by its full path (its own folder and System32 searched for what it needs)
// and looks up the two functions; the library stays loaded while a copy of the loader lives.
Result<WebView2Loader> LoadWebView2Loader(const std::filesystem::path& library);

}  // namespace pinnacove::framework
