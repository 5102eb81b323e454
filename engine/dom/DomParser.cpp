/*
 * Gives scripts a view of the entry page by passing parsing, writing and element creation on to
 * the document it owns and by running searches over that document's tree. Searches return plain
 * node pointers, and wrapperOf turns a node into its script object once a script needs it. A page
 * comes in through parse or parseText, and startScripts follows when external scripts may run.
 */
#include "engine/dom/DomParser.h"

#include "engine/base/Log.h"
#include "engine/dom/DomClasses.h"
#include "engine/dom/DomDocument.h"
#include "engine/dom/DomNodeWrapper.h"
#include "engine/dom/DomParserHost.h"
#include "engine/dom/DomSearch.h"
#include "engine/dom/DomWrapperFactory.h"
#include "engine/files/FileUtils.h"
#include "engine/net/ResourceCache.h"
#include "engine/net/ResourceCacheSource.h"

namespace ostrel {

DomParser::DomParser(std::unique_ptr<DomParserHost> host)
    : m_host(std::move(host))
    , m_document(std::make_unique<DomDocument>(*m_host))
{
}

DomParser::~DomParser()
{
    // The document was built on a reference to the host, so it must be gone before the host is.
    m_document.reset();
    m_host.reset();
}

void DomParser::createScriptObject(JSContextRef context)
{
    makeWrapper(context, kDomParserClass, this);
}

void DomParser::parse(const std::string& pageUrl, const std::string& cachedFilePath)
{
    std::string charset;
    if (ResourceCache* cache = currentResourceCache())
        charset = cache->getContentType(pageUrl);
    ByteBuffer text = FileUtils::shared().readFile(cachedFilePath, FileReadMode::Text, charset);
    // An empty page is only logged: it still goes to the document as empty text, so parsing starts
    // either way.
    if (text.isEmpty())
        logMessage(kLogError, "DomParser::parse: %s has no content", cachedFilePath.c_str());
    parseText(pageUrl, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

void DomParser::parseText(const std::string& pageUrl, std::string_view text)
{
    m_document->start(pageUrl, text);
}

void DomParser::startScripts()
{
    m_document->startScripts();
}

bool DomParser::isInDocument(const DomNode& node)
{
    flush();
    return m_document->isInDocument(node);
}

Node* DomParser::wrapperOf(DomNode* node)
{
    if (!node)
        return nullptr;
    if (Node* wrapper = node->wrapper())
        return wrapper;
    ObjectRef<Node> wrapper = ObjectRef<Node>::adopt(DomWrapperFactory::create(*this, *node));
    if (!wrapper)
        return nullptr;
    // The node's pointer lets the next call return this same wrapper, and the document takes over
    // the reference, because the one held here ends with this call. The plain pointer is taken
    // before the reference is moved away.
    node->setWrapper(wrapper.get());
    Node* made = wrapper.get();
    m_document->keepWrapper(std::move(wrapper));
    return made;
}

void DomParser::flush()
{
    m_document->flush();
}

std::vector<DomNode*> DomParser::elementsByTagName(std::string_view name)
{
    flush();
    const GumboTag tag = gumbo_tag_enum(std::string(name).c_str());
    return DomSearch::findAll(m_document->rootElement(), [tag](const DomNode& element) { return element.tag() == tag; });
}

std::vector<DomNode*> DomParser::elementsByName(std::string_view value)
{
    flush();
    return DomSearch::findAll(m_document->rootElement(), DomSearch::attributeEquals("name", value));
}

std::vector<DomNode*> DomParser::elementsByClassName(std::string_view value)
{
    flush();
    return DomSearch::findAll(m_document->rootElement(), DomSearch::attributeEquals("class", value));
}

std::vector<DomNode*> DomParser::querySelectorAll(std::string_view selector)
{
    flush();
    if (selector.empty() || selector.front() != '.') {
        logMessage(kLogError, "DomParser::querySelectorAll: selectors [%s] not support", std::string(selector).c_str());
        return {};
    }
    // ".enemy" looks for a class attribute that is exactly "enemy"; an element with the class
    // "enemy big" does not match.
    return elementsByClassName(selector.substr(1));
}

DomNode* DomParser::documentElement()
{
    flush();
    DomNode* root = m_document->rootElement();
    // The root can exist before the parse has reached it, since the tree is built whole with its
    // nodes pending.
    return root && !root->isPending() ? root : nullptr;
}

DomNode* DomParser::elementById(std::string_view id)
{
    flush();
    return DomSearch::findFirst(m_document->rootElement(), DomSearch::attributeEquals("id", id));
}

void DomParser::write(std::string_view text)
{
    logMessage(kLogInfo, "write:> (%s)", std::string(text).c_str());
    m_document->write(text);
}

DomNode* DomParser::createElement(const std::string& tagName)
{
    return m_document->createElement(gumbo_tag_enum(tagName.c_str()));
}

} // namespace ostrel
