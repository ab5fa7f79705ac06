#pragma once
// Small fakes of the shell and of shell links, recording what they were asked, and helpers
// that make and read back test pictures.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/icon_shell/shell_image.h"
#include "library/icon_shell/shortcut_file.h"
#include "library/image_data/base64.h"
#include "library/image_data/decode.h"
#include "library/image_data/png_encode.h"

namespace pinnacove::icons::testing {

// A PNG data URI whose single pixel's red value names where it came from.
inline std::string TaggedPng(std::uint8_t tag, std::uint32_t edge = 1) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(edge) * edge * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = tag, rgba[i + 3] = 255;
    return *image_data::RgbaToPngDataUri(rgba, edge, edge);
}

inline std::vector<std::uint8_t> BytesOfDataUri(const std::string& uri) {
    return *image_data::DecodeBase64Strict(uri.substr(uri.find(',') + 1));
}

inline image_data::Image DecodeDataUri(const std::string& uri) {
    auto image = image_data::DecodeImage(BytesOfDataUri(uri));
    return image ? *image : image_data::Image{};
}

class FakeShell : public ShellSources {
public:
    std::map<std::string, std::string> shellImages;     // path -> picture (icon flags)
    std::map<std::string, std::string> thumbnails;      // path -> picture (cached thumbnails)
    std::map<std::string, std::int32_t> pathIndexes;    // path -> system index
    std::map<std::string, std::int32_t> nameIndexes;    // made-up name -> system index
    std::map<std::string, std::string> iconFiles;       // "file#index" -> picture
    std::map<std::string, IconLocation> linkLocations;  // .lnk path -> icon location
    std::uint32_t dpi = 96;

    std::vector<std::string> calls;

    std::optional<std::string> ShellItemImage(const std::string& path, std::uint32_t size,
                                              ShellImageFlags flags) override {
        const bool icon = flags == ShellImageFlags::kIcon;
        calls.push_back(std::string(icon ? "item " : "thumb ") + path + " @" + std::to_string(size));
        const auto& table = icon ? shellImages : thumbnails;
        return Find(table, path);
    }
    std::optional<std::int32_t> SystemIconIndexOfPath(const std::string& path, bool isFolder) override {
        calls.push_back("index " + path + (isFolder ? " dir" : ""));
        return Find(pathIndexes, path);
    }
    std::optional<std::int32_t> SystemIconIndexOfName(const std::string& name) override {
        calls.push_back("name " + name);
        return Find(nameIndexes, name);
    }
    std::optional<std::string> ImageListIcon(std::int32_t index, ImageListSize list) override {
        calls.push_back("list " + std::to_string(index) + " " + std::to_string(ImageListEdge(list)));
        return TaggedPng(static_cast<std::uint8_t>(index), 1);
    }
    std::optional<std::string> ExtractIconFile(const std::string& file, std::int32_t index,
                                               std::uint32_t size) override {
        calls.push_back("extract " + file + "#" + std::to_string(index) + " @" + std::to_string(size));
        return Find(iconFiles, file + "#" + std::to_string(index));
    }
    std::optional<IconLocation> ShortcutIconLocation(const std::string& path) override {
        calls.push_back("location " + path);
        return Find(linkLocations, path);
    }
    std::uint32_t ScreenDpi() override { return dpi; }

    std::size_t Count(std::string_view prefix) const {
        std::size_t n = 0;
        for (const auto& call : calls) n += call.starts_with(prefix) ? 1 : 0;
        return n;
    }

private:
    template <class Map>
    static std::optional<typename Map::mapped_type> Find(const Map& map, const std::string& key) {
        const auto found = map.find(key);
        if (found == map.end()) return std::nullopt;
        return found->second;
    }
};

class FakeLinks : public ShortcutLinks {
public:
    std::map<std::string, std::string> targets;
    std::vector<std::string> reads;
    std::vector<std::pair<std::string, ShortcutContent>> created;
    struct UpdateCall {
        std::string path;
        std::optional<std::string> arguments;
        std::optional<std::string> workingDirectory;
    };
    std::vector<UpdateCall> updated;

    std::optional<std::string> ReadTarget(const std::string& path) override {
        reads.push_back(path);
        const auto found = targets.find(path);
        if (found == targets.end()) return std::nullopt;
        return found->second;
    }
    Status Create(const std::string& path, const ShortcutContent& content) override {
        created.emplace_back(path, content);
        return {};
    }
    Status Update(const std::string& path, const std::optional<std::string>& arguments,
                  const std::optional<std::string>& workingDirectory) override {
        updated.push_back({path, arguments, workingDirectory});
        return {};
    }
};

}  // namespace pinnacove::icons::testing
