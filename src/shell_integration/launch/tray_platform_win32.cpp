// The system side of the tray click: UI Automation through the hand-declared interfaces, the
// icon rectangle, the cursor, the virtual screen and SendInput. Every COM object is owned by a
// ComPtr and released on every path.
#include <windows.h>

#include <oleauto.h>
#include <shellapi.h>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "shell_integration/launch/tray_icon_click.h"
#include "shell_integration/launch/uia_interfaces.h"

namespace pinnacove::launch {

namespace {

using win32::ComPtr;

// Adapts one COM element to the portable UiaElement. The ComPtr holds the reference, so dropping
// the owning UiaElementPtr releases it; by COM's rules that has to happen before CoUninitialize on
// the thread.
class ComElement final : public UiaElement {
public:
    explicit ComElement(ComPtr<uia::IUIAutomationElement> element) : m_element(std::move(element)) {}
    uia::IUIAutomationElement* Get() const { return m_element.Get(); }

private:
    ComPtr<uia::IUIAutomationElement> m_element;
};

// The cast is unchecked: it holds only for elements that Wrap made, so an element of another
// UiaElement class must not reach ComAutomation. The result is borrowed and stays valid only while
// `element` lives.
uia::IUIAutomationElement* Raw(const UiaElement& element) {
    return static_cast<const ComElement&>(element).Get();
}

// UI Automation can report success and still give no element, as GetParentElement does at the
// root. Turning an empty pointer into null here leaves callers one test for both cases and keeps
// Raw from returning null for a wrapped element.
UiaElementPtr Wrap(ComPtr<uia::IUIAutomationElement> element) {
    if (!element) return nullptr;
    return std::make_unique<ComElement>(std::move(element));
}

// Translates each HRESULT into null, nullopt, false or an empty list, so the portable steps see
// that a call failed but not why.
class ComAutomation final : public UiAutomation {
public:
    explicit ComAutomation(ComPtr<uia::IUIAutomation> automation) : m_automation(std::move(automation)) {}

    UiaElementPtr ElementFromPoint(std::int32_t x, std::int32_t y) override {
        ComPtr<uia::IUIAutomationElement> element;
        if (FAILED(m_automation->ElementFromPoint(POINT{x, y}, element.OutTyped()))) return nullptr;
        return Wrap(std::move(element));
    }
    UiaElementPtr ElementFromHandle(WindowHandle window) override {
        ComPtr<uia::IUIAutomationElement> element;
        if (FAILED(m_automation->ElementFromHandle(static_cast<HWND>(window), element.OutTyped()))) return nullptr;
        return Wrap(std::move(element));
    }
    UiaElementPtr ControlViewParent(const UiaElement& element) override {
        ComPtr<uia::IUIAutomationTreeWalker> walker;
        if (FAILED(m_automation->get_ControlViewWalker(walker.OutTyped())) || !walker) return nullptr;
        ComPtr<uia::IUIAutomationElement> parent;
        // At the root this succeeds with a null parent, which Wrap passes on as null; a walk
        // upwards therefore ends the same way at the root and on an error.
        if (FAILED(walker->GetParentElement(Raw(element), parent.OutTyped()))) return nullptr;
        return Wrap(std::move(parent));
    }
    std::vector<UiaElementPtr> FindInvokableDescendants(const UiaElement& root) override {
        std::vector<UiaElementPtr> found;
        VARIANT available;
        VariantInit(&available);
        // The property is boolean, so the variant must be VT_BOOL with VARIANT_TRUE, which is -1
        // and not the 1 of TRUE. Such a variant owns no memory and needs no VariantClear.
        available.vt = VT_BOOL;
        available.boolVal = VARIANT_TRUE;
        ComPtr<uia::IUIAutomationCondition> condition;
        if (FAILED(m_automation->CreatePropertyCondition(uia::kIsInvokePatternAvailablePropertyId, available,
                                                         condition.OutTyped())) ||
            !condition)
            return found;
        ComPtr<uia::IUIAutomationElementArray> array;
        // The descendants scope leaves `root` itself out of the result, even if it can be invoked.
        if (FAILED(Raw(root)->FindAll(uia::kTreeScopeDescendants, condition.Get(), array.OutTyped())) || !array)
            return found;
        int length = 0;
        if (FAILED(array->get_Length(&length))) return found;
        for (int index = 0; index < length; ++index) {
            ComPtr<uia::IUIAutomationElement> element;
            // A failed element becomes a null entry instead of being skipped: if the second of
            // three fails, the result is {first, null, third}. Callers must test each entry before
            // using it.
            if (FAILED(array->GetElement(index, element.OutTyped()))) element.Reset();
            found.push_back(Wrap(std::move(element)));
        }
        return found;
    }
    std::optional<ScreenRect> BoundingRect(const UiaElement& element) override {
        RECT rect{};
        if (FAILED(Raw(element)->get_CurrentBoundingRectangle(&rect))) return std::nullopt;
        return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
    }
    std::optional<std::string> Name(const UiaElement& element) override {
        BSTR name = nullptr;
        if (FAILED(Raw(element)->get_CurrentName(&name))) return std::nullopt;
        // A BSTR carries its length, so SysStringLen keeps text after an embedded zero. A null
        // BSTR is a valid empty name, which stays distinct from the nullopt of a failed call.
        std::string text = name ? WideToUtf8(std::wstring_view(name, SysStringLen(name))) : std::string();
        // The caller owns the returned BSTR; it is freed only after the text was copied, and a
        // null one is accepted.
        SysFreeString(name);
        return text;
    }
    std::optional<bool> IsOffscreen(const UiaElement& element) override {
        BOOL offscreen = FALSE;
        if (FAILED(Raw(element)->get_CurrentIsOffscreen(&offscreen))) return std::nullopt;
        return offscreen != FALSE;
    }
    bool HasInvokePattern(const UiaElement& element) override { return static_cast<bool>(InvokePattern(element)); }
    bool Invoke(const UiaElement& element) override {
        // The pattern is fetched afresh, so an earlier true from HasInvokePattern guarantees
        // nothing here. True means that the call succeeded, not that the application reacted to
        // it.
        const ComPtr<uia::IUIAutomationInvokePattern> pattern = InvokePattern(element);
        return pattern && SUCCEEDED(pattern->Invoke());
    }
    bool SameElement(const UiaElement& a, const UiaElement& b) override {
        BOOL same = FALSE;
        // Two different COM pointers may stand for the same element, so UI Automation has to
        // compare them. `same` counts only when the call succeeded.
        return SUCCEEDED(m_automation->CompareElements(Raw(a), Raw(b), &same)) && same;
    }

private:
    // GetCurrentPattern can succeed with a null pointer when the element lacks the pattern, hence
    // the second test. QueryInterface then takes its own reference, which outlives `unknown`.
    static ComPtr<uia::IUIAutomationInvokePattern> InvokePattern(const UiaElement& element) {
        ComPtr<IUnknown> unknown;
        ComPtr<uia::IUIAutomationInvokePattern> pattern;
        if (FAILED(Raw(element)->GetCurrentPattern(uia::kInvokePatternId, unknown.OutTyped())) || !unknown)
            return pattern;
        if (FAILED(unknown->QueryInterface(uia::kIidIUIAutomationInvokePattern, pattern.Out()))) pattern.Reset();
        return pattern;
    }

