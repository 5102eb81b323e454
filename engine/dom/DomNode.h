#pragma once

#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class Node;

enum class DomNodeKind : uint8_t {
    Document,
    Element,
    Text,
    // Text made of white space only; scripts never see it.
    Whitespace,
    Comment,
    CData,
    // A template element: its contents are neither searched nor wrapped.
    Template,
};

struct DomAttribute {
    std::string name;
    std::string value;
};

// One node of the entry page's tree. The tree is built from the HTML parser's
// output and then owned by its DomDocument, which frees every node it ever
// made (in the tree or detached) when it goes. Parent and wrapper pointers
// are not owning.
//
// A node that the page parse has not reached yet is pending: scripts must not
// see it. Pending nodes always come after the reached ones among their
// parent's children, and their whole subtree is pending too.
//
// Thread: main thread only.
class DomNode {
public:
    DomNode(DomNodeKind kind, GumboTag tag) : m_kind(kind), m_tag(tag) {}
    DomNode(const DomNode&) = delete;
    DomNode& operator=(const DomNode&) = delete;

    DomNodeKind kind() const { return m_kind; }
    bool isElement() const { return m_kind == DomNodeKind::Element; }
    // The tag of an element or template; every name outside the parser's
    // table of HTML tags is GUMBO_TAG_UNKNOWN.
    GumboTag tag() const { return m_tag; }

    DomNode* parent() const { return m_parent; }
    const std::vector<DomNode*>& children() const { return m_children; }
    // True when `node` lies below this node (not for the node itself).
    bool isAncestorOf(const DomNode& node) const;
    // The first pending child, or null when every child has been reached.
    DomNode* firstPendingChild() const;

    // Tree changes. `child` must have no parent; `before` must be a child of
    // this node or null (append).
    void insertChild(DomNode& child, DomNode* before);
    // Takes the node out of its parent; nothing when it has none.
    void removeFromParent();

    // Text, comment and CDATA contents.
    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    // The source line on which a text starts (for script error reports).
    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }

    const std::vector<DomAttribute>& attributes() const { return m_attributes; }
    // The value of an attribute looked up case-insensitively, or null.
    const std::string* attribute(std::string_view name) const;
    // Lower-cases the name (ASCII letters only); replaces the value of the
    // attribute of that name or appends a new one.
    void setAttribute(std::string_view name, std::string_view value);
    // Lower-cases the name; removes the attribute when present.
    void removeAttribute(std::string_view name);
    // Appends an attribute as the parser gave it (no lookup).
    void addParsedAttribute(std::string name, std::string value);

    // True for a parsed element that an end tag closed (not the end of the
    // input or another tag). A script runs only then.
    bool isClosedByEndTag() const { return m_closedByEndTag; }
    void setClosedByEndTag(bool closed) { m_closedByEndTag = closed; }

    bool isPending() const { return m_pending; }
    void setPending(bool pending) { m_pending = pending; }

    // The node's script wrapper, null until the parser makes one.
    Node* wrapper() const { return m_wrapper; }
    void setWrapper(Node* wrapper) { m_wrapper = wrapper; }

private:
    // The index of the attribute (name compared case-insensitively), or the
    // attribute count when there is none.
    size_t findAttribute(std::string_view name) const;

    DomNodeKind m_kind;
    GumboTag m_tag;
    DomNode* m_parent = nullptr;
    std::vector<DomNode*> m_children;
    std::string m_text;
    int m_line = 0;
    std::vector<DomAttribute> m_attributes;
    bool m_closedByEndTag = false;
    bool m_pending = false;
    Node* m_wrapper = nullptr;
};

} // namespace ostrel
