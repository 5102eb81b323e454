#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dom/DomNode.h"
#include "engine/script/ScriptRefs.h"

namespace ostrel {

class DomParserHost;
class Node;

// The entry page's tree and the state of its parse.
//
// The HTML parser library builds whole documents and fragments only, so the
// page is built at once and then reached node by node in document order, the
// way an incremental parser would produce it: a cursor walks the list of
// parsed nodes, every node after the cursor stays pending (hidden from
// scripts), and the walk stops at each script element to run it (inline text
// at once, a "src" script after its download). Text written by scripts is
// collected and, at the next flush point, built as one fragment and inserted
// at the cursor, so its nodes (and scripts) come before the rest of the page.
// Flush points: the end of a script, and every tree read or change that
// scripts make (DomParser calls flush()).
//
// The document owns every node it makes and holds one reference to every
// wrapper; destroying it cuts the wrappers loose.
//
// Thread: main thread only. Every parse operation may run scripts, which may
// re-enter the document.
class DomDocument {
public:
    enum class ParseState { NotStarted, Parsing, Finished };

    // The host must outlive the document.
    explicit DomDocument(DomParserHost& host);
    ~DomDocument();
    DomDocument(const DomDocument&) = delete;
    DomDocument& operator=(const DomDocument&) = delete;

    // Builds the page from UTF-8 text and parses it, running its scripts; the
    // page URL is the source name of inline scripts. Only the first call
    // parses; later ones are logged and ignored.
    void start(const std::string& pageUrl, std::string_view text);
    // External scripts may run from now on; runs a script that finished
    // loading before, then resumes the parse.
    void startScripts();
    // Adds text to the pending written text. Outside a parse the text is
    // dropped with a warning (nothing could place it).
    void write(std::string_view text);
    // Parses the pending written text at the cursor, running the inline
    // scripts in it, but not the rest of the page. While the parse waits for
    // an external script, the text stays pending until the parse resumes.
    void flush();

    // Continuation results of an external script's download.
    void scriptLoaded(const std::string& url);
    void scriptFailed();

    ParseState parseState() const { return m_state; }
    // True while the parse waits for an external script.
    bool isWaitingForScript() const { return m_waitingForScript; }

    // The document node, null before start().
    DomNode* documentNode() const { return m_documentNode; }
    // The document node's element child, or null.
    DomNode* rootElement() const;
    // True when the node is the root element or lies below it.
    bool isInDocument(const DomNode& node) const;

    // A new detached element (not pending) owned by the document.
    DomNode* createElement(GumboTag tag);
    // Moves `child` to the end of the parent's reached children (pending
    // children stay after it) or before `reference` when that is a child of
    // the parent. Nothing when the move would make the tree cyclic.
    void insertChild(DomNode& parent, DomNode& child, DomNode* reference);
    // Takes the node out of its parent; it stays owned by the document.
    void detach(DomNode& node);

    // Keeps the document's reference to a node's new wrapper (the node already
    // points at it).
    void keepWrapper(ObjectRef<Node> wrapper);

private:
    DomNode* makeNode(DomNodeKind kind, GumboTag tag);
    bool canAdvance() const { return m_state == ParseState::Parsing && !m_waitingForScript; }
    // Continues the page parse unless a parse loop is already running.
    void resume();
    // The parse loop: reaches nodes until the page ends, a script download
    // stops it or, with a limit, until the cursor reaches m_limits[limit].
    void advance(const size_t* limit);
    void reachScriptText(const DomNode& script);
    void runScript(DomNode& script);
    void runInlineScript(DomNode& script);
    // Builds the pending written text and inserts it at the cursor (its
    // nodes pending, parsed next).
    void insertPendingText();
    void finish();

    DomParserHost& m_host;
    // Every node ever made; freed with the document.
    std::vector<std::unique_ptr<DomNode>> m_nodes;
    std::vector<ObjectRef<Node>> m_wrappers;
    DomNode* m_documentNode = nullptr;
    // Parsed nodes in the order the parse reaches them; [0, m_cursor) are
    // reached.
    std::vector<DomNode*> m_order;
    size_t m_cursor = 0;
    // Ends of the flushes in progress (cursor positions), innermost last.
    std::vector<size_t> m_limits;
    // Parse loops running (they nest through scripts).
    int m_advanceDepth = 0;
    ParseState m_state = ParseState::NotStarted;
    bool m_scriptsReady = false;
    bool m_waitingForScript = false;
    // An external script that loaded before scripts were ready.
    std::string m_pendingScriptUrl;
    std::string m_baseUrl;
    std::string m_pendingText;
    // Where written text goes: the parent of the script that ran last.
    DomNode* m_insertionParent = nullptr;
    // Lets continuations outlive the document safely.
    std::shared_ptr<DomDocument*> m_self = std::make_shared<DomDocument*>(this);
};

} // namespace ostrel
