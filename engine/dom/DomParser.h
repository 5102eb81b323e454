#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dom/DomNode.h"
#include "engine/script/ScriptObject.h"

namespace ostrel {

class DomDocument;
class DomParserHost;
class Node;

// The entry page's document as scripts see it (script class "DomParser",
// the object `ostrel_native.DomParser`). The runtime makes one per running
// game with its host, hands it the downloaded page (parse) and lets its
// scripts run once the built-in scripts have (startScripts).
//
// Every tree read and change first flushes the text that scripts wrote, so a
// script that writes and then searches finds what it wrote. Searches see only
// the nodes that the parse has reached.
//
// Thread: main thread only; every operation may run page scripts.
class DomParser : public ScriptObject {
public:
    // Takes the host over; it is deleted with the parser.
    explicit DomParser(std::unique_ptr<DomParserHost> host);
    // Destroys the document first: wrappers lose their nodes, continuations
    // still out find nothing.
    ~DomParser() override;

    void createScriptObject(JSContextRef context) override;

    // Reads the cached page (in the character set saved with its response)
    // and parses it, running its scripts.
    void parse(const std::string& pageUrl, const std::string& cachedFilePath);
    // The same over text already read.
    void parseText(const std::string& pageUrl, std::string_view text);
    // Lets external scripts run; called once the built-in scripts have run.
    void startScripts();
    // True when the node is the root element or lies below it; false before
    // the page is parsed. Flushes first.
    [[nodiscard]] bool isInDocument(const DomNode& node);
    // The node's wrapper, made on first use and kept by the document; null
    // for nodes that scripts do not see. No reference for the caller.
    [[nodiscard]] Node* wrapperOf(DomNode* node);

    // Parses written text that is pending (see DomDocument::flush).
    void flush();
    [[nodiscard]] DomDocument& document() const { return *m_document; }

    // What the script functions do. Element searches run over the element
    // descendants of the root element in document order; attribute values
    // compare exactly.
    [[nodiscard]] std::vector<DomNode*> elementsByTagName(std::string_view name);
    [[nodiscard]] std::vector<DomNode*> elementsByName(std::string_view value);
    [[nodiscard]] std::vector<DomNode*> elementsByClassName(std::string_view value);
    // Only class selectors (".name", compared with the whole class
    // attribute); others are logged and give nothing.
    [[nodiscard]] std::vector<DomNode*> querySelectorAll(std::string_view selector);
    // The root element (the page's <html>), or null while the parse has not
    // reached it.
    [[nodiscard]] DomNode* documentElement();
    // The first element whose id is exactly `id`, or null.
    [[nodiscard]] DomNode* elementById(std::string_view id);
    void write(std::string_view text);
    // A new detached element of the tag (any letter case; names outside the
    // HTML tag table share one unknown tag). Does not flush.
    [[nodiscard]] DomNode* createElement(const std::string& tagName);

private:
    std::unique_ptr<DomParserHost> m_host;
    std::unique_ptr<DomDocument> m_document;
};

} // namespace ostrel
