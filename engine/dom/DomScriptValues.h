#pragma once

// Script values made from the entry page's nodes, for the DOM's class
// bindings. Main thread only.

#include <JavaScriptCore/JavaScript.h>

#include <vector>

namespace ostrel {

class DomNode;
class DomParser;

// The node's wrapper (made when needed), or undefined for null and for nodes
// that scripts do not see.
JSValueRef domNodeValue(JSContextRef context, DomParser& parser, DomNode* node);
// An array of the nodes' wrappers, made in one call; nodes without a wrapper
// are left out. When the engine throws, prints "Failed to make array.",
// reports the exception and gives undefined.
JSValueRef domNodeArray(JSContextRef context, DomParser& parser, const std::vector<DomNode*>& nodes);
// An array of values made in one call, with the same failure handling.
JSValueRef domValueArray(JSContextRef context, const std::vector<JSValueRef>& values);

} // namespace ostrel
