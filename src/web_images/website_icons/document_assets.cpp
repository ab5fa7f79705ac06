#include "web_images/website_icons/document_assets.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "web_images/website_icons/asset_scans.h"

namespace pinnacove::web_images {
namespace {

constexpr std::size_t kMaxInlineSvgs = 24;
constexpr std::size_t kMaxJsonDepth = 256;

// A decimal floating-point number filling the whole text (an optional sign allowed).
std::optional<double> ReadDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

// Rounded half away from zero into 0 .. 2^32 - 1; not a number gives 0.
std::uint32_t ClampRounded(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    const double rounded = std::round(value);
    if (rounded >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(rounded);
}

std::uint32_t DescriptorSize(std::string_view descriptor) {
    const std::string lower = unicode::ToLowerAscii(descriptor);
    if (lower.empty()) return 0;
    const std::string_view number = std::string_view(lower).substr(0, lower.size() - 1);
    if (lower.back() == 'w') return ReadPixelCount(number);
    if (lower.back() == 'x') {
        const auto density = ReadDecimal(number);
        return density ? ClampRounded(*density * 256.0) : 0;
    }
    return 0;
}

std::optional<SrcsetEntry> ReadSrcsetPiece(std::string_view piece) {
    const auto tokens = SplitAsciiWhiteSpace(piece);
    if (tokens.empty()) return std::nullopt;
    return SrcsetEntry{std::string(tokens[0]), tokens.size() > 1 ? DescriptorSize(tokens[1]) : 0};
}

// Whether any of the texts holds a logo marker; the same as asking it of them joined with
// blanks (no marker holds a blank), without building that text for every element of a page.
bool AnyHasLogoMarker(std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
        if (HasLogoMarker(part)) return true;
    }
    return false;
}

void AppendResolved(std::vector<IconCandidate>& candidates, const WebUrl& base, std::string_view reference,
                    std::uint32_t size, std::uint8_t kind) {
    if (auto url = ResolveIconHref(base, reference)) AppendCandidate(candidates, *url, size, kind);
}

std::optional<double> ReadSvgLength(std::string_view text) {
    while (text.ends_with("px")) text.remove_suffix(2);
    return ReadDecimal(text);
}

std::uint32_t SvgSize(const HtmlTree& tree, HtmlElement svg) {
    const auto width = ReadSvgLength(tree.AttributeOrEmpty(svg, "width"));
    const auto height = ReadSvgLength(tree.AttributeOrEmpty(svg, "height"));
    if (width && height) return ClampRounded(std::fmin(*width, *height));
    auto viewBox = tree.Attribute(svg, "viewBox");
    if (!viewBox) viewBox = tree.Attribute(svg, "viewbox");
    std::vector<double> numbers;
    std::string_view rest = viewBox.value_or(std::string_view());
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t end = rest.find_first_of("\t\n\f\r ,", at);
        if (end == std::string_view::npos) end = rest.size();
        if (end > at) {
            if (auto number = ReadDecimal(rest.substr(at, end - at))) numbers.push_back(*number);
        }
        at = end + 1;
    }
    if (numbers.size() != 4) return 0;
    return ClampRounded(std::fmin(std::fabs(numbers[2]), std::fabs(numbers[3])));
}

void WalkJsonLd(const nlohmann::json& value, std::vector<std::string>& out, std::size_t depth) {
    if (depth > kMaxJsonDepth) return;
    if (value.is_array()) {
        for (const auto& element : value) WalkJsonLd(element, out, depth + 1);
        return;
    }
    if (!value.is_object()) return;
    // nlohmann's objects iterate in ascending byte order of their names.
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key().size() == 4 && unicode::EqualsIgnoreAsciiCase(it.key(), "logo")) {
            const auto& logo = it.value();
            if (logo.is_string()) {
                out.push_back(logo.get<std::string>());
            } else if (logo.is_object()) {
                if (auto url = logo.find("url"); url != logo.end() && url->is_string())
                    out.push_back(url->get<std::string>());
                if (auto url = logo.find("contentUrl"); url != logo.end() && url->is_string())
                    out.push_back(url->get<std::string>());
            }
            continue;
        }
        WalkJsonLd(it.value(), out, depth + 1);
    }
}

}  // namespace

