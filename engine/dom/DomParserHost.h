#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

class DomDocument;

// How the host tells the document that an external script's download ended.
// The document makes one per external script and hands it to
// DomParserHost::loadScript; the host calls exactly one operation, later and
// on the main thread, then deletes it. A continuation whose document is gone
// does nothing.
class ScriptLoadContinuation {
public:
    explicit ScriptLoadContinuation(std::weak_ptr<DomDocument*> document) : m_document(std::move(document)) {}

    // The script's file is in the resource cache under `url`.
    void loaded(const std::string& url);
    // The download failed; the script is skipped.
    void failed();
    void failedByTimeout();

private:
    std::weak_ptr<DomDocument*> m_document;
};

// What the entry page's document needs from the runtime: loading and running
// scripts and hearing that the page is parsed. The runtime passes one to the
// DomParser, which owns it. Every call is made on the main thread, and every
// call may run scripts that call back into the document.
class DomParserHost {
public:
    virtual ~DomParserHost() = default;

    // Downloads the URL through the resource cache and later calls exactly
    // one operation of the continuation: loaded with the URL on status 200,
    // failed on any other outcome.
    virtual void loadScript(const std::string& url, std::unique_ptr<ScriptLoadContinuation> continuation) = 0;
    // Runs the cached file of a loaded script with the URL as source name.
    virtual void runScriptFile(const std::string& url) = 0;
    // Evaluates an inline script's text with a source name and the line on
    // which the text starts.
    virtual void evaluate(std::string_view text, const std::string& sourceUrl, int firstLine) = 0;
    // The whole page has been parsed; called once.
    virtual void documentParsed() = 0;
};

} // namespace ostrel
