// The script class "HTMLElement" (attributes and the bounding rectangle) and
// the element classes that add nothing native to it.

#include "engine/base/StageMetrics.h"
#include "engine/dom/DomClasses.h"
#include "engine/dom/DomNode.h"
#include "engine/dom/DomNodeWrapper.h"
#include "engine/dom/DomParser.h"
#include "engine/dom/DomScriptValues.h"
#include "engine/script/ScriptValueConvert.h"

namespace ostrel {

namespace {

// The wrapper's element after a flush, or null when the wrapper is cut loose
// or its node is no element.
DomNode* flushedElement(Node& self)
{
    if (!self.parser() || !self.node())
        return nullptr;
    // Flushing first places the text that scripts wrote and runs the inline scripts in it, so the
    // caller sees the element as those scripts left it.
    self.parser()->flush();
    return self.node()->isElement() ? self.node() : nullptr;
}

// Builds a new array of new plain objects on every read, so a script that changes an entry does
// not change the element.
JSValueRef attributes(Node& self, JSContextRef context)
{
    DomNode* element = flushedElement(self);
    if (!element)
        return nullptr;
    // The collector does not look into the vector's heap storage, so being listed here does not
    // keep an entry alive.
    std::vector<JSValueRef> values;
    for (const DomAttribute& attribute : element->attributes()) {
        JSObjectRef entry = ScriptBinding::makePlainObject(context);
        // Held until the array holds it: making the next entry may collect.
        JSValueProtect(context, entry);
        setScriptProperty(context, entry, "nodeName", scriptString(context, attribute.name));
        setScriptProperty(context, entry, "nodeValue", scriptString(context, attribute.value));
        values.push_back(entry);
    }
    JSValueRef array = domValueArray(context, values);
    // Protection is counted: each entry gets one release for its one protect, and only after the
    // array refers to it.
    for (JSValueRef value : values)
        JSValueUnprotect(context, value);
    return array;
}

JSValueRef getAttribute(Node& self, const ScriptArguments& args)
{
    DomNode* element = flushedElement(self);
    if (!element)
        return nullptr;
    const std::string* value = element->attribute(args.string(0));
    // An attribute that is present but empty gives an empty string; only a missing one gives the
    // script null.
    return value ? scriptString(args.context(), *value) : JSValueMakeNull(args.context());
}

JSValueRef setAttribute(Node& self, const ScriptArguments& args)
{
    if (DomNode* element = flushedElement(self)) {
        const std::string name = args.string(0);
        element->setAttribute(name, args.string(1));
        // Called after the change, so the wrapper finds the new value on the node. It gets the
        // name as the script spelled it: "SRC" is stored as "src" but reported as "SRC".
        self.onAttributeChanged(name);
    }
    return nullptr;
}

JSValueRef removeAttribute(Node& self, const ScriptArguments& args)
{
    if (DomNode* element = flushedElement(self)) {
        const std::string name = args.string(0);
        element->removeAttribute(name);
        // The wrapper is told even when the element had no such attribute.
        self.onAttributeChanged(name);
    }
    return nullptr;
}

// Every element covers the whole game view (in points); layout is the
// game's own business.
JSValueRef getBoundingClientRect(Node& self, const ScriptArguments& args)
{
    JSContextRef context = args.context();
    // Nothing is flushed here, as no part of the result depends on the tree. A wrapper without a
    // node gets a rectangle of zero size.
    const bool hasNode = self.node() != nullptr;
    const double width = hasNode ? stageMetrics().viewWidth : 0;
    const double height = hasNode ? stageMetrics().viewHeight : 0;
    JSObjectRef rect = ScriptBinding::makePlainObject(context);
    // The origin is always 0, so right equals width and bottom equals height: a 400 by 300 view
    // gives right 400 and bottom 300.
    const struct {
        const char* name;
        double value;
    } fields[] = {
        { "x", 0 }, { "y", 0 }, { "width", width }, { "height", height },
        { "left", 0 }, { "top", 0 }, { "right", width }, { "bottom", height },
    };
    for (const auto& field : fields)
        setScriptProperty(context, rect, field.name, scriptNumber(context, field.value));
    return rect;
}

constexpr ScriptPropertyEntry kHTMLElementProperties[] = {
    { "attributes", ScriptBinding::getter<Node, kHTMLElementClass, &attributes>, nullptr },
};

// The native type is Node for elements too, so the functions that need an element check the node's
// kind themselves, through flushedElement().
constexpr ScriptFunctionEntry kHTMLElementFunctions[] = {
    { "getAttribute", ScriptBinding::method<Node, kHTMLElementClass, &getAttribute> },
    { "setAttribute", ScriptBinding::method<Node, kHTMLElementClass, &setAttribute> },
    { "removeAttribute", ScriptBinding::method<Node, kHTMLElementClass, &removeAttribute> },
    { "getBoundingClientRect", ScriptBinding::method<Node, kHTMLElementClass, &getBoundingClientRect> },
};

} // namespace

// Constant initialisation makes the parent link safe to set across files: only the address of
// kNodeClass is taken, whatever the order of start-up.
constinit const ScriptClass kHTMLElementClass { "HTMLElement", &kNodeClass, kHTMLElementFunctions, kHTMLElementProperties };
constinit const ScriptClass kHTMLAnchorElementClass { "HTMLAnchorElement", &kHTMLElementClass, {}, {} };
constinit const ScriptClass kHTMLVideoElementClass { "HTMLVideoElement", &kHTMLElementClass, {}, {} };
constinit const ScriptClass kHTMLInputElementClass { "HTMLInputElement", &kHTMLElementClass, {}, {} };
constinit const ScriptClass kHTMLTextAreaElementClass { "HTMLTextAreaElement", &kHTMLElementClass, {}, {} };
constinit const ScriptClass kHTMLScriptElementClass { "HTMLScriptElement", &kHTMLElementClass, {}, {} };

} // namespace ostrel
