/*
 * Keeps the links of the page tree and the attribute lists of its nodes. A link has two sides, the
 * parent's child list and the child's parent pointer, and insertChild() and removeFromParent()
 * each change both; a move is a removal followed by an insertion. Nodes are neither made nor freed
 * here. Lookup, change and removal of attributes share one linear search that ignores ASCII case.
 */
#include "engine/dom/DomNode.h"

#include <algorithm>

namespace ostrel {

namespace {

char lowerAscii(char c)
{
    // Independent of the locale; bytes of multi-byte UTF-8 characters pass unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string lowerAsciiCopy(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), lowerAscii);
    return lower;
}

} // namespace

bool DomNode::isAncestorOf(const DomNode& node) const
{
    // Starts at the parent, so a node is not its own ancestor; the cost grows with the node's
    // depth.
    for (const DomNode* up = node.m_parent; up; up = up->m_parent) {
        if (up == this)
            return true;
    }
    return false;
}

DomNode* DomNode::firstPendingChild() const
{
    // Pending children come last, so this is the boundary: with A and B reached and C pending it
    // gives C, and inserting before C lands right after B.
    auto found = std::find_if(m_children.begin(), m_children.end(), [](const DomNode* child) { return child->m_pending; });
    return found == m_children.end() ? nullptr : *found;
}

void DomNode::insertChild(DomNode& child, DomNode* before)
{
    auto at = before ? std::find(m_children.begin(), m_children.end(), before) : m_children.end();
    m_children.insert(at, &child);
    child.m_parent = this;
}

void DomNode::removeFromParent()
{
    if (!m_parent)
        return;
    std::vector<DomNode*>& siblings = m_parent->m_children;
    // Relies on the parent's list holding this node whenever the parent pointer is set; erasing at
    // end() would be undefined.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    m_parent = nullptr;
}

size_t DomNode::findAttribute(std::string_view name) const
{
    auto found = std::find_if(m_attributes.begin(), m_attributes.end(),
        [name](const DomAttribute& attribute) { return equalsIgnoringAsciiCase(attribute.name, name); });
    // Without a match this is the list's size, for example 3 for three attributes, which callers
    // test for.
    return static_cast<size_t>(found - m_attributes.begin());
}

const std::string* DomNode::attribute(std::string_view name) const
{
    const size_t index = findAttribute(name);
    // The pointer goes into the list, so it holds only until attributes are added or removed.
    return index < m_attributes.size() ? &m_attributes[index].value : nullptr;
}

void DomNode::setAttribute(std::string_view name, std::string_view value)
{
    std::string lower = lowerAsciiCopy(name);
    const size_t index = findAttribute(lower);
    // Replacing a value keeps the attribute's position and its stored name.
    if (index < m_attributes.size())
        m_attributes[index].value = value;
    else
        m_attributes.push_back({ std::move(lower), std::string(value) });
}

void DomNode::removeAttribute(std::string_view name)
{
    const size_t index = findAttribute(lowerAsciiCopy(name));
    if (index < m_attributes.size())
        m_attributes.erase(m_attributes.begin() + static_cast<std::ptrdiff_t>(index));
}

void DomNode::addParsedAttribute(std::string name, std::string value)
{
    m_attributes.push_back({ std::move(name), std::move(value) });
}

} // namespace ostrel
