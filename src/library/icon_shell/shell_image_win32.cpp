// The Windows shell's icon sources. Each primitive obtains its handles and interfaces,
// uses them and releases them through owners, on every path.
#include <windows.h>
#include <objbase.h>

#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "base/text_encoding.h"
#include "base/unicode.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "library/icon_shell/shell_image.h"
#include "library/icons/phase_times.h"
#include "library/image_data/png_encode.h"
#include "library/targets/shell_target.h"

namespace pinnacove::icons {

namespace {

using win32::ComPtr;
using win32::UniqueHBitmap;
using win32::UniqueHIcon;
using win32::UniqueScreenDc;

constexpr SIIGBF kIconFlags = SIIGBF_ICONONLY | SIIGBF_SCALEUP;                // 0x104
constexpr SIIGBF kThumbnailFlags = SIIGBF_THUMBNAILONLY | SIIGBF_INCACHEONLY;  // 0x18

// IImageList's interface id; mingw-w64's libuuid does not define IID_IImageList.
constexpr GUID kImageListIid = {0x46eb5926, 0x582e, 0x4017, {0x9f, 0xdf, 0xe8, 0x99, 0x8d, 0xaa, 0x09, 0x50}};

// Win32 calls signal failure with either value, so both count as no handle.
bool UsableHandle(const void* handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// 32-bit top-down BGRA pixels of a bitmap, read through the screen's device context.
std::optional<PixelBuffer> BitmapPixels(HDC screen, HBITMAP bitmap) {
    if (!UsableHandle(bitmap)) return std::nullopt;
    BITMAP info{};
    // Positive dimensions are required below: the height is negated for the row order and both
    // sides size the buffer.
    if (GetObjectW(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return std::nullopt;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = -info.bmHeight;  // rows top to bottom
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    // Uncompressed 32-bit rows need no colour table and no padding, so a 48 x 48 bitmap fills
    // exactly 9216 bytes.
    header.bmiHeader.biCompression = BI_RGB;
    PixelBuffer pixels;
    pixels.width = info.bmWidth;
    pixels.height = info.bmHeight;
    pixels.bytes.assign(static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 4, 0);
    // The result is the number of rows copied, so 0 means that nothing was read.
    if (GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.bytes.data(), &header, DIB_RGB_COLORS) ==
        0)
        return std::nullopt;
    return pixels;
}

// Takes ownership of `icon` and destroys it on every path.
std::optional<std::string> IconToPngDataUri(HICON rawIcon) {
    if (!UsableHandle(rawIcon)) return std::nullopt;
    UniqueHIcon icon(rawIcon);
    ICONINFO info{};
    if (!GetIconInfo(icon.Get(), &info)) return std::nullopt;
    // GetIconInfo creates both bitmaps for the caller, who must delete them; destroying the icon
    // does not.
    UniqueHBitmap color(info.hbmColor);
    UniqueHBitmap mask(info.hbmMask);
    UniqueScreenDc screen(GetDC(nullptr));

    auto pixels = BitmapPixels(screen.Get(), color.Get());
    // A black-and-white icon has no colour bitmap, so it ends here with nothing.
    if (!pixels) return std::nullopt;
    SwapRedBlue(pixels->bytes);
    // ApplyIconMask makes the same alpha test itself; testing here first avoids reading the mask
    // bitmap when the colour pixels already carry alpha.
    if (!AnyAlpha(pixels->bytes)) ApplyIconMask(*pixels, BitmapPixels(screen.Get(), mask.Get()));
    const TimedPhase phase("png_encode");
    return image_data::RgbaToPngDataUri(pixels->bytes, static_cast<std::uint32_t>(pixels->width),
                                        static_cast<std::uint32_t>(pixels->height));
}

int ShellImageList(ImageListSize list) {
    switch (list) {
        case ImageListSize::kSmall:
            return SHIL_SMALL;
        case ImageListSize::kLarge:
            return SHIL_LARGE;
        case ImageListSize::kExtraLarge:
            return SHIL_EXTRALARGE;
        case ImageListSize::kJumbo:
            return SHIL_JUMBO;
    }
    // Reached only by a value outside the enum; ImageListEdge likewise falls back to the largest
    // list.
    return SHIL_JUMBO;
}

// With SHGFI_SYSICONINDEX the call returns the image list's handle, so 0 means failure, and the
// index itself arrives in info.iIcon. The list belongs to the system and must not be destroyed.
// The attributes count only when the flags include SHGFI_USEFILEATTRIBUTES.
std::optional<std::int32_t> SystemIndex(const std::wstring& name, DWORD attributes, UINT flags) {
    SHFILEINFOW info{};
    const DWORD_PTR result = SHGetFileInfoW(name.c_str(), attributes, &info, sizeof(info), flags);
    if (result == 0 || info.iIcon < 0) return std::nullopt;
    return info.iIcon;
}

// Has no fields, so the one static instance shares no state of its own between threads. Methods
// return pictures as finished text or plain values, and no handle or interface outlives the call
// that obtained it.
class WindowsShellSources final : public ShellSources {
public:
    std::optional<std::string> ShellItemImage(const std::string& pathOrName, std::uint32_t size,
                                              ShellImageFlags flags) override {
        const TimedPhase phase("shell_item_image");
        // Must come before the first shell item is created, since COM calls need an apartment on
        // the calling thread.
        win32::JoinComApartmentForThread();
        ComPtr<IShellItem> item;
        HRESULT hr = E_FAIL;
        // An Applications-folder target is looked up by its bare app id relative to that known
        // folder; any other text goes to the shell's general name parser.
        if (const auto appId = AppsFolderAppId(pathOrName)) {
            hr = SHCreateItemInKnownFolder(FOLDERID_AppsFolder, 0, Utf8ToWide(*appId).c_str(), IID_IShellItem,
                                           item.Out());
        } else {
            hr = SHCreateItemFromParsingName(Utf8ToWide(pathOrName).c_str(), nullptr, IID_IShellItem, item.Out());
        }
        if (FAILED(hr) || !item) return std::nullopt;
        ComPtr<IShellItemImageFactory> factory;
        if (FAILED(item->QueryInterface(IID_IShellItemImageFactory, factory.Out())) || !factory) return std::nullopt;
        HBITMAP rawBitmap = nullptr;
        const SIZE edge{static_cast<LONG>(size), static_cast<LONG>(size)};
        // With kThumbnailFlags the call fails when the cache holds no thumbnail, so the caller
        // gets nothing instead of waiting for one to be generated.
        if (FAILED(factory->GetImage(edge, flags == ShellImageFlags::kIcon ? kIconFlags : kThumbnailFlags, &rawBitmap)))
            return std::nullopt;
        // GetImage hands the bitmap to the caller, so it needs an owner before any later return.
        UniqueHBitmap bitmap(rawBitmap);
        UniqueScreenDc screen(GetDC(nullptr));
        const auto pixels = BitmapPixels(screen.Get(), bitmap.Get());
        if (!pixels) return std::nullopt;
        // The bitmap's real dimensions are used, because the shell may deliver another size than
        // requested. There is no mask to fall back on here, so pixels whose alpha is 0 throughout
        // yield nothing.
        return BitmapPixelsToPngDataUri(pixels->bytes, static_cast<std::uint32_t>(pixels->width),
                                        static_cast<std::uint32_t>(pixels->height));
    }

    std::optional<std::int32_t> SystemIconIndexOfPath(const std::string& path, bool isFolder) override {
        const TimedPhase phase("system_index");
        const std::wstring wide = Utf8ToWide(path);
        // Asking about the real item first lets it show an icon of its own, such as a customised
        // folder's. isFolder matters only in the fallback.
        if (auto index = SystemIndex(wide, 0, SHGFI_SYSICONINDEX)) return index;
        // The item itself is unknown to the shell (missing, unreadable): ask by name and
        // attributes only.
        const DWORD attributes = isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        return SystemIndex(wide, attributes, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
    }

    std::optional<std::int32_t> SystemIconIndexOfName(const std::string& name) override {
        // Without a real file behind it, the name's extension decides: "a.txt" gets the icon
        // registered for text files.
        return SystemIndex(Utf8ToWide(name), FILE_ATTRIBUTE_NORMAL, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
    }

    std::optional<std::string> ImageListIcon(std::int32_t index, ImageListSize list) override {
        const TimedPhase phase("image_list_icon");
        ComPtr<IImageList> images;
        if (FAILED(SHGetImageList(ShellImageList(list), kImageListIid, images.Out())) || !images) return std::nullopt;
        UniqueHIcon icon;
        // GetIcon creates a new icon that the caller must destroy; the list keeps its own image.
        if (FAILED(images->GetIcon(index, ILD_TRANSPARENT, icon.Out()))) return std::nullopt;
        // Release gives up ownership because IconToPngDataUri destroys the icon it receives;
        // keeping it here as well would destroy it twice.
        return IconToPngDataUri(icon.Release());
    }

    std::optional<std::string> ExtractIconFile(const std::string& iconFile, std::int32_t index,
                                               std::uint32_t size) override {
        const TimedPhase phase("extract_icon_file");
        UniqueHIcon large;
        // The size argument carries the large icon's edge in its low word, and 0 would ask for the
        // default sizes, so a request for 0 becomes 1.
        const UINT edge = size < 1 ? 1 : size;
        // A negative index names a resource id rather than a position. No small icon is wanted,
        // hence the null pointer.
        const HRESULT hr = SHDefExtractIconW(Utf8ToWide(iconFile).c_str(), index, 0, large.Out(), nullptr, edge);
        // S_FALSE passes this test without delivering an icon; the null check in IconToPngDataUri
        // then turns it into nothing.
        if (FAILED(hr)) return std::nullopt;
        return IconToPngDataUri(large.Release());
    }

    std::optional<IconLocation> ShortcutIconLocation(const std::string& shortcutPath) override {
        const TimedPhase phase("link_icon_location");
        win32::JoinComApartmentForThread();
        ComPtr<IShellLinkW> link;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out())) ||
            !link)
            return std::nullopt;
        ComPtr<IPersistFile> file;
        if (FAILED(link->QueryInterface(IID_IPersistFile, file.Out())) || !file) return std::nullopt;
        // Loading only reads the stored data; the link is not resolved, so its target need not
        // exist.
        if (FAILED(file->Load(Utf8ToWide(shortcutPath).c_str(), STGM_READ))) return std::nullopt;
        std::vector<wchar_t> buffer(32768, L'\0');
        int index = 0;
        if (FAILED(link->GetIconLocation(buffer.data(), static_cast<int>(buffer.size()), &index))) return std::nullopt;
        // The view spans the whole buffer and the loop strips zeros from its end, which relies on
        // the buffer having been zero-filled.
        std::wstring_view text(buffer.data(), buffer.size());
        while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
        std::string location(unicode::TrimWhiteSpace(WideToUtf8(text)));
        // A link that names no icon file of its own has an empty location; its index alone would
        // be useless.
        if (location.empty()) return std::nullopt;
        return IconLocation{std::move(location), index};
    }

    std::uint32_t ScreenDpi() override {
        UniqueScreenDc screen(GetDC(nullptr));
        // 96 is the unscaled Windows DPI, used when there is no screen context or it reports no
        // positive value.
        if (!screen) return 96;
        const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSX);
        return dpi > 0 ? static_cast<std::uint32_t>(dpi) : 96;
    }
};

}  // namespace

ShellSources& SystemShellSources() {
    // Built on the first call, with initialisation that the language makes thread-safe.
    static WindowsShellSources sources;
    return sources;
}

}  // namespace pinnacove::icons
