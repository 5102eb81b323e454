#pragma once

namespace ostrel {

class DomNode;
class DomParser;
class Node;

// Chooses and makes the script wrapper of a node:
//
//   element script    HTMLScriptElement      element input     HTMLInputElement
//   element a         HTMLAnchorElement      element textarea  HTMLTextAreaElement
//   element video     HTMLVideoElement       any other element HTMLElement
//   element canvas    the canvas factory     text              Text
//
// Documents, comments, CDATA, white-space text and templates get none.
// Main thread.
class DomWrapperFactory {
public:
    // Makes the wrapper of a canvas element (reference count 1, for the
    // caller). The canvas module installs it; without one a canvas element
    // gets a plain HTMLElement wrapper.
    using CanvasElementFactory = Node* (*)(DomParser& parser, DomNode& node);

    // Installs the canvas factory for the process (null removes it).
    static void setCanvasElementFactory(CanvasElementFactory factory);
    // A new wrapper (reference count 1, for the caller), or null for a node
    // that scripts do not see.
    [[nodiscard]] static Node* create(DomParser& parser, DomNode& node);
};

} // namespace ostrel
