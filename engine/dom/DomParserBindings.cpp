// The script class "DomParser": the entry page's document.

#include "engine/dom/DomClasses.h"
#include "engine/dom/DomParser.h"
#include "engine/dom/DomScriptValues.h"

namespace ostrel {

namespace {

// Handlers like this one take the script's first argument as text, let the parser search and put
// the resulting wrappers in a new array, so the script gets a snapshot that later changes to the
// document do not alter.
JSValueRef getElementsByTagName(DomParser& self, const ScriptArguments& args)
{
    return domNodeArray(args.context(), self, self.elementsByTagName(args.string(0)));
}

JSValueRef getElementsByName(DomParser& self, const ScriptArguments& args)
{
    return domNodeArray(args.context(), self, self.elementsByName(args.string(0)));
}

JSValueRef getElementsByClassName(DomParser& self, const ScriptArguments& args)
{
    return domNodeArray(args.context(), self, self.elementsByClassName(args.string(0)));
}

JSValueRef querySelectorAll(DomParser& self, const ScriptArguments& args)
{
    // An unsupported selector gives an empty array here rather than a script error.
    return domNodeArray(args.context(), self, self.querySelectorAll(args.string(0)));
}

// The text is an id, not a selector: "#x" finds the id "#x".
JSValueRef querySelector(DomParser& self, const ScriptArguments& args)
{
    return domNodeValue(args.context(), self, self.elementById(args.string(0)));
}

JSValueRef getElementById(DomParser& self, const ScriptArguments& args)
{
    // Same lookup as querySelector, so both give the same wrapper for the same id.
    return domNodeValue(args.context(), self, self.elementById(args.string(0)));
}

// The page's root element, or null before the parse has reached it.
JSValueRef getDocumentElement(DomParser& self, const ScriptArguments& args)
{
    return domNodeValue(args.context(), self, self.documentElement());
}

JSValueRef write(DomParser& self, const ScriptArguments& args)
{
    self.write(args.string(0));
    return nullptr;
}

JSValueRef createElement(DomParser& self, const ScriptArguments& args)
{
    // The element has no place in the tree yet, but its wrapper is already kept by the document,
    // so it lives on even if the script never inserts it.
    return domNodeValue(args.context(), self, self.createElement(args.string(0)));
}

// Pairs the name a script calls with the handler that serves it; a new handler needs an entry here
// before scripts can reach it.
constexpr ScriptFunctionEntry kDomParserFunctions[] = {
    { "getElementsByTagName", ScriptBinding::method<DomParser, kDomParserClass, &getElementsByTagName> },
    { "getElementsByName", ScriptBinding::method<DomParser, kDomParserClass, &getElementsByName> },
    { "getElementsByClassName", ScriptBinding::method<DomParser, kDomParserClass, &getElementsByClassName> },
    { "querySelectorAll", ScriptBinding::method<DomParser, kDomParserClass, &querySelectorAll> },
    { "querySelector", ScriptBinding::method<DomParser, kDomParserClass, &querySelector> },
    { "getElementById", ScriptBinding::method<DomParser, kDomParserClass, &getElementById> },
    { "getDocumentElement", ScriptBinding::method<DomParser, kDomParserClass, &getDocumentElement> },
    { "write", ScriptBinding::method<DomParser, kDomParserClass, &write> },
    { "createElement", ScriptBinding::method<DomParser, kDomParserClass, &createElement> },
};

} // namespace

// constinit has this object initialised at compile time, so it is ready before any dynamic
// initialisation in other sources could use it.
constinit const ScriptClass kDomParserClass { "DomParser", nullptr, kDomParserFunctions, {} };

} // namespace ostrel
