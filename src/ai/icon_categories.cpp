#include "ai/icon_categories.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "ai/category_lookup.h"
#include "base/unicode.h"
#include "library/layout_db/layout_db.h"

namespace pinnacove::ai {
namespace {

constexpr std::string_view kOverridesKey = "pinnacove.ai.icon-categories.v1";
constexpr std::size_t kMaxEntries = 300;

// The built-in table, in its fixed order (the last two social rows come after the utilities).
constexpr std::pair<std::string_view, std::string_view> kBuiltin[] = {
    // 浏览器
    {"Chrome", "浏览器"},
    {"Google Chrome", "浏览器"},
    {"Edge", "浏览器"},
    {"Microsoft Edge", "浏览器"},
    {"Firefox", "浏览器"},
    {"Brave", "浏览器"},
    {"Opera", "浏览器"},
    {"Vivaldi", "浏览器"},
    {"Arc", "浏览器"},
    {"360安全浏览器", "浏览器"},
    {"360极速浏览器", "浏览器"},
    {"QQ浏览器", "浏览器"},
    {"搜狗浏览器", "浏览器"},
    // 开发工具
    {"Visual Studio Code", "开发工具"},
    {"VS Code", "开发工具"},
    {"IntelliJ IDEA", "开发工具"},
    {"WebStorm", "开发工具"},
    {"PyCharm", "开发工具"},
    {"CLion", "开发工具"},
    {"GoLand", "开发工具"},
    {"Rider", "开发工具"},
    {"DataGrip", "开发工具"},
    {"Android Studio", "开发工具"},
    {"Visual Studio", "开发工具"},
    {"Cursor", "开发工具"},
    {"Windsurf", "开发工具"},
    {"Zed", "开发工具"},
    {"Sublime Text", "开发工具"},
    {"HBuilderX", "开发工具"},
    {"GitHub Desktop", "开发工具"},
    {"GitKraken", "开发工具"},
    {"Fork", "开发工具"},
    {"Docker Desktop", "开发工具"},
    {"Postman", "开发工具"},
    {"Apifox", "开发工具"},
    {"Insomnia", "开发工具"},
    {"Navicat Premium", "开发工具"},
    {"Navicat", "开发工具"},
    {"DBeaver", "开发工具"},
    {"Another Redis Desktop Manager", "开发工具"},
    {"Unity Hub", "开发工具"},
    {"Unity", "开发工具"},
    {"Go", "开发工具"},
    {"Windows Terminal", "开发工具"},
    {"PowerShell", "开发工具"},
    {"Tabby Terminal", "开发工具"},
    {"Tabby", "开发工具"},
    {"Warp", "开发工具"},
    {"Xshell", "开发工具"},
    {"MobaXterm", "开发工具"},
    {"FinalShell", "开发工具"},
    {"PuTTY", "开发工具"},
    {"Termius", "开发工具"},
    // 办公文档
    {"Word", "办公文档"},
    {"Excel", "办公文档"},
    {"PowerPoint", "办公文档"},
    {"OneNote", "办公文档"},
    {"Outlook", "办公文档"},
    {"WPS Office", "办公文档"},
    {"WPS", "办公文档"},
    {"LibreOffice", "办公文档"},
    {"Notion", "办公文档"},
    {"Obsidian", "办公文档"},
    {"Typora", "办公文档"},
    {"Logseq", "办公文档"},
    {"XMind", "办公文档"},
    {"幕布", "办公文档"},
    {"SumatraPDF", "办公文档"},
    {"Calibre", "办公文档"},
    {"福昕阅读器", "办公文档"},
    {"Notepad++", "办公文档"},
    // 社交通讯
    {"WeChat", "社交通讯"},
    {"微信", "社交通讯"},
    {"企业微信", "社交通讯"},
    {"WeCom", "社交通讯"},
    {"QQ", "社交通讯"},
    {"TIM", "社交通讯"},
    {"DingTalk", "社交通讯"},
    {"钉钉", "社交通讯"},
    {"Feishu", "社交通讯"},
    {"飞书", "社交通讯"},
    {"Lark", "社交通讯"},
    {"Telegram", "社交通讯"},
    {"Discord", "社交通讯"},
    {"Slack", "社交通讯"},
    {"Microsoft Teams", "社交通讯"},
    {"Teams", "社交通讯"},
    {"腾讯会议", "社交通讯"},
    {"Tencent Meeting", "社交通讯"},
    {"Zoom", "社交通讯"},
    // 影音媒体
    {"Spotify", "影音媒体"},
    {"网易云音乐", "影音媒体"},
    {"CloudMusic", "影音媒体"},
    {"酷狗音乐", "影音媒体"},
    {"酷我音乐", "影音媒体"},
    {"汽水音乐", "影音媒体"},
    {"foobar2000", "影音媒体"},
    {"Lyricify", "影音媒体"},
    {"PotPlayer", "影音媒体"},
    {"VLC", "影音媒体"},
    {"OBS Studio", "影音媒体"},
    {"Bandicam", "影音媒体"},
    {"剪映", "影音媒体"},
    {"Premiere Pro", "影音媒体"},
    {"After Effects", "影音媒体"},
    {"DaVinci Resolve", "影音媒体"},
    {"Audacity", "影音媒体"},
    // 游戏娱乐
    {"Steam", "游戏娱乐"},
    {"Epic Games", "游戏娱乐"},
    {"Ubisoft Connect", "游戏娱乐"},
    {"Uplay", "游戏娱乐"},
    {"EA app", "游戏娱乐"},
    {"Origin", "游戏娱乐"},
    {"Battle.net", "游戏娱乐"},
    {"暴雪战网", "游戏娱乐"},
    {"WeGame", "游戏娱乐"},
    {"Minecraft", "游戏娱乐"},
    {"Prism Launcher", "游戏娱乐"},
    // 设计创作
    {"Photoshop", "设计创作"},
    {"Illustrator", "设计创作"},
    {"Figma", "设计创作"},
    {"GIMP", "设计创作"},
    {"Krita", "设计创作"},
    {"Inkscape", "设计创作"},
    {"Affinity Designer", "设计创作"},
    {"Affinity Photo", "设计创作"},
    {"Adobe XD", "设计创作"},
    {"Blender", "设计创作"},
    {"Cinema 4D", "设计创作"},
    {"AutoCAD", "设计创作"},
    {"SketchUp", "设计创作"},
    // 系统工具
    {"Everything", "系统工具"},
    {"Listary", "系统工具"},
    {"uTools", "系统工具"},
    {"Quicker", "系统工具"},
    {"PowerToys", "系统工具"},
    {"Geek Uninstaller", "系统工具"},
    {"Revo Uninstaller", "系统工具"},
    {"Dism++", "系统工具"},
    {"WizTree", "系统工具"},
    {"SpaceSniffer", "系统工具"},
    {"CrystalDiskInfo", "系统工具"},
    {"CPU-Z", "系统工具"},
    {"GPU-Z", "系统工具"},
    {"AIDA64", "系统工具"},
    {"HWiNFO", "系统工具"},
    {"火绒安全", "系统工具"},
    {"腾讯电脑管家", "系统工具"},
    // 实用工具
    {"7-Zip", "实用工具"},
    {"Bandizip", "实用工具"},
    {"WinRAR", "实用工具"},
    {"PeaZip", "实用工具"},
    {"Internet Download Manager", "实用工具"},
    {"IDM", "实用工具"},
    {"迅雷", "实用工具"},
    {"Free Download Manager", "实用工具"},
    {"Motrix", "实用工具"},
    {"PixPin", "实用工具"},
    {"Snipaste", "实用工具"},
    {"ShareX", "实用工具"},
    {"PicGo", "实用工具"},
    // 社交通讯
    {"KOOK", "社交通讯"},
    {"Oopz", "社交通讯"},
};
static_assert(std::size(kBuiltin) == 163);

// Same length in bytes and equal after folding A-Z only; every other byte must match.
bool EqualsAsciiFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string Trimmed(const std::string& text) {
    return std::string(unicode::TrimWhiteSpace(text));
}

}  // namespace

records::BuiltinIconCategories BuiltinIconCategories() {
    records::BuiltinIconCategories table;
    table.entries.reserve(std::size(kBuiltin));
    for (const auto& [name, category] : kBuiltin) table.entries.push_back({std::string(name), std::string(category)});
    return table;
}

std::vector<records::IconCategoryEntry> MergeIconCategories(const std::optional<std::string>& storedOverrides) {
    std::vector<records::IconCategoryEntry> userEntries;
    std::vector<std::string> deletedNames;
    if (storedOverrides) {
        const auto value = nlohmann::json::parse(*storedOverrides, nullptr, /*allow_exceptions=*/false);
        if (value.is_object()) {
            if (auto it = value.find("entries"); it != value.end() && it->is_array()) {
                for (const auto& element : *it) {
                    if (!element.is_object()) continue;
                    auto name = element.find("name");
                    auto category = element.find("category");
                    if (name == element.end() || category == element.end() || !name->is_string() ||
                        !category->is_string()) {
                        continue;
                    }
                    auto trimmedName = Trimmed(name->get<std::string>());
                    auto trimmedCategory = Trimmed(category->get<std::string>());
                    if (!trimmedName.empty() && !trimmedCategory.empty()) {
                        userEntries.push_back({std::move(trimmedName), std::move(trimmedCategory)});
                    }
                }
            }
            if (auto it = value.find("deletedBuiltinNames"); it != value.end() && it->is_array()) {
                for (const auto& element : *it) {
                    if (!element.is_string()) continue;
                    auto trimmed = Trimmed(element.get<std::string>());
                    if (!trimmed.empty()) deletedNames.push_back(std::move(trimmed));
                }
            }
        }
    }

    std::vector<records::IconCategoryEntry> merged;
    for (const auto& [name, category] : kBuiltin) {
        bool deleted = false;
        for (const auto& gone : deletedNames) deleted = deleted || EqualsAsciiFold(name, gone);
        if (!deleted) merged.push_back({std::string(name), std::string(category)});
    }
    for (auto& entry : userEntries) {
        std::erase_if(merged,
                      [&](const records::IconCategoryEntry& row) { return EqualsAsciiFold(row.name, entry.name); });
        merged.push_back(std::move(entry));
    }
    if (merged.size() > kMaxEntries) merged.resize(kMaxEntries);
    return merged;
}

std::vector<records::IconCategoryEntry> LoadIconCategories(const framework::AppHandle& app) {
    auto stored = layout_db::GetLayoutPayload(app, std::string(kOverridesKey));
    return MergeIconCategories(stored ? *stored : std::nullopt);
}

std::string TargetLeaf(std::string_view path) {
    std::string_view last;
    bool first = true;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        // Empty parts (repeated or trailing separators) and "." say nothing about the name.
        if (!part.empty() && part != ".") {
            // A leading drive ("C:") is a prefix, not a name.
            last = first && part.size() == 2 && part[1] == ':' ? std::string_view() : part;
        }
        if (!part.empty()) first = false;
        at = end + 1;
    }
    if (last == "..") return {};
    return std::string(last);
}

std::vector<CategorizedIcon> CategorizeIcons(const std::vector<records::IconListItem>& listing,
                                             const std::vector<records::IconCategoryEntry>& knowledge) {
    std::vector<CategorizedIcon> icons;
    icons.reserve(listing.size());
    for (const auto& item : listing) {
        icons.push_back({item.id, item.name, TargetLeaf(item.targetPath), item.itemType, item.path,
                         icons::LookupByNameIgnoreCase(item.name, knowledge)});
    }
    return icons;
}

}  // namespace pinnacove::ai
