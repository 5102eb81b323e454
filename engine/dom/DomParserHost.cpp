/*
 * Passes a script download's outcome on to the document if that still exists, with a timeout
 * counting as any other failure.
 */
#include "engine/dom/DomParserHost.h"

#include "engine/dom/DomDocument.h"

namespace ostrel {

void ScriptLoadContinuation::loaded(const std::string& url)
{
    if (std::shared_ptr<DomDocument*> document = m_document.lock())
        (*document)->scriptLoaded(url);
}

void ScriptLoadContinuation::failed()
{
    if (std::shared_ptr<DomDocument*> document = m_document.lock())
        (*document)->scriptFailed();
}

void ScriptLoadContinuation::failedByTimeout()
{
    failed();
}

} // namespace ostrel
