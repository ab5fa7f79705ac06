#include "web_images/website_icons/html_tree.h"

#include <modest/finder/finder.h>
#include <mycss/mycss.h>
#include <mycss/selectors/init.h>
#include <mycss/selectors/list.h>
#include <myhtml/myhtml.h>
#include <myhtml/serialization.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace pinnacove::web_images {

namespace {

// The parser and selector engine of one thread, made on its first parse and reused by every
// tree that thread makes (making them costs far more than parsing a small page).
struct ThreadEngines {
    myhtml_t* html = nullptr;
    mycss_t* css = nullptr;
    mycss_entry_t* cssEntry = nullptr;
    modest_finder_t* finder = nullptr;
    bool ok = false;

    ThreadEngines() {
        html = myhtml_create();
        if (!html || myhtml_init(html, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0) != MyCORE_STATUS_OK) return;
        css = mycss_create();
        if (!css || mycss_init(css) != MyCORE_STATUS_OK) return;
        cssEntry = mycss_entry_create();
        if (!cssEntry || mycss_entry_init(css, cssEntry) != MyCORE_STATUS_OK) return;
        finder = modest_finder_create_simple();
        ok = finder != nullptr;
    }
    ~ThreadEngines() {
        if (finder) modest_finder_destroy(finder, true);
        if (cssEntry) mycss_entry_destroy(cssEntry, true);
        if (css) mycss_destroy(css, true);
        if (html) myhtml_destroy(html);
    }
    ThreadEngines(const ThreadEngines&) = delete;
    ThreadEngines& operator=(const ThreadEngines&) = delete;

    static ThreadEngines* Get() {
        thread_local ThreadEngines engines;
        return engines.ok ? &engines : nullptr;
    }
};

}  // namespace

struct HtmlTree::Parts {
    ThreadEngines* engines = nullptr;
    myhtml_tree_t* tree = nullptr;
    // Every node's preorder position is kept in its user-data pointer (nothing else here
    // uses it), numbered on the first query: a hash map of a large page's hundred thousand
    // nodes cost more than parsing it.
    mutable bool numbered = false;

    ~Parts() {
        if (tree) myhtml_tree_destroy(tree);
    }

    void NumberNodes() const {
        if (numbered) return;
        numbered = true;
        std::uintptr_t next = 0;
        myhtml_tree_node_t* node = myhtml_tree_get_document(tree);
        while (node) {
            myhtml_node_set_data(node, reinterpret_cast<void*>(next++));
            if (myhtml_tree_node_t* child = myhtml_node_child(node)) {
                node = child;
                continue;
            }
            while (node && !myhtml_node_next(node)) node = myhtml_node_parent(node);
            if (node) node = myhtml_node_next(node);
        }
    }

    static std::uintptr_t Position(HtmlElement element) {
        return reinterpret_cast<std::uintptr_t>(myhtml_node_get_data(static_cast<myhtml_tree_node_t*>(element.node)));
    }
};

namespace {

myhtml_tree_node_t* NodeOf(HtmlElement element) {
    return static_cast<myhtml_tree_node_t*>(element.node);
}

std::string Serialise(myhtml_tree_node_t* node) {
    mycore_string_raw_t raw = {};
    std::string out;
    if (myhtml_serialization_tree_buffer(node, &raw) == MyCORE_STATUS_OK && raw.data) out.assign(raw.data, raw.length);
    mycore_string_raw_destroy(&raw, false);
    return out;
}

}  // namespace

