#include "library/image_data/svg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nanosvg/nanosvg.h>
#include <nanosvg/nanosvgrast.h>

namespace pinnacove::icons::image_data {

namespace {

struct ImageDeleter {
    void operator()(NSVGimage* image) const { nsvgDelete(image); }
};
struct RasterizerDeleter {
    void operator()(NSVGrasterizer* rasterizer) const { nsvgDeleteRasterizer(rasterizer); }
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The attributes of the root <svg> start tag: the first "<svg" followed by white space, ">"
// or "/". Comments, the XML declaration and a doctype before it are skipped as nanosvg skips
// them (it too takes the first svg element).
std::optional<std::string_view> RootStartTag(std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find("<svg", at)) != std::string_view::npos) {
        const std::size_t after = at + 4;
        if (after < text.size() && (IsSpace(text[after]) || text[after] == '>' || text[after] == '/')) {
            const std::size_t end = text.find('>', after);
            return text.substr(after, (end == std::string_view::npos ? text.size() : end) - after);
        }
        at = after;
    }
    return std::nullopt;
}

// The value of one attribute of a start tag, quoted with " or '.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
    std::size_t at = 0;
    while (at < tag.size()) {
        while (at < tag.size() && IsSpace(tag[at])) ++at;
        const std::size_t nameStart = at;
        while (at < tag.size() && !IsSpace(tag[at]) && tag[at] != '=') ++at;
        const std::string_view found = tag.substr(nameStart, at - nameStart);
        while (at < tag.size() && IsSpace(tag[at])) ++at;
        if (at >= tag.size() || tag[at] != '=') {
            if (at == nameStart) ++at;
            continue;
        }
        ++at;
        while (at < tag.size() && IsSpace(tag[at])) ++at;
        if (at >= tag.size()) break;
        const char quote = tag[at];
        if (quote != '"' && quote != '\'') continue;
        const std::size_t end = tag.find(quote, at + 1);
        if (end == std::string_view::npos) break;
        if (found == name) return std::string(tag.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return std::nullopt;
}

bool PositiveLength(const std::string& value) {
    const char* start = value.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    return end != start && std::isfinite(number) && number > 0.0;
}

// A viewBox of four numbers separated by white space or commas; its width and height must be
// finite and greater than 0.
bool UsableViewBox(const std::string& value) {
    double numbers[4] = {0, 0, 0, 0};
    const char* cursor = value.c_str();
    for (double& number : numbers) {
        while (*cursor != '\0' && (IsSpace(*cursor) || *cursor == ',')) ++cursor;
        char* end = nullptr;
        number = std::strtod(cursor, &end);
        if (end == cursor || !std::isfinite(number)) return false;
        cursor = end;
    }
    return numbers[2] > 0.0 && numbers[3] > 0.0;
}

// nanosvg replaces a root width or height of 0 with the drawing's bounds, so a root that
// declares an empty size is refused here, before parsing.
bool RootDeclaresUsableSize(std::string_view text) {
    const auto tag = RootStartTag(text);
    if (!tag) return true;  // nanosvg finds no svg element either and gives a 0 x 0 image
    if (const auto width = Attribute(*tag, "width"); width && !PositiveLength(*width)) return false;
    if (const auto height = Attribute(*tag, "height"); height && !PositiveLength(*height)) return false;
    if (const auto viewBox = Attribute(*tag, "viewBox"); viewBox && !UsableViewBox(*viewBox)) return false;
    return true;
}

// nanosvg's reader of <style> text registers each ".class" selector and gives it its rules at
// the closing "}". A selector whose rules never close keeps none, and an element of that class
// then makes nanosvg read through a null pointer. This walks each text run of a style element
// as that reader does and reports whether every class selector got its rules.
bool StyleRunClosesItsClasses(std::string_view run) {
    int state = 0;
    int pending = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const char c = run[i];
        if (state == 2) {
            if (c == '}') pending = 0, state = 0;
        } else if (IsSpace(c) || c == '{' || c == ',') {
            if (state == 1) {
                if (run[start] == '.') ++pending;
                start = i + 1;
                state = c == ',' ? 0 : 2;
            }
        } else if (state == 0) {
            start = i;
            state = 1;
        }
    }
    return pending == 0;
}

bool StyleRulesAllClose(std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find("<style", at)) != std::string_view::npos) {
        std::size_t position = text.find('>', at);
        if (position == std::string_view::npos) return true;
        const std::size_t end = std::min(text.find("</style", position), text.size());
        ++position;
        while (position < end) {
            const std::size_t tag = std::min(text.find('<', position), end);
            if (!StyleRunClosesItsClasses(text.substr(position, tag - position))) return false;
            const std::size_t close = text.find('>', tag);
            if (close == std::string_view::npos) break;
            position = close + 1;
        }
        at = end;
    }
    return true;
}

