#pragma once
// A parsed HTML document or fragment, on the modest library: the tree as the HTML standard
// builds it (with scripting on, so a noscript element holds one text node of its source),
// CSS selector queries whose matches come in document order without repeats, and an element's
// attributes, text, inner and outer HTML from the library's serializer. A tree is used and
// destroyed on the thread that made it (it shares that thread's parser); several trees may
// live at once.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinnacove::web_images {

// An element of one tree; valid while that tree lives.
struct HtmlElement {
    void* node = nullptr;
    bool operator==(const HtmlElement&) const = default;
};

class HtmlTree {
public:
    // A whole document; never fails on markup (empty input gives an empty document). Null only
    // when the parser cannot be set up.
    static std::unique_ptr<HtmlTree> ParseDocument(std::string_view html);
    // A fragment parsed in a body context.
    static std::unique_ptr<HtmlTree> ParseFragment(std::string_view html);
    ~HtmlTree();
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    // The matches of a selector list over the whole tree, or among the descendants of `scope`.
    // An invalid selector matches nothing.
    std::vector<HtmlElement> Select(std::string_view selectors) const;
    std::vector<HtmlElement> SelectWithin(HtmlElement scope, std::string_view selectors) const;

    // The attribute's value (empty for one without a value); nothing when it is absent.
    std::optional<std::string_view> Attribute(HtmlElement element, std::string_view name) const;
    // Like Attribute, with an absent attribute as the empty text.
    std::string_view AttributeOrEmpty(HtmlElement element, std::string_view name) const;
    // Every text node below the element, joined in document order.
    std::string Text(HtmlElement element) const;
    std::string InnerHtml(HtmlElement element) const;
    std::string OuterHtml(HtmlElement element) const;

private:
    struct Parts;
    explicit HtmlTree(std::unique_ptr<Parts> parts);
    static std::unique_ptr<HtmlTree> Parse(std::string_view html, bool fragment);
    std::unique_ptr<Parts> m_parts;
};

}  // namespace pinnacove::web_images
