#pragma once
// The portable rules of the shell context menu: the texts it answers with and how a chosen
// entry's verb is read.
#include <cstddef>
#include <string>
#include <string_view>

namespace pinnacove::context_menu {

inline constexpr std::size_t kVerbBufferSize = 260;

inline constexpr std::string_view kEmptyPathText = "无法打开 Shell 右键菜单：路径为空。";
inline constexpr std::string_view kNoMainWindowText = "无法获取主窗口，Shell 右键菜单无法显示。";
inline constexpr std::string_view kMainHandlePrefix = "无法获取主窗口句柄：";
inline constexpr std::string_view kComInitPrefix = "无法初始化 Windows Shell 上下文菜单 COM 环境：";
inline constexpr std::string_view kParsePrefix = "Windows Shell 无法解析目标路径 `";
inline constexpr std::string_view kParentFolderPrefix = "无法定位目标项所属的 Shell 文件夹：";
inline constexpr std::string_view kContextMenuPrefix = "无法创建 Windows Shell 右键菜单对象：";
inline constexpr std::string_view kMenuHandlePrefix = "无法创建 Windows Shell 菜单句柄：";
inline constexpr std::string_view kFillMenuPrefix = "无法填充 Windows Shell 菜单项：";
inline constexpr std::string_view kAlreadyOpenText = "当前已有一个 Shell 上下文菜单在处理中，请稍后重试。";
inline constexpr std::string_view kCursorPrefix = "无法获取鼠标位置以显示 Shell 菜单：";
inline constexpr std::string_view kInvokePrefix = "执行 Windows Shell 菜单命令失败：";
inline constexpr std::string_view kPostPrefix = "无法切回主线程显示 Windows Shell 菜单：";
inline constexpr std::string_view kNoAnswerText = "主线程未返回 Windows Shell 菜单结果。";
inline constexpr std::string_view kWaitPrefix = "等待 Windows Shell 菜单结果时失败：";

// "Windows Shell 无法解析目标路径 `<path>`：<error>"
std::string ParseFailureText(std::string_view path, std::string_view error);

// The verb of a GCS_VERBA answer: the bytes up to the first zero (all of them when there is
// none), decoded as UTF-8 with invalid sequences replaced, trimmed of white space.
std::string DecodeVerbBuffer(std::string_view buffer);

// The shell's rename entry, which the front-end carries out itself.
bool IsRenameVerb(std::string_view verb) noexcept;

}  // namespace pinnacove::context_menu
