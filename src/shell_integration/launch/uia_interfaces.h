/*
 * Lets C++ call UI Automation through its binary interface, starting from the IUIAutomation that
 * CoCreateInstance returns for the class id below. That object turns a point or a window into an
 * element and supplies the tree walker and the search condition; elements in turn give their
 * properties, arrays of descendants and patterns. The number after each method is its vtable slot,
 * counted from 0 with IUnknown's three methods first, so an interface's own methods start at 3.
 * Calls are bound by slot and not by name, so a method added, removed or moved makes later calls
 * land on the wrong function without any compiler error. Interface pointers returned through out
 * parameters carry a reference that the caller must release.
 */
#pragma once
// The few UI Automation client interfaces the tray click calls, declared by hand: mingw-w64
// 10's UI Automation headers hold only constants. Each interface lists its methods in the
// documented vtable order of UIAutomationClient.idl; a slot this program never calls is kept
// as a placeholder so that the ones after it land at the right offset. Windows only.
#include <windows.h>

#include <oaidl.h>
#include <unknwn.h>

namespace pinnacove::launch::uia {

// The structs below carry no uuid attribute, so the ids are passed explicitly and must be paired
// with the right pointer type by hand.
inline constexpr CLSID kClsidCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
inline constexpr IID kIidIUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
// Needed because GetCurrentPattern returns a plain IUnknown. The element, array, walker and
// condition interfaces arrive already typed through out parameters and need no id here.
inline constexpr IID kIidIUIAutomationInvokePattern = {
    0xfb377fbe, 0x8ea6, 0x46d5, {0x9c, 0x73, 0x64, 0x99, 0x64, 0x2d, 0x30, 0x59}};

// Pattern ids and property ids are separate: this one goes to GetCurrentPattern, the next one to
// CreatePropertyCondition.
inline constexpr int kInvokePatternId = 10000;                     // UIA_InvokePatternId
inline constexpr int kIsInvokePatternAvailablePropertyId = 30031;  // UIA_IsInvokePatternAvailablePropertyId
// One bit of a set of flags, where 1 is the element itself and 2 its children. Descendants include
// the children at every depth but not the starting element.
inline constexpr int kTreeScopeDescendants = 4;                    // TreeScope_Descendants

// Declared ahead because the walker and the array use elements before their definition, and
// element and array refer to each other.
struct IUIAutomationElement;
struct IUIAutomationElementArray;

// Conditions are only passed back to FindAll.
struct IUIAutomationCondition : IUnknown {};

// Like the other interfaces here it has no virtual destructor, which would occupy vtable slots of
// its own. Objects are given up through Release, never delete.
struct IUIAutomationInvokePattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;  // 3
};

struct IUIAutomationTreeWalker : IUnknown {
    // Succeeds with a null parent at the root, so the pointer has to be tested as well as the
    // result.
    virtual HRESULT STDMETHODCALLTYPE GetParentElement(IUIAutomationElement* element,
                                                       IUIAutomationElement** parent) = 0;  // 3
};

struct IUIAutomationElementArray : IUnknown {
    // Valid indexes for GetElement run from 0 to length - 1.
    virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;                                // 3
    virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationElement** element) = 0;  // 4
};

