#include "commands/search.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "commands/command_args.h"
#include "commands/path_args.h"
#include "framework/runtime.h"
#include "records/json_writer.h"
#include "records/search_records.h"
#include "search/runtime/file_search.h"
#include "search/runtime/result_icons.h"
#include "search/runtime/search_preview.h"
#include "search/runtime/search_runtime.h"
#include "search/runtime/send_order.h"
#include "search/runtime/system_host.h"
#include "search/search_icons.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

namespace {

std::mutex& HostFactoryLock() {
    static std::mutex lock;
    return lock;
}
SearchHostFactory& HostFactory() {
    static SearchHostFactory factory;
    return factory;
}

std::unique_ptr<search::RuntimeHost> HostFor(const AppHandle& app) {
    {
        const std::lock_guard guard(HostFactoryLock());
        if (HostFactory()) return HostFactory()(app);
    }
    return search::CreateSystemRuntimeHost(app);
}

search::SendOrder& EngineSendOrder() {
    static const auto order = std::make_shared<search::SendOrder>();
    return *order;
}

template <class T>
void ResolveRecord(Responder& responder, const Result<T>& result) {
    if (!result) return responder.Reject(result.error());
    responder.Resolve(records::ToCompactJson(*result));
}

std::string IconResultsJson(const std::vector<search::SearchIconResult>& results) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& result : results) {
        nlohmann::ordered_json item;
        item["path"] = result.path;
        item["iconBase64"] = result.iconBase64;
        list.push_back(std::move(item));
    }
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

boost::asio::thread_pool& SearchWaitPool() {
    // Never destroyed: at exit its threads may still wait on the engine, and joining them
    // would hold the process up to a search's 32 s.
    static auto* pool = new boost::asio::thread_pool(kSearchWaitThreads);
    return *pool;
}

void StartSearchRuntime(const AppHandle& app, InvokeRequest&, Responder& responder) {
    framework::AnswerOnBlockingPool(
        SearchWaitPool(), std::move(responder), "Failed to join start_search_runtime task: ",
        [app] {
            auto host = HostFor(app);
            return search::SystemSearchRuntime().Start(*host);
        },
        [](Responder& r, const Result<records::SearchRuntimeStatus>& status) { ResolveRecord(r, status); });
}

void GetSearchRuntimeStatus(const AppHandle&, InvokeRequest&, Responder& responder) {
    responder.Resolve(records::ToCompactJson(search::SystemSearchRuntime().Status()));
}

void SearchFiles(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto query = records::ReadArg<records::SearchQuery>(ArgsOf(request), "query");
    if (!query) return responder.Reject(query.error());
    framework::AnswerOnBlockingPool(
        SearchWaitPool(), std::move(responder), "Failed to join search_files task: ",
        [app, query = std::move(query).value(), turn = std::make_shared<search::SendTicket>(EngineSendOrder().Take())] {
            auto host = HostFor(app);
            return search::SearchFiles(*host, search::SystemSearchRuntime(), query, std::move(*turn));
        },
        [](Responder& r, const Result<records::SearchFilesResponse>& page) { ResolveRecord(r, page); });
}

void GetCompleteSearchSnapshot(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto query = records::ReadArg<records::SearchQuery>(ArgsOf(request), "query");
    if (!query) return responder.Reject(query.error());
    framework::AnswerOnBlockingPool(
        SearchWaitPool(), std::move(responder), "Failed to join complete search snapshot task: ",
        [app, query = std::move(query).value(), turn = std::make_shared<search::SendTicket>(EngineSendOrder().Take())] {
            auto host = HostFor(app);
            return search::CompleteSearchSnapshot(*host, search::SystemSearchRuntime(), query, std::move(*turn));
        },
        [](Responder& r, const Result<std::vector<records::SearchResultItem>>& items) { ResolveRecord(r, items); });
}

void RecordSearchResultRun(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto path = ReadPathArg(ArgsOf(request), "path");
    if (!path) return responder.Reject(path.error());
    framework::AnswerOnBlockingPool(
        SearchWaitPool(), std::move(responder), "Failed to join record_search_result_run task: ",
        [app, path = std::move(path).value()] {
            auto host = HostFor(app);
            return search::RecordSearchResultRun(*host, search::SystemSearchRuntime(), path);
        },
        [](Responder& r, const Status& status) {
            if (!status) return r.Reject(status.error());
            r.Resolve("null");
        });
}

void GetSearchResultIcons(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto requests = records::ReadArg<std::vector<records::SearchIconRequest>>(ArgsOf(request), "requests");
    if (!requests) return responder.Reject(requests.error());
    for (const records::SearchIconRequest& asked : *requests) {
        if (auto checked = CheckShellTargetArg(ArgsOf(request), "requests", asked.path); !checked)
            return responder.Reject(checked.error());
    }
    auto size = records::ReadI32Arg(ArgsOf(request), "iconSize");
    if (!size) return responder.Reject(size.error());
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder), "Failed to join search icon task: ",
        [requests = std::move(requests).value(), size = *size] {
            return search::SearchResultIcons(
                requests, size, [](const std::string& path, bool isFolder, std::uint32_t pixels) {
                    return icons::SystemSearchIcons().SearchIconImage(path, isFolder, pixels);
                });
        },
        [](Responder& r, const std::vector<search::SearchIconResult>& results) {
            r.Resolve(IconResultsJson(results));
        });
}

void GetSearchPreview(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto path = ReadShellTargetArg(ArgsOf(request), "path");
    if (!path) return responder.Reject(path.error());
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder), "Failed to join get_search_preview task: ",
        [path = std::move(path).value()] { return search::GetSearchPreview(path); },
        [](Responder& r, const Result<search::SearchPreview>& preview) {
            if (!preview) return r.Reject(preview.error());
            r.Resolve(search::SearchPreviewJson(*preview));
        });
}

void SetSearchHostFactory(SearchHostFactory factory) {
    const std::lock_guard guard(HostFactoryLock());
    HostFactory() = std::move(factory);
}

void ShutdownSearchRuntime(const AppHandle& app) {
    auto host = HostFor(app);
    search::SystemSearchRuntime().Shutdown(*host);
}

CommandTable SearchCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"start_search_runtime", CommandKind::kAsync, StartSearchRuntime},
        {"get_search_runtime_status", CommandKind::kSync, GetSearchRuntimeStatus},
        {"search_files", CommandKind::kAsync, SearchFiles},
        {"get_complete_search_snapshot", CommandKind::kAsync, GetCompleteSearchSnapshot},
        {"record_search_result_run", CommandKind::kAsync, RecordSearchResultRun},
        {"get_search_result_icons", CommandKind::kAsync, GetSearchResultIcons},
        {"get_search_preview", CommandKind::kAsync, GetSearchPreview},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
