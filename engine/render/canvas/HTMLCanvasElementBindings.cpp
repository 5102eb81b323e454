// The script class "HTMLCanvasElement".

#include "engine/render/canvas/HTMLCanvasElement.h"

#include "engine/dom/DomClasses.h"
#include "engine/script/ScriptArguments.h"

namespace ostrel {

namespace {

JSValueRef width(HTMLCanvasElement& self, JSContextRef context)
{
    return scriptNumber(context, self.width());
}

JSValueRef height(HTMLCanvasElement& self, JSContextRef context)
{
    return scriptNumber(context, self.height());
}

// Passes the converted integer on unfiltered. The element itself ignores a negative value, and
// setting the current width again must still reach it, because that clears a 2D context's picture
// and drawing state. The call may run script before it returns.
void setWidth(HTMLCanvasElement& self, JSContextRef context, JSValueRef value)
{
    self.setWidth(ScriptImmediate::toInteger(context, value));
}

void setHeight(HTMLCanvasElement& self, JSContextRef context, JSValueRef value)
{
    self.setHeight(ScriptImmediate::toInteger(context, value));
}

JSValueRef toDataURL(HTMLCanvasElement& self, const ScriptArguments& arguments)
{
    return scriptString(arguments.context(), self.toDataURL());
}

const ScriptFunctionEntry kCanvasFunctions[] = {
    { "toDataURL", ScriptBinding::method<HTMLCanvasElement, kHTMLCanvasElementClass, &toDataURL> },
};

const ScriptPropertyEntry kProperties[] = {
    { "width", ScriptBinding::getter<HTMLCanvasElement, kHTMLCanvasElementClass, &width>,
        ScriptBinding::setter<HTMLCanvasElement, kHTMLCanvasElementClass, &setWidth> },
    { "height", ScriptBinding::getter<HTMLCanvasElement, kHTMLCanvasElementClass, &height>,
        ScriptBinding::setter<HTMLCanvasElement, kHTMLCanvasElementClass, &setHeight> },
};

} // namespace

// constinit makes the build fail if this initializer ever needs run-time code, so the class is
// complete before dynamic initializers elsewhere can read it. The parent is taken by address, so
// its own initialization order does not matter.
constinit const ScriptClass kHTMLCanvasElementClass { "HTMLCanvasElement", &kHTMLElementClass, kCanvasFunctions, kProperties };

} // namespace ostrel
