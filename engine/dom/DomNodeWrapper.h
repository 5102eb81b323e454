#pragma once

#include <JavaScriptCore/JavaScript.h>

#include "engine/script/ScriptObject.h"

#include <string_view>

namespace ostrel {

class DomNode;
class DomParser;
class ScriptClass;

// The script wrapper of one node of the entry page: a text node or an
// element, bound as the script class chosen from the node (see
// DomWrapperFactory). A node gets one wrapper, made the first time a script
// asks for the node; the document holds a reference to it for its own life.
//
// When the document goes, the wrapper is cut loose: its node and parser
// pointers become null and its script functions do nothing.
//
// Thread: main thread only.
class Node : public ScriptObject {
public:
    // `parser` and `node` are not owned; the document clears them (detach)
    // before they go.
    Node(DomParser* parser, DomNode* node, const ScriptClass& scriptClass);
    // Clears the node's pointer to this wrapper.
    ~Node() override;

    // Makes the wrapper of the class given at construction.
    void createScriptObject(JSContextRef context) override;
    // The node has been put into the document. Nothing here; the script and
    // canvas elements tell their script objects.
    virtual void onAddToDocument() {}
    // Whether the wrapper waits to hear that a script put its node (or a node
    // above it) into the document, and the notice itself. Nothing here; a
    // canvas that already has a context may become the screen's.
    virtual bool awaitsDocument() const { return false; }
    virtual void onInsertedByScript() {}
    // A script set or removed the element's attribute `name` (as the script
    // wrote it). Nothing here; a canvas takes its size from "width" and
    // "height".
    virtual void onAttributeChanged(std::string_view /*name*/) {}

    DomParser* parser() const { return m_parser; }
    DomNode* node() const { return m_node; }
    const ScriptClass& wrapperClass() const { return m_wrapperClass; }
    // Forgets the node and the parser (the document is going).
    void detach();

private:
    DomParser* m_parser;
    DomNode* m_node;
    const ScriptClass& m_wrapperClass;
};

} // namespace ostrel
