// Windows side of the window and tray icons: PNG frames through the Windows imaging
// component, and the executable's icon resource as class and window icons.
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "app_shell/window_icon/window_icon.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "base/win32/window_class.h"
#include "framework/warning.h"
#include "framework/window/window_plugin.h"

namespace pinnacove::window_icon {
namespace {

using framework::IconImage;
using win32::ComPtr;
using win32::SystemErrorText;
using win32::UniqueHIcon;

constexpr WORD kAppIconResource = 32512;

std::string HresultText(HRESULT hr) {
    return SystemErrorText(static_cast<DWORD>(hr));
}

Result<IconImage> DecodePngWithWic(std::string_view png) {
    const auto fail = [](const char* step, HRESULT hr) {
        return Err(std::string("Failed to decode ICO PNG frame: ") + step + ": " + HresultText(hr));
    };
    // Any apartment will do; join one only when the thread has none (RPC_E_CHANGED_MODE
    // means it is in the other kind, which serves as well).
    win32::ScopedComInit apartment;
    win32::ComPtr<IWICImagingFactory> factory;
    HRESULT hr =
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, factory.Out());
    if (FAILED(hr)) return fail("create the imaging factory", hr);
    win32::ComPtr<IWICStream> stream;
    hr = factory->CreateStream(reinterpret_cast<IWICStream**>(stream.Out()));
    if (FAILED(hr)) return fail("create a stream", hr);
    hr = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(png.data())),
                                      static_cast<DWORD>(png.size()));
    if (FAILED(hr)) return fail("read the frame", hr);
    win32::ComPtr<IWICBitmapDecoder> decoder;
    hr = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                          reinterpret_cast<IWICBitmapDecoder**>(decoder.Out()));
    if (FAILED(hr)) return fail("open the PNG data", hr);
    win32::ComPtr<IWICBitmapFrameDecode> frame;
    hr = decoder->GetFrame(0, reinterpret_cast<IWICBitmapFrameDecode**>(frame.Out()));
    if (FAILED(hr)) return fail("take the picture", hr);
    win32::ComPtr<IWICFormatConverter> converter;
    hr = factory->CreateFormatConverter(reinterpret_cast<IWICFormatConverter**>(converter.Out()));
    if (FAILED(hr)) return fail("create a converter", hr);
    // Straight (not premultiplied) alpha, as the icon image carries it.
    hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
    if (FAILED(hr)) return fail("convert the pixels", hr);
    UINT width = 0;
    UINT height = 0;
    hr = converter->GetSize(&width, &height);
    if (FAILED(hr)) return fail("read the size", hr);
    if (width == 0 || height == 0 || width > 1024 || height > 1024) {
        return Err("Failed to decode ICO PNG frame: unusable dimensions");
    }
    IconImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    hr = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.rgba.size()), image.rgba.data());
    if (FAILED(hr)) return fail("copy the pixels", hr);
    return image;
}

Result<HMODULE> AppModule() {
    HMODULE module = GetModuleHandleW(nullptr);
    if (!module) return Err("Failed to resolve application module: " + SystemErrorText(GetLastError()));
    return module;
}

Result<UniqueHIcon> LoadResourceIcon(HMODULE module, int size) {
    // Not shared: each handle is this program's to destroy.
    auto icon = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(kAppIconResource), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (!icon) return Err(SystemErrorText(GetLastError()));
    return UniqueHIcon(icon);
}

// Class icons by pixel size. The window class shares them among all its windows, so they
// are kept for the life of the process and never destroyed.
class ClassIconCache {
public:
    Result<HICON> Get(int size) {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_icons.find(size); it != m_icons.end()) return it->second;
        auto module = AppModule();
        if (!module) return std::move(module).takeError();
        auto icon = LoadResourceIcon(*module, size);
        if (!icon) {
            return Err("Failed to load application class icon at " + std::to_string(size) + "px: " + icon.error());
        }
        const HICON handle = icon->Release();
        m_icons.emplace(size, handle);
        return handle;
    }

private:
    std::mutex m_mutex;
    std::map<int, HICON> m_icons;
};

ClassIconCache& ClassIcons() {
    static ClassIconCache cache;
    return cache;
}

