/*
 * Carries a page's window command to the WindowManager and its answer back to the page.
 * HandleCommand finds the command in a table built once, settles which window label it acts on,
 * and runs the table's body with the manager, that label and an Arguments reader. The body's
 * Result becomes JSON or an error for the Responder. The manager sits in WindowSystem behind a
 * mutex: Initialize puts it there, the Exit event takes it out, and each command fetches its own
 * reference in between.
 */
#include "framework/window/window_plugin.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "framework/app.h"

#ifdef _WIN32
#include "framework/window/loopback_web_view.h"
#include "framework/window/page_channel.h"
#include "framework/window/web_view_choice.h"
#include "framework/window/win32_window_manager.h"
#endif

namespace pinnacove::framework {

using nlohmann::json;

// Builds from the inside out: the page channel is moved into the loopback factory, the factory
// goes through ChooseProcessWebViewFactory, and the result is moved into the window manager. The
// close callback holds its own copy of `app`, so it does not depend on the caller's reference
// after this returns.
Status WindowSystem::Attach(const AppHandle& app) {
#ifdef _WIN32
    // A destroyed window's page token is revoked with it.
    auto channel = CreateAppPageChannel(app, [app](const std::string& label) { app.ClosePage(label); });
    auto webViews = ChooseProcessWebViewFactory(app, std::make_unique<LoopbackWebViewFactory>(std::move(channel)));
    auto manager = CreateWin32WindowManager(app.Main(), std::move(webViews));
    Attach(std::move(manager));
#else
    (void)app;
#endif
    // Without Win32 this still reports success but leaves the manager empty, so start-up goes on
    // and HandleCommand rejects the window commands instead.
    return {};
}

void WindowSystem::Attach(std::shared_ptr<WindowManager> manager) {
    std::lock_guard lock(m_mutex);
    m_manager = std::move(manager);
}

void WindowSystem::Detach() {
    std::shared_ptr<WindowManager> manager;
    {
        // The swap empties m_manager under the lock, and Shutdown runs after the lock is released.
        // Destroying windows runs their Destroyed handlers on this thread; one that called
        // Manager() while the lock was held would block on a mutex that is not recursive. A second
        // Detach finds nothing and does nothing.
        std::lock_guard lock(m_mutex);
        manager.swap(m_manager);
    }
    // Windows belong to the main thread: destroy them here even if someone still holds the
    // manager; its later calls then find no window.
    if (manager) manager->Shutdown();
}

// Returns a counted reference, so a caller's manager object stays alive even when Detach empties
// the member during the call.
std::shared_ptr<WindowManager> WindowSystem::Manager() const {
    std::lock_guard lock(m_mutex);
    return m_manager;
}

namespace {

json SizeJson(PhysicalSize size) {
    return {{"width", size.width}, {"height", size.height}};
}
json PositionJson(PhysicalPosition position) {
    return {{"x", position.x}, {"y", position.y}};
}

json MonitorJson(const std::optional<MonitorInfo>& monitor) {
    // The page receives JSON null, not an error, when there is no such monitor.
    if (!monitor) return nullptr;
    return {{"name", monitor->name},
            {"position", PositionJson(monitor->position)},
            {"size", SizeJson(monitor->size)},
            {"workArea",
             {{"position", PositionJson(monitor->workAreaPosition)}, {"size", SizeJson(monitor->workAreaSize)}}},
            {"scaleFactor", monitor->scaleFactor}};
}

// The arguments of one call, read by key; every reading error names the command and key.
class Arguments {
public:
    // Keeps a view of the command and a reference to the JSON without copying either, so the
    // object must not outlive the request. HandleCommand makes it as a temporary for a single body
    // call.
    Arguments(std::string_view command, const json& args) : m_command(command), m_args(args) {}

    Result<double> Number(const char* key) const {
        const json* value = Find(key);
        // The type is tested before get<double>(), which would throw on a string or an object; a
        // width of "800" in quotes is therefore an ordinary error. The finite test keeps out
        // values that lround could not turn into pixels later.
        if (!value || !value->is_number() || !std::isfinite(value->get<double>())) return Error(key, "a number");
        return value->get<double>();
    }
    Result<bool> Boolean(const char* key) const {
        const json* value = Find(key);
        if (!value || !value->is_boolean()) return Error(key, "true or false");
        return value->get<bool>();
    }
    Result<std::string> Text(const char* key) const {
        const json* value = Find(key);
        if (!value || !value->is_string()) return Error(key, "a string");
        return value->get<std::string>();
    }
    // "logical" unless the call says "physical".
    Result<PixelUnit> Unit() const {
        const json* value = Find("unit");
        // A missing unit and an explicit null both mean logical. Other values must match exactly:
        // "Physical" with a capital, or a number, ends in the error below.
        if (!value || value->is_null()) return PixelUnit::Logical;
        if (*value == "logical") return PixelUnit::Logical;
        if (*value == "physical") return PixelUnit::Physical;
        return Error("unit", "\"logical\" or \"physical\"");
    }

private:
    // Null stands for both a missing key and arguments that are not an object, so the readers need
    // one test. A key holding JSON null does come back as a value, which the type tests then
    // refuse and Unit accepts.
    const json* Find(const char* key) const {
        if (!m_args.is_object()) return nullptr;
        const auto it = m_args.find(key);
        return it == m_args.end() ? nullptr : &*it;
    }
    // `set_size` without a width gives "Failed to read argument `width` of `set_size`: expected a
    // number". The return type is written with its namespace because this method's name hides the
    // type inside the class.
    pinnacove::Error Error(const char* key, const char* expected) const {
        return Err("Failed to read argument `" + std::string(key) + "` of `" + std::string(m_command) + "`: expected " +
                   expected);
    }

