/*
 * Wraps a DOM node for scripts by branching on its kind, then its tag; elements without a wrapper
 * type of their own share Node and differ only in the class record passed to it.
 */
#include "engine/dom/DomWrapperFactory.h"

#include "engine/dom/DomClasses.h"
#include "engine/dom/DomNode.h"
#include "engine/dom/DomNodeWrapper.h"
#include "engine/dom/DomScriptElement.h"

namespace ostrel {

namespace {

// Process-wide and unlocked, so installing it and creating wrappers must stay on one thread.
DomWrapperFactory::CanvasElementFactory gCanvasElementFactory = nullptr;

const ScriptClass& elementClass(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_A: return kHTMLAnchorElementClass;
    case GUMBO_TAG_VIDEO: return kHTMLVideoElementClass;
    case GUMBO_TAG_INPUT: return kHTMLInputElementClass;
    case GUMBO_TAG_TEXTAREA: return kHTMLTextAreaElementClass;
    default: return kHTMLElementClass;
    }
}

} // namespace

void DomWrapperFactory::setCanvasElementFactory(CanvasElementFactory factory)
{
    gCanvasElementFactory = factory;
}

Node* DomWrapperFactory::create(DomParser& parser, DomNode& node)
{
    switch (node.kind()) {
    case DomNodeKind::Text:
        return new Node(&parser, &node, kTextClass);
    case DomNodeKind::Element:
        if (node.tag() == GUMBO_TAG_SCRIPT)
            return new HTMLScriptElement(&parser, &node);
        // With no factory installed, a canvas falls through to elementClass, whose default case
        // yields kHTMLElementClass.
        if (node.tag() == GUMBO_TAG_CANVAS && gCanvasElementFactory)
            return gCanvasElementFactory(parser, node);
        return new Node(&parser, &node, elementClass(node.tag()));
    default:
        return nullptr;
    }
}

} // namespace ostrel
