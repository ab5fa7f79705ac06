#pragma once
// Building the updater service from the settings, and one update check. Nothing is cached:
// every check reads the settings again and builds a new service.
#include <optional>
#include <variant>

#include "base/result.h"
#include "framework/app.h"
#include "updater/service/updater_service.h"

namespace pinnacove::updater {

// The service with the program's choices: the endpoints and key of the settings, a 30-second
// total limit per request, and a before-exit hook that emits "beforeExit". Failures are the
// configuration messages, "更新地址格式无效：<cause>" and "更新器初始化失败：<cause>".
Result<std::shared_ptr<UpdaterService>> BuildUpdater(const framework::AppHandle& app);

struct NoUpdate {};
struct CheckFailed {
    std::string message;
};
using CheckOutcome = std::variant<CheckFailed, NoUpdate, Update>;

// No update when the updater is not configured; "检查更新失败：<cause>" when the check fails.
Task<CheckOutcome> RunUpdateCheck(framework::AppHandle app);

// Runs `task` on the application's runtime and waits for it on the calling thread (never the
// runtime's own).
template <class T>
T BlockOnRuntime(const framework::AppHandle& app, Task<T> task);

}  // namespace pinnacove::updater

#include "updater/update_check_block.inl"
