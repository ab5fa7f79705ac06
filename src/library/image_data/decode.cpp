#include "library/image_data/decode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include <stb/stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "base/paths.h"
#include "library/image_data/ico.h"
#include "library/image_data/image_format.h"

namespace pinnacove::icons::image_data {

namespace {

Result<Image> DecodeWithStb(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return Err("image data is too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        return Err(reason ? reason : "unreadable image header");
    }
    if (auto status = CheckDimensions(width, height, limits); !status) return std::move(status).takeError();
    if (channels < 1 || channels > 4) channels = 4;

    Image image;
    image.width = width;
    image.height = height;
    image.channels = static_cast<std::uint8_t>(channels);
    int w = 0, h = 0, c = 0;
    if (stbi_is_16_bit_from_memory(data, length)) {
        stbi_us* samples = stbi_load_16_from_memory(data, length, &w, &h, &c, channels);
        if (!samples) return Err(stbi_failure_reason() ? stbi_failure_reason() : "image could not be decoded");
        image.bitDepth = 16;
        image.pixels.resize(static_cast<std::size_t>(width) * height * channels * 2);
        std::memcpy(image.pixels.data(), samples, image.pixels.size());
        stbi_image_free(samples);
    } else {
        stbi_uc* samples = stbi_load_from_memory(data, length, &w, &h, &c, channels);
        if (!samples) return Err(stbi_failure_reason() ? stbi_failure_reason() : "image could not be decoded");
        image.bitDepth = 8;
        image.pixels.assign(samples, samples + static_cast<std::size_t>(width) * height * channels);
        stbi_image_free(samples);
    }
    if (w != width || h != height) return Err("image size changed while decoding");
    return image;
}

// The first frame of an animation, composed on the canvas as the demuxer does, in RGBA.
Result<Image> DecodeWebpFirstFrame(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return Err("WebP animation decoder is unavailable");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // The canvas size is checked before the decoder allocates its canvas.
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux) return Err("invalid WebP animation");
    const auto canvasWidth = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
    const auto canvasHeight = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    WebPDemuxDelete(demux);
    if (auto status = CheckDimensions(canvasWidth, canvasHeight, limits); !status) return std::move(status).takeError();
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return Err("invalid WebP animation");
    WebPAnimInfo info;
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    Result<Image> result = Err("WebP animation could not be decoded");
    if (WebPAnimDecoderGetInfo(decoder, &info) && info.canvas_width == canvasWidth &&
        info.canvas_height == canvasHeight && WebPAnimDecoderGetNext(decoder, &frame, &timestamp) && frame) {
        Image image;
        image.width = static_cast<std::int32_t>(canvasWidth);
        image.height = static_cast<std::int32_t>(canvasHeight);
        image.channels = 4;
        image.pixels.assign(frame, frame + static_cast<std::size_t>(canvasWidth) * canvasHeight * 4);
        result = std::move(image);
    }
    WebPAnimDecoderDelete(decoder);
    return result;
}

Result<Image> DecodeWebp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return Err("invalid WebP header");
    if (features.has_animation) return DecodeWebpFirstFrame(bytes, limits);
    if (auto status = CheckDimensions(features.width, features.height, limits); !status)
        return std::move(status).takeError();
    Image image;
    image.width = features.width;
    image.height = features.height;
    image.channels = features.has_alpha ? 4 : 3;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * image.channels);
    const int stride = image.width * image.channels;
    const std::uint8_t* done =
        features.has_alpha
            ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), stride)
            : WebPDecodeRGBInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), stride);
    if (!done) return Err("WebP data could not be decoded");
    return image;
}

// libtiff reads through these callbacks from a span; nothing touches the file system.
struct TiffSource {
    std::span<const std::uint8_t> bytes;
    toff_t position = 0;
};

tsize_t TiffRead(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size <= 0 || source->position >= source->bytes.size()) return 0;
    const auto available = source->bytes.size() - source->position;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(size), available);
    std::memcpy(buffer, source->bytes.data() + source->position, count);
    source->position += count;
    return static_cast<tsize_t>(count);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) {
    return 0;
}
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = source->position;
    if (whence == SEEK_END) base = source->bytes.size();
    source->position = base + offset;
    return source->position;
}
int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->bytes.size();
}
int TiffMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff reports through process-wide handlers; they are silenced so that a bad file
// does not write to the console, and the failure is reported as a value instead.
void TiffQuiet(const char*, const char*, va_list) {}

Result<Image> DecodeTiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    TIFFSetErrorHandler(TiffQuiet);
    TIFFSetWarningHandler(TiffQuiet);
    TiffSource source{bytes, 0};
    TIFF* tiff =
        TIFFClientOpen("memory", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    if (!tiff) return Err("invalid TIFF header");
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (auto status = CheckDimensions(width, height, limits); !status) {
        TIFFClose(tiff);
        return std::move(status).takeError();
    }
    Image image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.channels = 4;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // RGBA in memory order, rows top to bottom; stopOnError so a damaged strip is a failure.
    const int ok = TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<std::uint32_t*>(image.pixels.data()),
                                             ORIENTATION_TOPLEFT, 1);
    TIFFClose(tiff);
    if (!ok) return Err("TIFF data could not be decoded");
    // The packed ABGR words hold R in the lowest byte; on a little-endian machine that is
    // already R, G, B, A in memory.
    return image;
}

}  // namespace

Status CheckDimensions(std::int64_t width, std::int64_t height, const DecodeLimits& limits) {
    if (width <= 0 || height <= 0) return Err("image has no pixels");
    if (width > kMaxEdge || height > kMaxEdge || static_cast<std::uint64_t>(width) * height > limits.maxPixels)
        return Err("image of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large");
    return {};
}

Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    if (bytes.size() > kMaxEncodedBytes) return Err("image data is too large");
    const auto format = DetectImageFormat(bytes);
    if (!format) return Err("the image format could not be determined");
    switch (*format) {
        case ImageFormat::kPng:
        case ImageFormat::kJpeg:
        case ImageFormat::kGif:
        case ImageFormat::kBmp:
            return DecodeWithStb(bytes, limits);
        case ImageFormat::kWebp:
            return DecodeWebp(bytes, limits);
        case ImageFormat::kTiff:
            return DecodeTiff(bytes, limits);
        case ImageFormat::kIco:
            return DecodeIco(bytes, limits);
    }
    return Err("the image format could not be determined");
}

Result<std::vector<std::uint8_t>> ReadFileBounded(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return Err(OsErrorText(ec));
    if (size > kMaxEncodedBytes)
        return Err("the file is larger than " + std::to_string(kMaxEncodedBytes / (1024 * 1024)) + " MiB");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::error_code open(errno ? errno : EIO, std::generic_category());
        return Err(OsErrorText(open));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return Err("Input/output error (os error 5)");
    return bytes;
}

}  // namespace pinnacove::icons::image_data
