#include "engine/dom/DomDocument.h"

#include "engine/base/Log.h"
#include "engine/base/Url.h"
#include "engine/dom/DomNodeWrapper.h"
#include "engine/dom/DomParserHost.h"
#include "engine/dom/DomTreeBuilder.h"

#include <algorithm>

namespace ostrel {

namespace {

// A script's "src" resolved against the page URL; as written when it does
// not resolve (or carries its own content, as "data:" URLs do).
std::string resolveScriptUrl(const std::string& base, const std::string& src)
{
    if (isPassThroughUrl(src))
        return src;
    Url resolved = Url::resolve(base, src);
    return resolved.isValid() ? resolved.toString() : src;
}

} // namespace

DomDocument::DomDocument(DomParserHost& host)
    : m_host(host)
{
}

DomDocument::~DomDocument()
{
    // Pending continuations must find no document from here on.
    m_self.reset();
    for (ObjectRef<Node>& wrapper : m_wrappers)
        wrapper->detach();
    m_wrappers.clear();
}

DomNode* DomDocument::makeNode(DomNodeKind kind, GumboTag tag)
{
    m_nodes.push_back(std::make_unique<DomNode>(kind, tag));
    return m_nodes.back().get();
}

DomNode* DomDocument::rootElement() const
{
    if (!m_documentNode)
        return nullptr;
    for (DomNode* child : m_documentNode->children()) {
        if (child->isElement())
            return child;
    }
    return nullptr;
}

bool DomDocument::isInDocument(const DomNode& node) const
{
    const DomNode* root = rootElement();
    return root && (&node == root || root->isAncestorOf(node));
}

DomNode* DomDocument::createElement(GumboTag tag)
{
    return makeNode(DomNodeKind::Element, tag);
}

void DomDocument::insertChild(DomNode& parent, DomNode& child, DomNode* reference)
{
    // Only elements and the document hold children: text, comments and the
    // like are leaves. A node never goes into itself or below itself, and the
    // document itself is never anybody's child.
    const bool parentTakesChildren = parent.kind() == DomNodeKind::Element || parent.kind() == DomNodeKind::Document;
    if (!parentTakesChildren || child.kind() == DomNodeKind::Document)
        return;
    // A node without children is nobody's ancestor: new nodes are appended
    // without walking up a deep tree.
    const bool childHoldsParent = !child.children().empty() && child.isAncestorOf(parent);
    if (&child == &parent || childHoldsParent || &child == reference)
        return;
    child.removeFromParent();
    // Children that the parse has not reached yet stay behind everything that
    // scripts add, as they would if the parser produced them later.
    if (!reference || reference->parent() != &parent)
        reference = parent.firstPendingChild();
    parent.insertChild(child, reference);
}

void DomDocument::detach(DomNode& node)
{
    node.removeFromParent();
}

void DomDocument::keepWrapper(ObjectRef<Node> wrapper)
{
    m_wrappers.push_back(std::move(wrapper));
}

void DomDocument::start(const std::string& pageUrl, std::string_view text)
{
    if (m_state != ParseState::NotStarted) {
        logMessage(kLogError, "DomParser::parse: the page %s is already parsed", m_baseUrl.c_str());
        return;
    }
    m_baseUrl = pageUrl;
    DomTreeBuilder builder([this](DomNodeKind kind, GumboTag tag) { return makeNode(kind, tag); });
    m_documentNode = builder.buildDocument(text, m_order);
    m_state = ParseState::Parsing;
    resume();
}

void DomDocument::startScripts()
{
    m_scriptsReady = true;
    if (m_pendingScriptUrl.empty())
        return;
    std::string url = std::move(m_pendingScriptUrl);
    m_pendingScriptUrl.clear();
    m_waitingForScript = false;
    m_host.runScriptFile(url);
    resume();
}

void DomDocument::write(std::string_view text)
{
    if (m_state != ParseState::Parsing) {
        logMessage(kLogWarning, "DomParser::write: no page is being parsed; the text is dropped");
        return;
    }
    m_pendingText.append(text);
}

void DomDocument::flush()
{
    if (m_pendingText.empty() || !canAdvance())
        return;
    m_limits.push_back(m_cursor);
    const size_t limit = m_limits.size() - 1;
    advance(&limit);
    m_limits.pop_back();
}

void DomDocument::scriptLoaded(const std::string& url)
{
    if (!m_waitingForScript)
        return;
    if (!m_scriptsReady) {
        // The runtime's own scripts have not run yet; startScripts() runs it.
        m_pendingScriptUrl = url;
        return;
    }
    m_waitingForScript = false;
    m_host.runScriptFile(url);
    resume();
}

void DomDocument::scriptFailed()
{
    if (!m_waitingForScript)
        return;
    m_waitingForScript = false;
    resume();
}

void DomDocument::resume()
{
    // A loop that is already running (a script's download finished while the
    // loop waited in loadScript) picks the parse up itself.
    if (m_advanceDepth > 0)
        return;
    advance(nullptr);
}

void DomDocument::advance(const size_t* limit)
{
    ++m_advanceDepth;
    while (canAdvance()) {
        insertPendingText();
        if (m_cursor >= (limit ? m_limits[*limit] : m_order.size()))
            break;
        DomNode* node = m_order[m_cursor++];
        node->setPending(false);
        // Like a browser, a script that the input's end cut off does not run.
        if (node->isElement() && node->tag() == GUMBO_TAG_SCRIPT && node->isClosedByEndTag()) {
            reachScriptText(*node);
            runScript(*node);
        }
    }
    --m_advanceDepth;
    if (!limit && m_advanceDepth == 0 && canAdvance() && m_cursor >= m_order.size() && m_pendingText.empty())
        finish();
}

// A script runs after its end tag, so its text has been reached too.
void DomDocument::reachScriptText(const DomNode& script)
{
    while (m_cursor < m_order.size() && m_order[m_cursor]->parent() == &script)
        m_order[m_cursor++]->setPending(false);
}

void DomDocument::runScript(DomNode& script)
{
    const std::string* src = script.attribute("src");
    if (!src) {
        runInlineScript(script);
        return;
    }
    m_insertionParent = script.parent();
    m_waitingForScript = true;
    m_host.loadScript(resolveScriptUrl(m_baseUrl, *src), std::make_unique<ScriptLoadContinuation>(m_self));
}

void DomDocument::runInlineScript(DomNode& script)
{
    DomNode* outerParent = m_insertionParent;
    m_insertionParent = script.parent();
    // The script may change its own children while it runs.
    const std::vector<DomNode*> texts = script.children();
    for (const DomNode* text : texts) {
        if (text->kind() == DomNodeKind::Text)
            m_host.evaluate(text->text(), m_baseUrl, text->line());
    }
    // What the script wrote goes right behind it, before text that an outer
    // script writes later.
    insertPendingText();
    m_insertionParent = outerParent;
}

void DomDocument::insertPendingText()
{
    if (m_pendingText.empty() || m_state != ParseState::Parsing)
        return;
    std::string text = std::move(m_pendingText);
    m_pendingText.clear();
    if (!m_insertionParent) {
        logMessage(kLogWarning, "DomParser::write: no place to insert the written text; it is dropped");
        return;
    }
    std::vector<DomNode*> order;
    DomTreeBuilder builder([this](DomNodeKind kind, GumboTag tag) { return makeNode(kind, tag); });
    // Written text counts its lines from 0.
    const std::vector<DomNode*> roots = builder.buildFragment(text, -1, order);
    DomNode* before = m_insertionParent->firstPendingChild();
    for (DomNode* root : roots)
        m_insertionParent->insertChild(*root, before);
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(m_cursor), order.begin(), order.end());
    for (size_t& end : m_limits) {
        if (end >= m_cursor)
            end += order.size();
    }
}

void DomDocument::finish()
{
    m_state = ParseState::Finished;
    m_host.documentParsed();
}

} // namespace ostrel