// The big and small icons each window was last given; this table owns them until the
// window gets a new pair or is destroyed.
class WindowIconTable {
public:
    void Put(HWND window, UniqueHIcon big, UniqueHIcon small) {
        std::pair<UniqueHIcon, UniqueHIcon> previous;
        {
            std::lock_guard lock(m_mutex);
            auto& slot = m_icons[window];
            previous = std::exchange(slot, {std::move(big), std::move(small)});
        }
        // `previous` goes out of scope here, destroying the replaced pair outside the lock.
    }
    void Drop(HWND window) {
        std::pair<UniqueHIcon, UniqueHIcon> gone;
        std::lock_guard lock(m_mutex);
        if (const auto it = m_icons.find(window); it != m_icons.end()) {
            gone = std::move(it->second);
            m_icons.erase(it);
        }
    }
    std::size_t Size() {
        std::lock_guard lock(m_mutex);
        return m_icons.size();
    }

private:
    std::mutex m_mutex;
    std::map<HWND, std::pair<UniqueHIcon, UniqueHIcon>> m_icons;
};

WindowIconTable& WindowIcons() {
    static WindowIconTable table;
    return table;
}

std::shared_ptr<framework::WindowManager> Windows(const framework::AppHandle& app) {
    const auto system = app.States().Shared<framework::WindowSystem>();
    return system ? system->Manager() : nullptr;
}

}  // namespace

PngDecoder SystemPngDecoder() {
    return &DecodePngWithWic;
}

Status LoadAppIcons(const framework::AppHandle& app, const std::string& label, const IconImage& frame) {
    auto module = AppModule();
    if (!module) return std::move(module).takeError();
    const int bigMetric = GetSystemMetrics(SM_CXICON);
    const int smallSize = std::max(GetSystemMetrics(SM_CXSMICON), 1);
    auto classBig = ClassIcons().Get(std::max(bigMetric, 32));
    if (!classBig) return std::move(classBig).takeError();
    auto classSmall = ClassIcons().Get(smallSize);
    if (!classSmall) return std::move(classSmall).takeError();

    const int bigSize = static_cast<int>(frame.width);
    auto big = LoadResourceIcon(*module, bigSize);
    if (!big) {
        return Err("Failed to load application taskbar icon at " + std::to_string(bigSize) + "px: " + big.error());
    }
    auto small = LoadResourceIcon(*module, smallSize);
    if (!small) {
        return Err("Failed to load application taskbar icon at " + std::to_string(smallSize) + "px: " + small.error());
    }

    const auto windows = Windows(app);
    if (!windows) return Err("Failed to resolve window HWND: " + framework::WindowNotFound(label).message);
    auto native = windows->NativeHandle(label);
    if (!native) return Err("Failed to resolve window HWND: " + native.error());
    const auto hwnd = static_cast<HWND>(*native);
    SetClassLongPtrW(hwnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(*classBig));
    SetClassLongPtrW(hwnd, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(*classSmall));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.value().Get()));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.value().Get()));
    WindowIcons().Put(hwnd, std::move(big).value(), std::move(small).value());
    return {};
}

Status ApplyWindowIconForScale(const framework::AppHandle& app, const std::string& label) {
    const auto windows = Windows(app);
    if (!windows) return Err("Failed to resolve window scale factor: " + framework::WindowNotFound(label).message);
    auto scale = windows->ScaleFactor(label);
    if (!scale) return Err("Failed to resolve window scale factor: " + scale.error());
    const IconImage frame = WindowIconImage(app, *scale);
    if (auto set = windows->SetIconImage(label, frame); !set) return Err("Failed to set window icon: " + set.error());
    return LoadAppIcons(app, label, frame);
}

void ReleaseWindowIcons(const framework::AppHandle& app, const std::string& label) {
    const auto windows = Windows(app);
    if (!windows) return;
    auto native = windows->NativeHandle(label);
    if (!native) return;
    const auto hwnd = static_cast<HWND>(*native);
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0);
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, 0);
    WindowIcons().Drop(hwnd);
}

framework::WindowEventHandler RefreshWindowIconsForDpi(const framework::AppHandle& app) {
    return [app](const framework::WindowEvent& event) {
        if (event.kind == framework::WindowEventKind::Destroyed) {
            ReleaseWindowIcons(app, event.label);
            return;
        }
        if (event.kind != framework::WindowEventKind::ScaleFactorChanged) return;
        const IconImage frame = WindowIconImage(app, event.scaleFactor);
        if (const auto windows = Windows(app)) {
            if (auto set = windows->SetIconImage(event.label, frame); !set) {
                framework::Warn("refresh window icon after DPI change", set.error());
            }
        }
        if (auto icons = LoadAppIcons(app, event.label, frame); !icons) {
            framework::Warn("refresh taskbar icon after DPI change", icons.error());
        }
    };
}

std::size_t WindowIconTableSize() {
    return WindowIcons().Size();
}

}  // namespace pinnacove::window_icon
