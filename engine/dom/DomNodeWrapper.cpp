/*
 * Ties a wrapper to its node and parser and cuts the tie from whichever side goes first, the
 * wrapper's destruction or the document's detach.
 */
#include "engine/dom/DomNodeWrapper.h"

#include "engine/dom/DomNode.h"

namespace ostrel {

Node::Node(DomParser* parser, DomNode* node, const ScriptClass& scriptClass)
    : m_parser(parser)
    , m_node(node)
    , m_wrapperClass(scriptClass)
{
}

Node::~Node()
{
    // Another wrapper's link must survive, and after detach there is none left.
    if (m_node && m_node->wrapper() == this)
        m_node->setWrapper(nullptr);
}

void Node::createScriptObject(JSContextRef context)
{
    makeWrapper(context, m_wrapperClass, this);
}

void Node::detach()
{
    if (m_node && m_node->wrapper() == this)
        m_node->setWrapper(nullptr);
    m_node = nullptr;
    m_parser = nullptr;
}

} // namespace ostrel
