/*
 * Turns nodes into values a script can hold: each goes through the parser's wrapperOf, and the
 * values of a list are then handed to the engine as one array.
 */
#include "engine/dom/DomScriptValues.h"

#include "engine/dom/DomNodeWrapper.h"
#include "engine/dom/DomParser.h"
#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptEngine.h"

#include <cstdio>

namespace ostrel {

JSValueRef domNodeValue(JSContextRef context, DomParser& parser, DomNode* node)
{
    return scriptObject(context, parser.wrapperOf(node));
}

JSValueRef domNodeArray(JSContextRef context, DomParser& parser, const std::vector<DomNode*>& nodes)
{
    // The values live on the heap, out of the collector's sight, until the
    // array holds them: making a later wrapper may collect.
    std::vector<JSValueRef> values;
    values.reserve(nodes.size());
    for (DomNode* node : nodes) {
        // The order is kept, but the array can be shorter than the list, so indexes need not
        // match.
        if (JSValueRef value = ScriptObject::toScript(context, parser.wrapperOf(node))) {
            JSValueProtect(context, value);
            values.push_back(value);
        }
    }
    JSValueRef array = domValueArray(context, values);
    // This runs on failure too, because domValueArray answers an exception by returning undefined;
    // each protect above needs exactly one unprotect.
    for (JSValueRef value : values)
        JSValueUnprotect(context, value);
    return array;
}

JSValueRef domValueArray(JSContextRef context, const std::vector<JSValueRef>& values)
{
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(context, values.size(), values.data(), &exception);
    if (exception || !array) {
        std::fputs("Failed to make array.\n", stdout);
        if (exception)
            ScriptEngine::reportException(context, exception);
        return JSValueMakeUndefined(context);
    }
    return array;
}

} // namespace ostrel
