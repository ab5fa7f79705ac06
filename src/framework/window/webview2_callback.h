#pragma once
// COM handler objects for the WebView2 events and completions, written here instead of taken
// from WRL (mingw-w64 has none): one reference-counted object per handler interface that
// forwards Invoke to a function. Main thread only, as WebView2 calls them there.
#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <functional>
#include <utility>

#include "base/win32/handles.h"

namespace pinnacove::framework::webview2 {

template <class Member>
struct InvokeOf;
template <class Handler, class... Args>
struct InvokeOf<HRESULT (STDMETHODCALLTYPE Handler::*)(Args...)> {
    using Function = std::function<HRESULT(Args...)>;

    class Object final : public Handler {
    public:
        Object(const IID& iid, Function function) : m_iid(iid), m_function(std::move(function)) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            if (!out) return E_POINTER;
            if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, m_iid)) {
                *out = static_cast<Handler*>(this);
                AddRef();
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
        ULONG STDMETHODCALLTYPE Release() override {
            const ULONG left = --m_refs;
            if (left == 0) delete this;
            return left;
        }
        HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_function ? m_function(args...) : S_OK; }

    private:
        const IID& m_iid;
        Function m_function;
        std::atomic<ULONG> m_refs{1};
    };
};

// A new handler of interface `Handler` (whose IID is `iid`) calling `function`.
template <class Handler, class Function>
win32::ComPtr<Handler> MakeHandler(const IID& iid, Function function) {
    using Invoke = InvokeOf<decltype(&Handler::Invoke)>;
    win32::ComPtr<Handler> handler;
    *handler.OutTyped() = new typename Invoke::Object(iid, typename Invoke::Function(std::move(function)));
    return handler;
}

}  // namespace pinnacove::framework::webview2
