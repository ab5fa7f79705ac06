#pragma once
// One conversion per system image: while an ImageListBatch is active on a thread (a command
// that renders many entries, such as a large drop of files), the picture of a system image list
// entry is made once and reused for every later entry of the same list and index, instead of
// asking the shell for the icon and encoding it again. An index names one image of the
// process's system image list, so within one command this gives exactly what the shell gives;
// the batch ends with the command, so nothing outlives it. Header-only: the icon files below
// use it and the library activates it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace pinnacove::icons {

class ImageListBatch {
public:
    ImageListBatch() : m_previous(Active()) { Active() = this; }
    ~ImageListBatch() { Active() = m_previous; }
    ImageListBatch(const ImageListBatch&) = delete;
    ImageListBatch& operator=(const ImageListBatch&) = delete;

    // The batch active on this thread, or null.
    static ImageListBatch*& Active() {
        thread_local ImageListBatch* active = nullptr;
        return active;
    }

    // The kept picture of (list, index), else `make`'s; only pictures are kept, so a failed
    // conversion is tried again for the next entry.
    std::optional<std::string> Picture(int list, std::int32_t index,
                                       const std::function<std::optional<std::string>()>& make) {
        const auto key = std::make_pair(list, index);
        if (const auto found = m_pictures.find(key); found != m_pictures.end()) return found->second;
        auto picture = make();
        if (picture) m_pictures.emplace(key, *picture);
        return picture;
    }

private:
    ImageListBatch* m_previous;
    std::map<std::pair<int, std::int32_t>, std::string> m_pictures;
};

}  // namespace pinnacove::icons
