// For the end-to-end tests under Wine: waits for a popup menu of another process to be shown,
// then closes it (--escape) or picks its first entry (--first) by posting keys to it, as a
// person at the keyboard would. Exit code 0 once the keys are posted, 1 if no menu came.
#include <windows.h>

#include <cwchar>

namespace {

void PostKey(HWND menu, UINT key) {
    PostMessageW(menu, WM_KEYDOWN, key, 1);
    PostMessageW(menu, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001U));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool first = argc > 1 && std::wcscmp(argv[1], L"--first") == 0;
    // Polls the menu's state for at most 20 s.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (menu && IsWindowVisible(menu)) {
            if (first) {
                PostKey(menu, VK_DOWN);
                PostKey(menu, VK_RETURN);
            } else {
                PostKey(menu, VK_ESCAPE);
            }
            return 0;
        }
        Sleep(100);
    }
    return 1;
}
