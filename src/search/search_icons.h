#pragma once
// Icons of search results, fast enough for hundreds of results while the user types: the
// icon plan decides how each path's icon is fetched, and three bounded recency caches (shell
// images, system image indexes, image list pictures) let files of one type share one shell
// look-up and one conversion. Each cache has its own lock, held for one look-up or one
// insertion and never across a shell call. Any thread (blocking-pool workers of search).
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "library/icon_shell/shell_image.h"
#include "search/search_icon_plan.h"

namespace pinnacove::icons {

// A bounded map with least-recently-used eviction by a saturating use counter. Not
// thread-safe by itself; SearchIcons guards each instance with its own lock.
template <class Key, class Value, class Hash = std::hash<Key>>
class RecencyCache {
public:
    explicit RecencyCache(std::size_t capacity) : m_capacity(capacity) {}

    std::optional<Value> Get(const Key& key) {
        Tick();
        const auto found = m_entries.find(key);
        if (found == m_entries.end()) return std::nullopt;
        found->second.stamp = m_counter;
        return found->second.value;
    }

    void Put(const Key& key, Value value) {
        if (m_capacity == 0) return;
        Tick();
        if (!m_entries.contains(key) && m_entries.size() >= m_capacity) {
            auto oldest = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->second.stamp < oldest->second.stamp) oldest = it;
            }
            m_entries.erase(oldest);
        }
        m_entries.insert_or_assign(key, Entry{std::move(value), m_counter});
    }

    std::size_t Size() const { return m_entries.size(); }
    bool Contains(const Key& key) const { return m_entries.contains(key); }

private:
    struct Entry {
        Value value;
        std::uint64_t stamp = 0;
    };
    void Tick() {
        if (m_counter < std::numeric_limits<std::uint64_t>::max()) ++m_counter;
    }

    std::size_t m_capacity;
    std::uint64_t m_counter = 0;
    std::unordered_map<Key, Entry, Hash> m_entries;
};

struct SearchIconRequestPath {
    std::string path;
    bool isFolder = false;

    bool operator==(const SearchIconRequestPath&) const = default;
};

// The request list rule: trimmed paths, blanks dropped, and of paths equal after full
// lower-casing only the first form kept, in list order.
std::vector<SearchIconRequestPath> DedupeTrimmedPaths(const std::vector<SearchIconRequestPath>& requests);

class SearchIcons {
public:
    static constexpr std::size_t kShellImageCapacity = 256;
    static constexpr std::size_t kSystemIndexCapacity = 4096;
    static constexpr std::size_t kImageListCapacity = 256;

    explicit SearchIcons(ShellSources& shell) : m_shell(shell) {}

    // The result's icon as a PNG data URI, or the empty text.
    std::string SearchIconImage(const std::string& path, bool isFolder, std::uint32_t size);
    // For a plan of kind TypeIcon or PathIcon.
    std::optional<std::string> SystemImageListIcon(const IconPlan& plan, const std::string& path, bool isFolder,
                                                   ImageListSize list);

    std::size_t ShellImageEntries();
    std::size_t SystemIndexEntries();
    std::size_t ImageListEntries();

private:
    struct KeyHash {
        template <class T>
        std::size_t operator()(const T& key) const {
            return std::hash<std::string>{}(Flatten(key));
        }
        static std::string Flatten(const std::tuple<IconPlanKind, std::string, std::uint32_t>& key);
        static std::string Flatten(const std::tuple<IconPlanKind, std::string>& key);
        static std::string Flatten(const std::tuple<std::int32_t, ImageListSize>& key);
    };
    using ShellImageKey = std::tuple<IconPlanKind, std::string, std::uint32_t>;
    using SystemIndexKey = std::tuple<IconPlanKind, std::string>;
    using ImageListKey = std::tuple<std::int32_t, ImageListSize>;

    ShellSources& m_shell;
    std::mutex m_shellImageLock;
    RecencyCache<ShellImageKey, std::string, KeyHash> m_shellImages{kShellImageCapacity};
    std::mutex m_systemIndexLock;
    RecencyCache<SystemIndexKey, std::int32_t, KeyHash> m_systemIndexes{kSystemIndexCapacity};
    std::mutex m_imageListLock;
    RecencyCache<ImageListKey, std::string, KeyHash> m_imageListIcons{kImageListCapacity};
};

// The process-wide instance over SystemShellSources().
SearchIcons& SystemSearchIcons();

}  // namespace pinnacove::icons
