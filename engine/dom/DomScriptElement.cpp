/*
 * Wraps a script element and, when told that it joined the document, forwards that notice to its
 * script object without arguments.
 */
#include "engine/dom/DomScriptElement.h"

#include "engine/dom/DomClasses.h"
#include "engine/script/ScriptValue.h"

namespace ostrel {

HTMLScriptElement::HTMLScriptElement(DomParser* parser, DomNode* node)
    : Node(parser, node, kHTMLScriptElementClass)
{
}

void HTMLScriptElement::onAddToDocument()
{
    callMethod(ScriptValueType::Undefined, "onAddToDocument", 0, nullptr);
}

} // namespace ostrel