// Methods with an empty parameter list only hold their slot. Before one of them is called it needs
// its real parameters; as declared, the call would compile and pass none. With 8-byte pointers
// GetCurrentPattern in slot 16 sits at byte 128 of the vtable, whatever the fifteen or so
// declarations before it look like.
struct IUIAutomationElement : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;                      // 3
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(void** runtimeId) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE FindFirst(int scope, IUIAutomationCondition* condition,
                                                IUIAutomationElement** found) = 0;  // 5
    // The condition is borrowed for the call; the array comes back as a new reference.
    virtual HRESULT STDMETHODCALLTYPE FindAll(int scope, IUIAutomationCondition* condition,
                                              IUIAutomationElementArray** found) = 0;            // 6
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache() = 0;                                 // 7
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache() = 0;                                   // 8
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache() = 0;                                   // 9
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue() = 0;                             // 10
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx() = 0;                           // 11
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue() = 0;                              // 12
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx() = 0;                            // 13
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs() = 0;                                 // 14
    virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs() = 0;                                  // 15
    // For an element without the pattern the call can succeed and give null. Otherwise the pointer
    // must go through QueryInterface before a pattern method is called.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int patternId, IUnknown** pattern) = 0;  // 16
    virtual HRESULT STDMETHODCALLTYPE GetCachedPattern() = 0;                                    // 17
    virtual HRESULT STDMETHODCALLTYPE GetCachedParent() = 0;                                     // 18
    virtual HRESULT STDMETHODCALLTYPE GetCachedChildren() = 0;                                   // 19
    virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId() = 0;                                // 20
    virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType() = 0;                              // 21
    virtual HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType() = 0;                     // 22
    // The string is allocated for the caller, who frees it with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* name) = 0;                           // 23
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAcceleratorKey() = 0;                           // 24
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAccessKey() = 0;                                // 25
    virtual HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus() = 0;                         // 26
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsKeyboardFocusable() = 0;                      // 27
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsEnabled() = 0;                                // 28
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAutomationId() = 0;                             // 29
    virtual HRESULT STDMETHODCALLTYPE get_CurrentClassName() = 0;                                // 30
    virtual HRESULT STDMETHODCALLTYPE get_CurrentHelpText() = 0;                                 // 31
    virtual HRESULT STDMETHODCALLTYPE get_CurrentCulture() = 0;                                  // 32
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsControlElement() = 0;                         // 33
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsContentElement() = 0;                         // 34
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsPassword() = 0;                               // 35
    virtual HRESULT STDMETHODCALLTYPE get_CurrentNativeWindowHandle() = 0;                       // 36
    virtual HRESULT STDMETHODCALLTYPE get_CurrentItemType() = 0;                                 // 37
    // BOOL is a four-byte integer; a pointer to a C++ bool would give the call too little room to
    // write.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsOffscreen(BOOL* offscreen) = 0;               // 38
    virtual HRESULT STDMETHODCALLTYPE get_CurrentOrientation() = 0;                              // 39
    virtual HRESULT STDMETHODCALLTYPE get_CurrentFrameworkId() = 0;                              // 40
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsRequiredForForm() = 0;                        // 41
    virtual HRESULT STDMETHODCALLTYPE get_CurrentItemStatus() = 0;                               // 42
    // Gives screen coordinates. The declaration can end after this slot because the objects are
    // created by UI Automation with their full vtable, and leaving out a tail moves no earlier
    // slot.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* rect) = 0;              // 43
    // Later slots are never called.
};

// The root object; the methods with parameters are the ones that can be called as declared, as in
// IUIAutomationElement.
struct IUIAutomation : IUnknown {
    // Answers through `same`, which is meaningful only when the returned HRESULT reports success.
    virtual HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement* a, IUIAutomationElement* b,
                                                      BOOL* same) = 0;                                     // 3
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds() = 0;                                             // 4
    virtual HRESULT STDMETHODCALLTYPE GetRootElement() = 0;                                                // 5
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, IUIAutomationElement** element) = 0;  // 6
    // The point is passed by value, as the interface defines it; a pointer here would change what
    // the callee receives.
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT point, IUIAutomationElement** element) = 0;   // 7
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement() = 0;                                             // 8
    virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache() = 0;                                      // 9
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache() = 0;                                   // 10
    virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache() = 0;                                    // 11
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache() = 0;                                   // 12
    virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker() = 0;                                              // 13
    // The walker returned here steps through the control view, which leaves out elements that
    // providers mark as not being controls.
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUIAutomationTreeWalker** walker) = 0;         // 14
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker() = 0;                                         // 15
    virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker() = 0;                                             // 16
    virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition() = 0;                                          // 17
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition() = 0;                                      // 18
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition() = 0;                                      // 19
    virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest() = 0;                                            // 20
    virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition() = 0;                                           // 21
    virtual HRESULT STDMETHODCALLTYPE CreateFalseCondition() = 0;                                          // 22
    // The variant is passed by value and its type must fit the property: VT_BOOL for
    // kIsInvokePatternAvailablePropertyId.
    virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int propertyId, VARIANT value,
                                                              IUIAutomationCondition** condition) = 0;  // 23
    // Later slots are never called.
};

}  // namespace pinnacove::launch::uia