// nanosvg splits a class's rules at ";" and, for a part that starts at the end of the text
// (white space after the last ";", or rules that are all white space), reads one byte past the
// copy it made of the rules. The white space right before each "}" carries nothing, so it goes.
void DropSpaceBeforeClosingBraces(std::string& text) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '}') {
            // nanosvg's own white space, which also holds \v and \f.
            while (kept > 0 && (IsSpace(text[kept - 1]) || text[kept - 1] == '\v' || text[kept - 1] == '\f')) --kept;
        }
        text[kept++] = text[i];
    }
    text.resize(kept);
}

std::uint64_t PathPoints(const NSVGimage& image) {
    std::uint64_t points = 0;
    for (const NSVGshape* shape = image.shapes; shape; shape = shape->next)
        for (const NSVGpath* path = shape->paths; path; path = path->next)
            points += static_cast<std::uint64_t>(std::max(path->npts, 0));
    return points;
}

// nanosvg's rasteriser reads past the stops of a gradient with a single stop (it indexes the
// stops by colour-table position). Such a gradient paints one colour, so it becomes that
// colour before rendering; one without stops paints nothing.
void SolidifyShortGradients(NSVGimage& image) {
    for (NSVGshape* shape = image.shapes; shape; shape = shape->next) {
        for (NSVGpaint* paint : {&shape->fill, &shape->stroke}) {
            if (paint->type != NSVG_PAINT_LINEAR_GRADIENT && paint->type != NSVG_PAINT_RADIAL_GRADIENT) continue;
            NSVGgradient* gradient = paint->gradient;
            if (!gradient || gradient->nstops >= 2) continue;
            const bool oneStop = gradient->nstops == 1;
            const unsigned int color = oneStop ? gradient->stops[0].color : 0;
            std::free(gradient);  // one allocation with its stops, as nsvgDelete frees it
            paint->type = oneStop ? NSVG_PAINT_COLOR : NSVG_PAINT_NONE;
            paint->color = color;
        }
    }
}

}  // namespace

std::optional<SvgCanvasSize> SvgCanvasFor(float width, float height, std::int32_t edge) {
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0.0f) || !(height > 0.0f) || edge < 1)
        return std::nullopt;
    const float scale = static_cast<float>(edge) / std::max(width, height);
    const auto side = [&](float length) {
        const double pixels = std::ceil(static_cast<double>(length) * scale);
        return static_cast<std::int32_t>(std::clamp(pixels, 1.0, static_cast<double>(edge)));
    };
    return SvgCanvasSize{side(width), side(height), scale};
}

Result<Image> RenderSvg(std::span<const std::uint8_t> bytes, std::int32_t edge) {
    // nsvgParse writes into its input, so it gets a NUL-terminated copy. Its url(...) reader
    // copies up to 63 bytes looking for ")" even past the value's end; the NUL padding keeps
    // that read inside the copy.
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    DropSpaceBeforeClosingBraces(text);
    text.append(64, '\0');
    if (!RootDeclaresUsableSize(text)) return Err("SVG document declares an empty size");
    if (!StyleRulesAllClose(text)) return Err("SVG document has a style rule that does not close");
    std::unique_ptr<NSVGimage, ImageDeleter> document(nsvgParse(text.data(), "px", 96.0f));
    if (!document) return Err("SVG document could not be parsed");
    const auto canvas = SvgCanvasFor(document->width, document->height, edge);
    if (!canvas) return Err("SVG document has no size");
    if (PathPoints(*document) > kMaxSvgPathPoints) return Err("SVG document has too many path points");
    SolidifyShortGradients(*document);

    std::unique_ptr<NSVGrasterizer, RasterizerDeleter> rasterizer(nsvgCreateRasterizer());
    if (!rasterizer) return Err("SVG canvas could not be created");
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(canvas->width) * canvas->height * 4);
    nsvgRasterize(rasterizer.get(), document.get(), 0.0f, 0.0f, canvas->scale, rgba.data(), canvas->width,
                  canvas->height, canvas->width * 4);
    // nanosvg already un-premultiplies, then tints fully transparent pixels with their
    // neighbours' colour; those become transparent black.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
    }
    Image image;
    image.width = canvas->width;
    image.height = canvas->height;
    image.channels = 4;
    image.bitDepth = 8;
    image.pixels = std::move(rgba);
    return image;
}

}  // namespace pinnacove::icons::image_data