    std::string_view m_command;
    const json& m_args;
};

using CommandBody = std::function<Result<json>(WindowManager&, const std::string& label, const Arguments&)>;

// The table rows fill these fields by position, so a new field belongs at the end with a default,
// as readsMain has.
struct Command {
    std::string_view name;
    bool otherWindows;  // may name another window with `label`
    CommandBody body;
    bool readsMain = false;  // a read-only query any page may ask of the window "main"
};

template <class T>
Result<json> AsJson(Result<T> result) {
    if (!result) return std::move(result).takeError();
    return json(std::move(result).value());
}

// Success has no value to send, so the page's call resolves with null.
Result<json> AsNull(Status status) {
    if (!status) return std::move(status).takeError();
    return json(nullptr);
}

// For results that JSON cannot take directly, such as PhysicalSize; `convert` runs only on
// success.
template <class T, class Convert>
Result<json> AsJson(Result<T> result, Convert convert) {
    if (!result) return std::move(result).takeError();
    return convert(result.value());
}

// Plain operations on the window: no arguments, nothing or a boolean back.
template <class Operation>
Command Simple(std::string_view name, Operation operation, bool otherWindows = false) {
    return {name, otherWindows, [operation](WindowManager& windows, const std::string& label, const Arguments&) {
                using R = std::invoke_result_t<Operation, WindowManager&, const std::string&>;
                // The operation's return type picks the branch at compile time: `show` returns a
                // Status and answers null, while `is_visible`, `scale_factor` and `title` answer
                // with their value.
                if constexpr (std::is_same_v<R, Status>) {
                    return AsNull(operation(windows, label));
                } else {
                    return AsJson(operation(windows, label));
                }
            }};
}

const std::vector<Command>& Commands() {
    using W = WindowManager;
    using L = const std::string&;
    // Built on the first call and shared afterwards. The second field is the permission to act on
    // another window; leave it false unless a page really needs that. `primary_monitor` and
    // `get_all_windows` ignore the label, yet HandleCommand still checks one that is given.
    static const std::vector<Command> commands = {
        Simple("show", [](W& w, L l) { return w.Show(l); }),
        Simple("hide", [](W& w, L l) { return w.Hide(l); }),
        Simple(
            "close", [](W& w, L l) { return w.Close(l); }, true),
        Simple(
            "destroy", [](W& w, L l) { return w.Destroy(l); }, true),
        Simple("set_focus", [](W& w, L l) { return w.SetFocus(l); }),
        Simple("start_dragging", [](W& w, L l) { return w.StartDragging(l); }),
        Simple("minimize", [](W& w, L l) { return w.Minimize(l); }),
        Simple("unminimize", [](W& w, L l) { return w.Unminimize(l); }),
        Simple("maximize", [](W& w, L l) { return w.Maximize(l); }),
        Simple("unmaximize", [](W& w, L l) { return w.Unmaximize(l); }),
        Simple("toggle_maximize", [](W& w, L l) { return w.ToggleMaximize(l); }),
        Simple("is_visible", [](W& w, L l) { return w.IsVisible(l); }),
        Simple("is_focused", [](W& w, L l) { return w.IsFocused(l); }),
        Simple("is_minimized", [](W& w, L l) { return w.IsMinimized(l); }),
        Simple("is_maximized", [](W& w, L l) { return w.IsMaximized(l); }),
        Simple("is_fullscreen", [](W& w, L l) { return w.IsFullscreen(l); }),
        Simple("scale_factor", [](W& w, L l) { return w.ScaleFactor(l); }),
        Simple("title", [](W& w, L l) { return w.Title(l); }),
        // The settings page frames wallpapers to the launchpad's shape.
        {"inner_size", false, [](W& w, L l, const Arguments&) { return AsJson(w.InnerSize(l), SizeJson); }, true},
        {"outer_size", false, [](W& w, L l, const Arguments&) { return AsJson(w.OuterSize(l), SizeJson); }},
        {"inner_position", false, [](W& w, L l, const Arguments&) { return AsJson(w.InnerPosition(l), PositionJson); }},
        {"outer_position", false, [](W& w, L l, const Arguments&) { return AsJson(w.OuterPosition(l), PositionJson); }},
        {"current_monitor", false,
         [](W& w, L l, const Arguments&) { return AsJson(w.CurrentMonitor(l), MonitorJson); }},
        {"primary_monitor", false, [](W& w, L, const Arguments&) { return AsJson(w.PrimaryMonitor(), MonitorJson); }},
        {"get_all_windows", false, [](W& w, L, const Arguments&) -> Result<json> { return json(w.Labels()); }},
        {"set_title", false,
         [](W& w, L l, const Arguments& a) -> Result<json> {
             auto title = a.Text("title");
             if (!title) return std::move(title).takeError();
             return AsNull(w.SetTitle(l, *title));
         }},
        {"set_fullscreen", false,
         [](W& w, L l, const Arguments& a) -> Result<json> {
             auto fullscreen = a.Boolean("fullscreen");
             if (!fullscreen) return std::move(fullscreen).takeError();
             return AsNull(w.SetFullscreen(l, *fullscreen));
         }},
        {"set_size", false,
         [](W& w, L l, const Arguments& a) -> Result<json> {
             // All the arguments are read before the manager is called, so a bad height or unit
             // leaves the window as it was.
             auto width = a.Number("width");
             if (!width) return std::move(width).takeError();
             auto height = a.Number("height");
             if (!height) return std::move(height).takeError();
             auto unit = a.Unit();
             if (!unit) return std::move(unit).takeError();
             // Width 800 and height 600 without a unit become {800, 600, Logical}, which
             // WindowSize::ToPhysical turns into 1200 by 900 at scale 1.5.
             return AsNull(w.SetSize(l, {*width, *height, *unit}));
         }},
        {"set_position", false,
         [](W& w, L l, const Arguments& a) -> Result<json> {
             // Negative numbers pass, as a monitor left of or above the primary one has negative
             // coordinates.
             auto x = a.Number("x");
             if (!x) return std::move(x).takeError();
             auto y = a.Number("y");
             if (!y) return std::move(y).takeError();
             auto unit = a.Unit();
             if (!unit) return std::move(unit).takeError();
             return AsNull(w.SetPosition(l, {*x, *y, *unit}));
         }},
    };
    return commands;
}

}  // namespace

Status WindowPlugin::Initialize(const AppHandle& app) {
    // A manager put in place beforehand through the other Attach is kept, which is how a test
    // supplies its own.
    if (m_system->Manager()) return {};
    return m_system->Attach(app);
}

// False means the name is unknown and the responder is untouched. On the other paths the responder
// is answered once and the result is true, even when the answer is a rejection.
bool WindowPlugin::HandleCommand(const AppHandle&, std::string_view command, InvokeRequest& request,
                                 Responder& responder) {
    const auto& commands = Commands();
    const auto found =
        std::find_if(commands.begin(), commands.end(), [command](const Command& c) { return c.name == command; });
    if (found == commands.end()) return false;

    std::string label = request.windowLabel;
    if (request.args.is_object()) {
        if (const auto it = request.args.find("label"); it != request.args.end() && !it->is_null()) {
            if (!it->is_string()) {
                responder.Reject("Failed to read argument `label` of `" + std::string(command) +
                                 "`: expected a string");
                return true;
            }
            const std::string& named = it->get_ref<const std::string&>();
            // Another window may be named in two cases. From "settings", `close` with label "main"
            // passes through otherWindows and `inner_size` with "main" through readsMain, but
            // `outer_size` with "main" is refused.
            if (named != request.windowLabel && !found->otherWindows && !(found->readsMain && named == "main")) {
                responder.Reject("Failed to run `" + std::string(command) + "` on window `" + named + "`: window `" +
                                 request.windowLabel + "` may only change itself");
                return true;
            }
            label = named;
        }
    }

    // This local reference keeps the manager alive until the body has returned, whatever the
    // command does to the windows.
    const auto manager = m_system->Manager();
    if (!manager) {
        responder.Reject("Failed to run `" + std::string(command) + "`: this build has no windows");
        return true;
    }
    auto answer = found->body(*manager, label, Arguments(command, request.args));
    if (!answer) {
        responder.Reject(answer.error());
    } else {
        responder.ResolveJson(*answer);
    }
    return true;
}

void WindowPlugin::OnRunEvent(const AppHandle&, const RunEvent& event) {
    if (event.kind == RunEventKind::Exit) m_system->Detach();
}

}  // namespace pinnacove::framework
