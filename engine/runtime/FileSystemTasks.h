#pragma once

#include "engine/dom/DomParserHost.h"

#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

class NativeContext;

// The runtime's side of the entry page's document: downloads the page's
// external scripts through the network and its resource cache, runs scripts in
// the context's script engine, and on the parsed page calls the script hook
// "onHtmlLoaded" and moves the runtime to "starting".
//
// The context makes one when it starts and hands it to its DomParser, which
// owns it; the context outlives the parser. Main thread only.
class FileSystemTasks final : public DomParserHost {
public:
    explicit FileSystemTasks(NativeContext& context) : m_context(context) {}

    // Starts a cached GET of the URL. Without a network (the runtime is
    // stopping) the continuation is dropped unheard: its document is about
    // to go as well.
    void loadScript(const std::string& url, std::unique_ptr<ScriptLoadContinuation> continuation) override;
    void runScriptFile(const std::string& url) override;
    void evaluate(std::string_view text, const std::string& sourceUrl, int firstLine) override;
    // Calls "onHtmlLoaded" on the core object, then sets the state "starting"
    // unless the runtime is already past it (the mini-game scripts on an
    // entry page start at once and may be running by now).
    void documentParsed() override;

private:
    NativeContext& m_context;
};

} // namespace ostrel
