#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/dom/DomNode.h"

namespace ostrel {

// Turns HTML text into DomNodes with the HTML parser library: a whole page
// or a fragment in a body context. The parser's own output is freed before a
// build returns; the nodes are made through the caller's factory, which owns
// them. Every node made is pending and is listed in `order` in document order
// (parents before children), which is the order in which the incremental
// parse reaches them. Malformed text is repaired the way HTML parsers do;
// nothing fails. Main thread.
class DomTreeBuilder {
public:
    using NodeFactory = std::function<DomNode*(DomNodeKind kind, GumboTag tag)>;

    explicit DomTreeBuilder(NodeFactory factory) : m_factory(std::move(factory)) {}

    // Builds a whole page; returns its document node (never null).
    DomNode* buildDocument(std::string_view text, std::vector<DomNode*>& order);
    // Builds a fragment; returns its top-level nodes, which have no parent.
    // `lineOffset` is added to the source lines of its texts.
    std::vector<DomNode*> buildFragment(std::string_view text, int lineOffset, std::vector<DomNode*>& order);

private:
    // Copies the parser's children of `source` below `target`.
    void copyChildren(const GumboNode& source, DomNode& target, int lineOffset, std::vector<DomNode*>& order);
    DomNode* copyNode(const GumboNode& source, int lineOffset);

    NodeFactory m_factory;
};

} // namespace ostrel
