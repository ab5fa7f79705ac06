// A stand-in SDK library with do-nothing exports, for the loader's tests: built once without
// Everything_Reset and once without the three optional exports.
#include <windows.h>

#define STUB_EXPORT extern "C" __declspec(dllexport)

STUB_EXPORT void Everything_SetSearchW(const wchar_t*) {}
STUB_EXPORT void Everything_SetMatchPath(BOOL) {}
STUB_EXPORT void Everything_SetMatchCase(BOOL) {}
STUB_EXPORT void Everything_SetMatchWholeWord(BOOL) {}
STUB_EXPORT void Everything_SetRegex(BOOL) {}
STUB_EXPORT void Everything_SetRequestFlags(DWORD) {}
STUB_EXPORT void Everything_SetSort(DWORD) {}
STUB_EXPORT void Everything_SetOffset(DWORD) {}
STUB_EXPORT void Everything_SetMax(DWORD) {}
STUB_EXPORT void Everything_SetReplyWindow(HWND) {}
STUB_EXPORT void Everything_SetReplyID(DWORD) {}
STUB_EXPORT BOOL Everything_QueryW(BOOL) {
    return FALSE;
}
STUB_EXPORT BOOL Everything_IsQueryReply(UINT, WPARAM, LPARAM, DWORD) {
    return FALSE;
}
STUB_EXPORT DWORD Everything_GetNumResults() {
    return 0;
}
STUB_EXPORT DWORD Everything_GetTotResults() {
    return 0;
}
STUB_EXPORT DWORD Everything_GetResultFullPathNameW(DWORD, wchar_t*, DWORD) {
    return 0;
}
STUB_EXPORT const wchar_t* Everything_GetResultHighlightedFileNameW(DWORD) {
    return nullptr;
}
STUB_EXPORT const wchar_t* Everything_GetResultHighlightedPathW(DWORD) {
    return nullptr;
}
#ifndef STUB_WITHOUT_OPTIONAL
STUB_EXPORT BOOL Everything_IsFolderResult(DWORD) {
    return FALSE;
}
STUB_EXPORT BOOL Everything_IsFileResult(DWORD) {
    return TRUE;
}
STUB_EXPORT DWORD Everything_GetResultRunCount(DWORD) {
    return 0;
}
#endif
STUB_EXPORT DWORD Everything_GetMajorVersion() {
    return 0;
}
STUB_EXPORT BOOL Everything_IsDBLoaded() {
    return FALSE;
}
STUB_EXPORT DWORD Everything_GetLastError() {
    return 2;
}
#ifndef STUB_WITHOUT_RESET
STUB_EXPORT void Everything_Reset() {}
#endif
STUB_EXPORT void Everything_CleanUp() {}
STUB_EXPORT DWORD Everything_IncRunCountFromFileNameW(const wchar_t*) {
    return 7;
}
