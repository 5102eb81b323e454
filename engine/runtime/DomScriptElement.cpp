/*
 * A DOM node for script elements that passes its addition to the document on to the method
 * "onAddToDocument", without arguments.
 */
#include "engine/runtime/DomScriptElement.h"

#include "engine/runtime/DomClasses.h"
#include "engine/runtime/ScriptValue.h"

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