std::uint32_t ReadPixelCount(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

SrcsetEntry ParseIconSizes(SrcsetEntry best, std::string_view pieces) {
    std::size_t at = 0;
    while (at <= pieces.size()) {
        std::size_t comma = pieces.find(',', at);
        if (comma == std::string_view::npos) comma = pieces.size();
        if (auto entry = ReadSrcsetPiece(pieces.substr(at, comma - at)); entry && entry->size >= best.size)
            best = std::move(*entry);
        at = comma + 1;
    }
    return best;
}

std::optional<SrcsetEntry> BestSrcsetEntry(std::string_view srcset) {
    std::size_t at = 0;
    while (at <= srcset.size()) {
        std::size_t comma = srcset.find(',', at);
        if (comma == std::string_view::npos) comma = srcset.size();
        if (auto first = ReadSrcsetPiece(srcset.substr(at, comma - at))) {
            const std::string_view rest = comma < srcset.size() ? srcset.substr(comma + 1) : std::string_view();
            return ParseIconSizes(std::move(*first), rest);
        }
        at = comma + 1;
    }
    return std::nullopt;
}

void CollectImageElementCandidates(const HtmlTree& tree, const WebUrl& base, std::vector<IconCandidate>& candidates) {
    static constexpr std::string_view kSources[] = {"src",           "data-src", "data-original",
                                                    "data-lazy-src", "data-url", "data-image"};
    for (HtmlElement image : tree.Select("img, picture source")) {
        auto attr = [&](std::string_view name) { return tree.AttributeOrEmpty(image, name); };
        if (!AnyHasLogoMarker({attr("src"), attr("data-src"), attr("data-original"), attr("data-lazy-src"),
                               attr("data-url"), attr("data-image"), attr("srcset"), attr("data-srcset"), attr("alt"),
                               attr("class"), attr("id"), attr("aria-label")}))
            continue;
        const std::uint32_t size = ReadPixelCount(attr("width"));
        for (std::string_view name : kSources) {
            if (auto value = tree.Attribute(image, name)) AppendResolved(candidates, base, *value, size, 2);
        }
        for (std::string_view name : {std::string_view("srcset"), std::string_view("data-srcset")}) {
            if (auto entry = BestSrcsetEntry(attr(name))) AppendResolved(candidates, base, entry->url, entry->size, 2);
        }
    }
}

void CollectStyleUrlCandidates(const HtmlTree& tree, const WebUrl& base, std::vector<IconCandidate>& candidates) {
    for (HtmlElement style : tree.Select("style")) ScanCssIconUrls(tree.InnerHtml(style), base, candidates, 2);
    for (HtmlElement element : tree.Select("[style]")) {
        auto attr = [&](std::string_view name) { return tree.AttributeOrEmpty(element, name); };
        if (AnyHasLogoMarker({attr("class"), attr("id"), attr("aria-label"), attr("style")}))
            ScanCssIconUrls(attr("style"), base, candidates, 2);
    }
}

void CollectInlineSvgCandidates(const HtmlTree& tree, const WebUrl& base, std::vector<IconCandidate>& candidates) {
    const std::vector<HtmlElement> drawings = tree.Select("svg");
    for (std::size_t i = 0; i < drawings.size() && i < kMaxInlineSvgs; ++i) {
        const HtmlElement svg = drawings[i];
        const auto titles = tree.SelectWithin(svg, "title");
        const std::string title = titles.empty() ? std::string() : tree.Text(titles.front());
        if (!AnyHasLogoMarker({tree.AttributeOrEmpty(svg, "class"), tree.AttributeOrEmpty(svg, "id"),
                               tree.AttributeOrEmpty(svg, "aria-label"), title}))
            continue;
        std::string markup = tree.OuterHtml(svg);
        if (markup.find("xmlns=") == std::string::npos) {
            if (const std::size_t at = markup.find("<svg"); at != std::string::npos)
                markup.replace(at, 4, "<svg xmlns=\"http://www.w3.org/2000/svg\"");
        }
        AppendResolved(candidates, base, "data:image/svg+xml;base64," + Base64Encode(markup), SvgSize(tree, svg), 3);
    }
}

std::vector<std::string> CollectJsonLdLogos(const nlohmann::json& value) {
    std::vector<std::string> logos;
    WalkJsonLd(value, logos, 0);
    return logos;
}

}  // namespace pinnacove::web_images
