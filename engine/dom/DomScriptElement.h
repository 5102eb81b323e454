#pragma once

#include "engine/dom/DomNodeWrapper.h"

namespace ostrel {

// The wrapper of a script element (script class "HTMLScriptElement").
// Main thread only.
class HTMLScriptElement : public Node {
public:
    HTMLScriptElement(DomParser* parser, DomNode* node);
    // Calls the script method "onAddToDocument" of its script object, where
    // the browser adapter handles the element.
    void onAddToDocument() override;
};

} // namespace ostrel