    ComPtr<uia::IUIAutomation> m_automation;
};

class Win32TrayPlatform final : public TrayPlatform {
public:
    // Switches the calling thread, so RestoreDpi must run on the same thread. There is room for
    // one saved context: a second call before RestoreDpi would replace the first.
    bool EnterPerMonitorDpi() override {
        // Wine answers NULL: there is nothing to restore then.
        m_previousDpi = SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        return m_previousDpi != nullptr;
    }
    void RestoreDpi() override {
        if (m_previousDpi) SetThreadDpiAwarenessContext(m_previousDpi);
        // Clearing the field makes a repeated RestoreDpi do nothing.
        m_previousDpi = nullptr;
    }
    // The raw result is passed on because COM wants a CoUninitialize after S_OK and also after
    // S_FALSE, but none after a failure such as kComChangedMode.
    std::int32_t CoInitialize() override { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    // The leading :: selects the COM function; without it the method would call itself.
    void CoUninitialize() override { ::CoUninitialize(); }
    // COM must already be initialised on this thread, otherwise CoCreateInstance fails and the
    // result is null.
    std::unique_ptr<UiAutomation> CreateAutomation() override {
        ComPtr<uia::IUIAutomation> automation;
        if (FAILED(CoCreateInstance(uia::kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::kIidIUIAutomation,
                                    automation.Out())) ||
            !automation)
            return nullptr;
        return std::make_unique<ComAutomation>(std::move(automation));
    }
    std::optional<ScreenRect> IconRect(const TrayIconRef& icon) override {
        NOTIFYICONIDENTIFIER identifier{};
        // The zeroed guidItem makes the shell identify the icon by window and id instead of by
        // GUID.
        identifier.cbSize = sizeof(identifier);
        identifier.hWnd = static_cast<HWND>(icon.host_window);
        identifier.uID = icon.icon_id;
        RECT rect{};
        if (FAILED(Shell_NotifyIconGetRect(&identifier, &rect))) return std::nullopt;
        return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
    }
    WindowHandle FindWindowByClass(const char* className) override {
        return FindWindowW(Utf8ToWide(className).c_str(), nullptr);
    }
    std::optional<ScreenPoint> CursorPos() override {
        POINT point{};
        if (!GetCursorPos(&point)) return std::nullopt;
        return ScreenPoint{point.x, point.y};
    }
    VirtualScreen Screen() override {
        // The origin is negative when a monitor lies left of or above the primary one. With two
        // 1920-pixel monitors side by side and the primary on the right, x is -1920 and width
        // 3840; AbsoluteCoordinate then maps -1920 to 0 and 1919 to 65535.
        return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }
    std::uint32_t SendMouseInputs(const std::array<MouseInputRecord, 6>& inputs) override {
        // Zeroing leaves the time at 0, which makes the system supply the timestamp.
        INPUT records[6] = {};
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            records[i].type = INPUT_MOUSE;
            records[i].mi.dx = inputs[i].dx;
            records[i].mi.dy = inputs[i].dy;
            records[i].mi.dwFlags = inputs[i].flags;
        }
        // One call for all six keeps other mouse or keyboard input from slipping in between them.
        // A result below 6 means that part of the sequence was not inserted.
        return SendInput(6, records, sizeof(INPUT));
    }

private:
    DPI_AWARENESS_CONTEXT m_previousDpi = nullptr;
};

// Holds for 64-bit builds: 4 bytes of type, 4 of padding and 32 of MOUSEINPUT. A 32-bit build
// stops here.
static_assert(sizeof(INPUT) == 40);
// Ties the portable constant to the system's flags: 0x0001 | 0x4000 | 0x8000 is 0xC001.
static_assert((MOUSEEVENTF_MOVE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_ABSOLUTE) == kMoveAbsolute);

}  // namespace

// The reference must not outlive the calling thread or be handed to another one.
TrayPlatform& SystemTrayPlatform() {
    // Per thread: the previous DPI context belongs to the thread that changed it.
    thread_local Win32TrayPlatform platform;
    return platform;
}

}  // namespace pinnacove::launch
