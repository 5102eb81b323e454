/*
 * Parses HTML with Gumbo and copies the result into nodes from the caller's factory, so that the
 * parser's own tree can be freed at the end of each build. Both builds run the same stack-driven
 * copy, which links each new node under its parent, marks it pending and appends it to the
 * caller's order list. A fragment is first copied under a temporary holder, and its top nodes are
 * then cut loose.
 */
#include "engine/dom/DomTreeBuilder.h"

#include <memory>
#include <utility>

namespace ostrel {

namespace {

// Frees the parser's output with the options it was made with.
struct GumboOutputDeleter {
    // Only a pointer is kept, so the options must outlive the output. The local options in
    // buildFragment do, being declared before the output and so destroyed after it.
    const GumboOptions* options;
    void operator()(GumboOutput* output) const { gumbo_destroy_output(options, output); }
};
using GumboOutputPtr = std::unique_ptr<GumboOutput, GumboOutputDeleter>;

GumboOutputPtr parseHtml(const GumboOptions& options, std::string_view text)
{
    return GumboOutputPtr(gumbo_parse_with_options(&options, text.data(), text.size()), GumboOutputDeleter { &options });
}

const GumboVector* childrenOf(const GumboNode& node)
{
    switch (node.type) {
    case GUMBO_NODE_DOCUMENT: return &node.v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: return &node.v.element.children;
    default: return nullptr;
    }
}

DomNodeKind kindOf(GumboNodeType type)
{
    switch (type) {
    case GUMBO_NODE_DOCUMENT: return DomNodeKind::Document;
    case GUMBO_NODE_ELEMENT: return DomNodeKind::Element;
    case GUMBO_NODE_TEXT: return DomNodeKind::Text;
    case GUMBO_NODE_CDATA: return DomNodeKind::CData;
    case GUMBO_NODE_COMMENT: return DomNodeKind::Comment;
    case GUMBO_NODE_WHITESPACE: return DomNodeKind::Whitespace;
    case GUMBO_NODE_TEMPLATE: return DomNodeKind::Template;
    }
    return DomNodeKind::Comment;
}

} // namespace

DomNode* DomTreeBuilder::buildDocument(std::string_view text, std::vector<DomNode*>& order)
{
    GumboOutputPtr output = parseHtml(kGumboDefaultOptions, text);
    // Made before the output is checked, so the caller gets a document node even without a parse
    // result.
    DomNode* document = m_factory(DomNodeKind::Document, GUMBO_TAG_UNKNOWN);
    if (output && output->document)
        copyChildren(*output->document, *document, 0, order);
    return document;
}

std::vector<DomNode*> DomTreeBuilder::buildFragment(std::string_view text, int lineOffset, std::vector<DomNode*>& order)
{
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    GumboOutputPtr output = parseHtml(options, text);
    std::vector<DomNode*> roots;
    // A fragment's nodes are the children of the parser's html element; a
    // holder node collects them and lets them go again.
    if (!output || !output->root)
        return roots;
    DomNode* holder = m_factory(DomNodeKind::Document, GUMBO_TAG_UNKNOWN);
    copyChildren(*output->root, *holder, lineOffset, order);
    // This is a copy of the list, since removing a root changes the holder's children while the
    // loop runs.
    roots = holder->children();
    for (DomNode* root : roots)
        root->removeFromParent();
    return roots;
}

// Depth first with an explicit stack, so deeply nested pages cannot exhaust
// the native stack. Nodes are listed in `order` as they are made, which is
// document order.
void DomTreeBuilder::copyChildren(const GumboNode& source, DomNode& target, int lineOffset, std::vector<DomNode*>& order)
{
    std::vector<std::pair<const GumboNode*, DomNode*>> stack;
    auto pushChildren = [&stack](const GumboNode& node, DomNode* parent) {
        const GumboVector* children = childrenOf(node);
        if (!children)
            return;
        // The index is unsigned, so it is tested before it is decremented: length 3 gives 2, 1, 0
        // and length 0 gives no pass.
        for (unsigned i = children->length; i-- > 0;)
            stack.emplace_back(static_cast<const GumboNode*>(children->data[i]), parent);
    };
    pushChildren(source, &target);
    while (!stack.empty()) {
        auto [node, parent] = stack.back();
        stack.pop_back();
        DomNode* copy = copyNode(*node, lineOffset);
        parent->insertChild(*copy, nullptr);
        // A div holding a b with the text x, followed by a p, is listed as div, b, x, p.
        order.push_back(copy);
        pushChildren(*node, copy);
    }
}

DomNode* DomTreeBuilder::copyNode(const GumboNode& source, int lineOffset)
{
    const DomNodeKind kind = kindOf(source.type);
    // The parser's node data is a union, so the element fields may be read only for these two
    // types.
    const bool hasElement = source.type == GUMBO_NODE_ELEMENT || source.type == GUMBO_NODE_TEMPLATE;
    DomNode* node = m_factory(kind, hasElement ? source.v.element.tag : GUMBO_TAG_UNKNOWN);
    node->setPending(true);
    if (hasElement) {
        // The length is 0 when the source has no end tag for the element and the parser closed it
        // by itself.
        node->setClosedByEndTag(source.v.element.original_end_tag.length > 0);
        const GumboVector& attributes = source.v.element.attributes;
        for (unsigned i = 0; i < attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
            node->addParsedAttribute(attribute->name ? attribute->name : "", attribute->value ? attribute->value : "");
        }
    } else if (source.type != GUMBO_NODE_DOCUMENT) {
        node->setText(source.v.text.text ? source.v.text.text : "");
        node->setLine(static_cast<int>(source.v.text.start_pos.line) + lineOffset);
    }
    return node;
}

} // namespace ostrel
