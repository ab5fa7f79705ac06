/*
 * Sends source files to the Windows recycle bin with one shell call for the whole list; on other
 * systems it answers with an error. The paths are all checked before the shell sees the first, so
 * one unfit path means nothing is recycled.
 */
#include <string>

#include "library/icons/icon_library.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "base/text_encoding.h"
#endif

namespace pinnacove::icons {
namespace {

class ShellRecycler final : public SourceRecycler {
public:
    Status Recycle(const std::vector<std::string>& absolutePaths) override {
        for (const std::string& path : absolutePaths) {
            if (!IsRecyclablePath(path))
                return Err("Failed to recycle `" + path + "`: not a whole path to a file or folder");
        }
#ifdef _WIN32
        // Double-NUL-terminated list: each path ends in a NUL, one more NUL after the last.
        std::wstring from;
        for (const std::string& path : absolutePaths) {
            from += Utf8ToWide(path);
            from.push_back(L'\0');
        }
        from.push_back(L'\0');
        SHFILEOPSTRUCTW operation{};
        operation.hwnd = nullptr;
        operation.wFunc = FO_DELETE;
        // Points into `from`, which must stay alive and unchanged until the shell call returns.
        operation.pFrom = from.c_str();
        operation.pTo = nullptr;
        // FOF_ALLOWUNDO is what makes this a recycle and not a permanent delete; the other flags
        // suppress prompts and progress.
        operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
        operation.lpszProgressTitle = nullptr;
        const int code = SHFileOperationW(&operation);
        // An aborted operation can come with code 0, so both are checked.
        if (code != 0 || operation.fAnyOperationsAborted) {
            return Err("回收站删除失败（代码 " + std::to_string(code) + "）");
        }
        return {};
#else
        (void)absolutePaths;
        return Err("回收站删除失败（代码 -1）");
#endif
    }
};

}  // namespace

SourceRecycler& SystemSourceRecycler() {
    static ShellRecycler recycler;
    return recycler;
}

}  // namespace pinnacove::icons
