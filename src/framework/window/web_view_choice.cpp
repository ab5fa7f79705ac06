#include "framework/window/web_view_choice.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "base/process.h"
#include "base/text_encoding.h"
#include "framework/app.h"

#ifdef PINNACOVE_HAS_WEBVIEW2
#include "framework/window/webview2_web_view.h"
#endif

namespace pinnacove::framework {

namespace {

void WarnUnavailable(const std::string& reason) {
    std::fprintf(stderr, "Warning: Failed to create the embedded web view: %s\n", reason.c_str());
    std::fflush(stderr);
}

bool ForcedLoopback() {
    const char* value = std::getenv(kWebViewVariable);
    return value && std::string_view(value) == "loopback";
}

#ifdef PINNACOVE_HAS_WEBVIEW2
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Off the main thread, so that start-up goes on while the box is open.
void ShowRuntimeNeeded(const std::string& reason) {
    const std::wstring text = Utf8ToWide(
        "Pinnacove shows its windows in the Microsoft Edge WebView2 Runtime, which it could not start on this "
        "computer (" +
        reason +
        ").\n\nInstall the WebView2 Runtime from Microsoft, then start Pinnacove again. Until then the windows stay "
        "empty.");
    std::thread([text] {
        MessageBoxW(nullptr, text.c_str(), L"Pinnacove", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    }).detach();
}
#endif

}  // namespace

#ifdef PINNACOVE_HAS_WEBVIEW2
std::unique_ptr<WebViewFactory> ChooseWebViewFactory(std::unique_ptr<LoopbackWebViewFactory> pages,
                                                     WebViewChoice choice) {
    if (choice.forceLoopback) return pages;
    auto loader = choice.loadLoader();
    if (!loader) {
        WarnUnavailable(loader.error());
        return pages;
    }
    auto version = loader->runtimeVersion();
    if (!version) {
        WarnUnavailable(version.error());
        if (choice.tellUser) choice.tellUser(version.error());
        return pages;
    }
    auto folder = choice.userDataFolder();
    if (!folder) {
        WarnUnavailable("no user data folder: " + folder.error());
        return pages;
    }
    auto tellUser = std::move(choice.tellUser);
    return std::make_unique<WebView2WebViewFactory>(std::move(loader).value(), std::move(folder).value(),
                                                    std::move(pages), [tellUser](const std::string& reason) {
                                                        WarnUnavailable(reason);
                                                        if (tellUser) tellUser(reason);
                                                    });
}
#endif

std::unique_ptr<WebViewFactory> ChooseProcessWebViewFactory(const AppHandle& app,
                                                            std::unique_ptr<LoopbackWebViewFactory> pages) {
#ifdef PINNACOVE_HAS_WEBVIEW2
    WebViewChoice choice;
    choice.forceLoopback = ForcedLoopback();
    choice.loadLoader = []() -> Result<WebView2Loader> {
        auto program = ExecutablePath();
        if (!program) return Err("the program's folder is unknown: " + program.error());
        return LoadWebView2Loader(program->parent_path() / kWebView2LoaderName);
    };
    choice.userDataFolder = [app]() -> Result<std::filesystem::path> {
        auto local = app.LocalDataDirPath();
        if (!local) return std::move(local).takeError();
        return *local / "WebView2";
    };
    if (!UnderWine()) choice.tellUser = &ShowRuntimeNeeded;
    return ChooseWebViewFactory(std::move(pages), std::move(choice));
#else
    (void)app;
    if (!ForcedLoopback()) WarnUnavailable("this build has no WebView2 SDK");
    return pages;
#endif
}

}  // namespace pinnacove::framework