HtmlTree::HtmlTree(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
HtmlTree::~HtmlTree() = default;

std::unique_ptr<HtmlTree> HtmlTree::ParseDocument(std::string_view html) {
    return Parse(html, false);
}

std::unique_ptr<HtmlTree> HtmlTree::ParseFragment(std::string_view html) {
    return Parse(html, true);
}

std::unique_ptr<HtmlTree> HtmlTree::Parse(std::string_view text, bool fragment) {
    auto parts = std::make_unique<Parts>();
    parts->engines = ThreadEngines::Get();
    if (!parts->engines) return nullptr;
    parts->tree = myhtml_tree_create();
    if (!parts->tree || myhtml_tree_init(parts->tree, parts->engines->html) != MyCORE_STATUS_OK) return nullptr;
    // Scripting on, as in a browser: noscript content stays one raw text node.
    parts->tree->flags = static_cast<myhtml_tree_flags>(parts->tree->flags | MyHTML_TREE_FLAGS_SCRIPT);
    const mystatus_t parsed = fragment ? myhtml_parse_fragment(parts->tree, MyENCODING_UTF_8, text.data(), text.size(),
                                                               MyHTML_TAG_BODY, MyHTML_NAMESPACE_HTML)
                                       : myhtml_parse(parts->tree, MyENCODING_UTF_8, text.data(), text.size());
    if (parsed != MyCORE_STATUS_OK) return nullptr;
    return std::unique_ptr<HtmlTree>(new HtmlTree(std::move(parts)));
}

std::vector<HtmlElement> HtmlTree::Select(std::string_view selectors) const {
    return SelectWithin(HtmlElement{myhtml_tree_get_document(m_parts->tree)}, selectors);
}

std::vector<HtmlElement> HtmlTree::SelectWithin(HtmlElement scope, std::string_view selectors) const {
    std::vector<HtmlElement> found;
    if (!scope.node) return found;
    mystatus_t status = MyCORE_STATUS_OK;
    mycss_selectors_t* selectorParser = mycss_entry_selectors(m_parts->engines->cssEntry);
    mycss_selectors_list_t* list =
        mycss_selectors_parse(selectorParser, MyENCODING_UTF_8, selectors.data(), selectors.size(), &status);
    if (!list) return found;
    if (status == MyCORE_STATUS_OK && (list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) == 0) {
        myhtml_collection_t* collection = nullptr;
        modest_finder_by_selectors_list(m_parts->engines->finder, NodeOf(scope), list, &collection);
        if (collection) {
            for (std::size_t i = 0; i < collection->length; ++i) {
                if (collection->list[i] != NodeOf(scope)) found.push_back(HtmlElement{collection->list[i]});
            }
            myhtml_collection_destroy(collection);
        }
    }
    mycss_selectors_list_destroy(selectorParser, list, true);
    // A comma list gives each part's matches in turn; the caller wants document order, once each.
    // Most lists come back in order already, and then the sort is skipped.
    if (found.size() > 1) {
        m_parts->NumberNodes();
        std::vector<std::pair<std::uintptr_t, HtmlElement>> placed;
        placed.reserve(found.size());
        for (HtmlElement e : found) placed.emplace_back(Parts::Position(e), e);
        const auto byPosition = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(placed.begin(), placed.end(), byPosition)) {
            std::stable_sort(placed.begin(), placed.end(), byPosition);
            for (std::size_t i = 0; i < placed.size(); ++i) found[i] = placed[i].second;
        }
    }
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::optional<std::string_view> HtmlTree::Attribute(HtmlElement element, std::string_view name) const {
    myhtml_tree_attr_t* attr = myhtml_attribute_by_key(NodeOf(element), name.data(), name.size());
    if (!attr) return std::nullopt;
    std::size_t length = 0;
    const char* value = myhtml_attribute_value(attr, &length);
    return value ? std::string_view(value, length) : std::string_view();
}

std::string_view HtmlTree::AttributeOrEmpty(HtmlElement element, std::string_view name) const {
    return Attribute(element, name).value_or(std::string_view());
}

std::string HtmlTree::Text(HtmlElement element) const {
    std::string out;
    std::vector<myhtml_tree_node_t*> stack;
    for (auto* child = myhtml_node_child(NodeOf(element)); child; child = myhtml_node_next(child))
        stack.push_back(child);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        myhtml_tree_node_t* node = stack.back();
        stack.pop_back();
        if (myhtml_node_tag_id(node) == MyHTML_TAG__TEXT) {
            std::size_t length = 0;
            if (const char* text = myhtml_node_text(node, &length)) out.append(text, length);
            continue;
        }
        std::vector<myhtml_tree_node_t*> children;
        for (auto* child = myhtml_node_child(node); child; child = myhtml_node_next(child)) children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

std::string HtmlTree::InnerHtml(HtmlElement element) const {
    std::string out;
    for (auto* child = myhtml_node_child(NodeOf(element)); child; child = myhtml_node_next(child))
        out += Serialise(child);
    return out;
}

std::string HtmlTree::OuterHtml(HtmlElement element) const {
    return Serialise(NodeOf(element));
}

}  // namespace pinnacove::web_images
