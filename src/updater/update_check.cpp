/*
 * Turns the stored settings into a new service and folds one check into failed, no update or
 * found. The plug-in's reading of the entry supplies the install mode and the transport rule,
 * while the endpoints and key from the program's own reading replace the plug-in's. The version,
 * client factory, platform and time limit come from the application and its updater context.
 */
#include "updater/update_check.h"

#include "framework/plugins/updater_plugin.h"
#include "updater/update_events.h"
#include "updater/updater_config.h"
#include "updater/updater_context.h"

namespace pinnacove::updater {

Result<std::shared_ptr<UpdaterService>> BuildUpdater(const framework::AppHandle& app) {
    const UpdaterContext& context = app.State<UpdaterContext>();
    auto settings = LoadUpdaterConfig(context.pluginSettings);
    if (!settings) return std::move(settings).takeError();
    auto urls = ParseUpdateEndpoints(settings->endpoints);
    if (!urls) return std::move(urls).takeError();

    // The builder starts from the plug-in's own reading of the same entry (readable: step one
    // read it already).
    auto pluginConfig = framework::ReadUpdaterPluginConfig(context.pluginSettings.at("updater"));
    if (!pluginConfig) return Err("更新器初始化失败：" + pluginConfig.error());
    UpdaterEnvironment environment;
    environment.currentVersion = app.Config().version;
    environment.makeClient = context.makeClient;
    environment.platform = context.platform;
    // The service lives in the pending slot, a state object: its callables hold the
    // application weakly.
    environment.exitForInstaller = [weak = app.Weak()] {
        if (auto alive = weak.Lock()) alive->Exit(0);
    };
    UpdaterBuilder builder(*pluginConfig, std::move(environment));
    // The builder already holds the plug-in's transport setting, which decides here whether plain
    // http addresses are accepted.
    if (auto accepted = builder.Endpoints(std::move(*urls)); !accepted)
        return Err("更新地址格式无效：" + accepted.error());
    builder.Pubkey(settings->pubkey).Timeout(context.requestTimeout).OnBeforeExit([weak = app.Weak()] {
        if (auto alive = weak.Lock()) EmitProgress(*alive, KindOnlyPayload("beforeExit"));
    });
    auto service = builder.Build();
    if (!service) return Err("更新器初始化失败：" + service.error());
    return service;
}

Task<CheckOutcome> RunUpdateCheck(framework::AppHandle app) {
    // Settings that cannot be loaded count as "not configured" and give no update. Without this
    // test the build below would fail on the same settings and turn that into a reported failure.
    if (!LoadUpdaterConfig(app.State<UpdaterContext>().pluginSettings)) co_return CheckOutcome(NoUpdate{});
    auto service = BuildUpdater(app);
    if (!service) co_return CheckOutcome(CheckFailed{service.error()});
    auto found = co_await (*service)->Check();
    if (!found) co_return CheckOutcome(CheckFailed{"检查更新失败：" + found.error()});
    if (!found.value()) co_return CheckOutcome(NoUpdate{});
    // The local service pointer ends here, but the moved update carries its own, so the service
    // survives for the installation.
    co_return CheckOutcome(std::move(*found.value()));
}

}  // namespace pinnacove::updater
