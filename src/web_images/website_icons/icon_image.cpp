#include "web_images/website_icons/icon_image.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <unordered_set>

#include "library/image_data/base64.h"
#include "library/image_data/decode.h"
#include "library/image_data/image_format.h"
#include "library/image_data/png_encode.h"
#include "library/image_data/svg.h"
#include "web_images/website_icons/icon_measure.h"

namespace pinnacove::web_images {

namespace image_data = icons::image_data;

namespace {

// Six fetches finish at once; two decodes at a time bound the pixel memory they can hold.
class DecodeGate {
public:
    explicit DecodeGate(int slots) : m_free(slots) {}
    void Enter() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_free > 0; });
        --m_free;
    }
    void Leave() {
        {
            std::lock_guard lock(m_mutex);
            ++m_free;
        }
        m_changed.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_free;
};

DecodeGate& Gate() {
    static DecodeGate gate(2);
    return gate;
}

struct GateSlot {
    GateSlot() { Gate().Enter(); }
    ~GateSlot() { Gate().Leave(); }
    GateSlot(const GateSlot&) = delete;
    GateSlot& operator=(const GateSlot&) = delete;
};

std::optional<image_data::Image> DecodeRasterOrSvg(std::span<const std::uint8_t> bytes) {
    auto raster = image_data::DecodeImage(bytes, image_data::DecodeLimits{kMaxWebsiteIconPixels});
    if (raster) return std::move(*raster);
    auto svg = image_data::RenderSvg(bytes, kSvgRenderEdge);
    if (svg) return std::move(*svg);
    return std::nullopt;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool HeaderSaysBase64(std::string_view header) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = header.find(';', start);
        if (EqualsIgnoreAsciiCase(header.substr(start, end == std::string_view::npos ? end : end - start), "base64"))
            return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

std::vector<std::uint8_t> PercentDecode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<std::uint8_t>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(static_cast<std::uint8_t>(text[i]));
    }
    return out;
}

}  // namespace

bool RanksBefore(const DecodedWebsiteIcon& a, const DecodedWebsiteIcon& b) {
    if (a.quality != b.quality) return a.quality > b.quality;
    if (a.aspectPermille != b.aspectPermille) return a.aspectPermille > b.aspectPermille;
    if (a.minSide != b.minSide) return a.minSide > b.minSide;
    if (a.maxSide != b.maxSide) return a.maxSide > b.maxSide;
    if (a.declaredSize != b.declaredSize) return a.declaredSize > b.declaredSize;
    if (a.kind != b.kind) return a.kind > b.kind;
    return a.order < b.order;
}

std::optional<DecodedWebsiteIcon> DecodeWebsiteIcon(std::span<const std::uint8_t> bytes,
                                                    const IconCandidate& candidate) {
    const GateSlot slot;
    auto image = DecodeRasterOrSvg(bytes);
    if (!image || !IsVisible(*image)) return std::nullopt;
    DecodedWebsiteIcon icon;
    const auto width = static_cast<std::uint32_t>(image->width);
    const auto height = static_cast<std::uint32_t>(image->height);
    icon.order = candidate.order;
    icon.minSide = std::min(width, height);
    icon.maxSide = std::max(width, height);
    icon.declaredSize = candidate.declaredSize;
    icon.aspectPermille = AspectPermille(icon.minSide, icon.maxSide);
    icon.quality = SizeQuality(icon.minSide, icon.maxSide);
    icon.kind = candidate.kind;
    icon.image = std::move(*image);
    return icon;
}

std::optional<std::vector<std::uint8_t>> DecodeDataUrl(std::string_view url) {
    constexpr std::string_view kPrefix = "data:";
    if (!url.starts_with(kPrefix)) return std::nullopt;
    const std::string_view rest = url.substr(kPrefix.size());
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view header = rest.substr(0, comma);
    const std::string_view payload = rest.substr(comma + 1);
    if (HeaderSaysBase64(header)) {
        auto bytes = image_data::DecodeBase64Strict(payload);
        if (!bytes) return std::nullopt;
        return std::move(*bytes);
    }
    return PercentDecode(payload);
}

Result<std::string> EncodeIconDataUri(const image_data::Image& image) {
    if (!image.Valid()) return Err("Failed to encode website icon: the pixel layout cannot be stored as PNG");
    auto png = image_data::EncodePng(image);
    if (!png) return Err("Failed to encode website icon: the PNG encoder failed");
    return image_data::PngDataUri(*png);
}

std::vector<std::string> RankWebsiteIcons(std::vector<DecodedWebsiteIcon> icons) {
    std::stable_sort(icons.begin(), icons.end(), RanksBefore);
    std::vector<std::string> taken;
    std::unordered_set<std::string> seen;
    for (const DecodedWebsiteIcon& icon : icons) {
        if (taken.size() >= kMaxRankedIcons) break;
        auto text = EncodeIconDataUri(icon.image);
        if (!text) continue;
        if (!seen.insert(*text).second) continue;
        taken.push_back(std::move(*text));
    }
    return taken;
}

}  // namespace pinnacove::web_images
