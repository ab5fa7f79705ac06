// A stand-in program for start tests: writes its working folder and arguments, one a line,
// to "started.txt" beside itself, then ends.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    folder = folder.substr(0, folder.find_last_of(L"\\/"));
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    std::wstring text = std::wstring(cwd) + L"\n";
    for (int i = 1; i < argc; ++i) text += std::wstring(argv[i]) + L"\n";
    const std::wstring partial = folder + L"\\started.partial";
    FILE* file = _wfopen(partial.c_str(), L"wb");
    if (file == nullptr) return 1;
    std::fwrite(text.data(), sizeof(wchar_t), text.size(), file);
    std::fclose(file);
    // Renamed into place so that a reader never sees half the file.
    MoveFileExW(partial.c_str(), (folder + L"\\started.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
    return 0;
}
