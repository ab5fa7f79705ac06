#pragma once
// The function table of the engine's SDK library (Everything64.dll) as this program calls it.
// The types are those of the library's x64 exports written without <windows.h>: BOOL is a
// 32-bit int, DWORD a 32-bit unsigned, texts UTF-16 (wchar_t on Windows, char16_t here),
// WPARAM/LPARAM pointer-sized. The table owns the loaded library and unloads it when dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace pinnacove::search {

using SdkBool = std::int32_t;
using SdkDword = std::uint32_t;
using SdkChar = char16_t;
using SdkWindow = void*;

struct EverythingSdkFunctions {
    void (*SetSearchW)(const SdkChar* text) = nullptr;
    void (*SetMatchPath)(SdkBool enable) = nullptr;
    void (*SetMatchCase)(SdkBool enable) = nullptr;
    void (*SetMatchWholeWord)(SdkBool enable) = nullptr;
    void (*SetRegex)(SdkBool enable) = nullptr;
    void (*SetRequestFlags)(SdkDword flags) = nullptr;
    void (*SetSort)(SdkDword sort) = nullptr;
    void (*SetOffset)(SdkDword offset) = nullptr;
    void (*SetMax)(SdkDword max) = nullptr;
    void (*SetReplyWindow)(SdkWindow window) = nullptr;
    void (*SetReplyID)(SdkDword id) = nullptr;
    SdkBool (*QueryW)(SdkBool wait) = nullptr;
    SdkBool (*IsQueryReply)(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, SdkDword id) = nullptr;
    SdkDword (*GetNumResults)() = nullptr;
    SdkDword (*GetTotResults)() = nullptr;
    SdkDword (*GetResultFullPathNameW)(SdkDword index, SdkChar* buffer, SdkDword size) = nullptr;
    const SdkChar* (*GetResultHighlightedFileNameW)(SdkDword index) = nullptr;
    const SdkChar* (*GetResultHighlightedPathW)(SdkDword index) = nullptr;
    SdkBool (*IsFolderResult)(SdkDword index) = nullptr;      // optional
    SdkBool (*IsFileResult)(SdkDword index) = nullptr;        // optional
    SdkDword (*GetResultRunCount)(SdkDword index) = nullptr;  // optional
    SdkDword (*GetMajorVersion)() = nullptr;
    SdkBool (*IsDBLoaded)() = nullptr;
    SdkDword (*GetLastError)() = nullptr;
    void (*Reset)() = nullptr;
    void (*CleanUp)() = nullptr;
};

// The loaded library and its table. Move-only; dropping it unloads the library.
class EverythingSdkApi {
public:
    EverythingSdkApi(EverythingSdkFunctions functions, std::function<void()> unload)
        : fn(functions), m_unload(std::move(unload)) {}
    EverythingSdkApi(EverythingSdkApi&& other) noexcept : fn(other.fn), m_unload(std::exchange(other.m_unload, {})) {}
    EverythingSdkApi& operator=(EverythingSdkApi&&) = delete;
    EverythingSdkApi(const EverythingSdkApi&) = delete;
    ~EverythingSdkApi() {
        if (m_unload) m_unload();
    }

    EverythingSdkFunctions fn;

private:
    std::function<void()> m_unload;
};

// WM_COPYDATA, the message the engine's replies arrive as.
inline constexpr std::uint32_t kCopyDataMessage = 0x004A;

}  // namespace pinnacove::search
