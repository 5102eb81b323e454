#pragma once

// The entry page's document in a real script context, with a host that
// "downloads" external scripts from a table when the test says so.

#include "engine/runtime/ScriptEngineTestSupport.h"

#include "engine/dom/DomParser.h"
#include "engine/dom/DomParserHost.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::testing {

// Runs scripts in the engine; external scripts wait in `loads` until the test
// completes or fails them (or are answered at once with `answerAtOnce`).
class FakeDomHost : public DomParserHost {
public:
    struct Load {
        std::string url;
        std::unique_ptr<ScriptLoadContinuation> continuation;
    };

    explicit FakeDomHost(ScriptEngine& engine) : m_engine(engine) {}

    void loadScript(const std::string& url, std::unique_ptr<ScriptLoadContinuation> continuation) override
    {
        requested.push_back(url);
        if (answerAtOnce) {
            continuation->loaded(url);
            return;
        }
        loads.push_back({ url, std::move(continuation) });
    }
    void runScriptFile(const std::string& url) override
    {
        auto file = files.find(url);
        m_engine.runScript(file == files.end() ? "out.push('missing " + url + "')" : file->second, url, 0);
    }
    void evaluate(std::string_view text, const std::string& sourceUrl, int firstLine) override
    {
        inlineRuns.emplace_back(sourceUrl, firstLine);
        m_engine.runScript(text, sourceUrl, firstLine);
    }
    void documentParsed() override
    {
        ++parsedCount;
        m_engine.runScript("out.push('parsed')", "parsed.js", 0);
    }

    // Ends the oldest waiting download.
    void completeLoad()
    {
        Load load = takeLoad();
        if (load.continuation)
            load.continuation->loaded(load.url);
    }
    void failLoad()
    {
        Load load = takeLoad();
        if (load.continuation)
            load.continuation->failed();
    }
    Load takeLoad()
    {
        EXPECT_FALSE(loads.empty());
        if (loads.empty())
            return {};
        Load load = std::move(loads.front());
        loads.erase(loads.begin());
        return load;
    }

    std::map<std::string, std::string> files;
    std::vector<Load> loads;
    std::vector<std::string> requested;
    std::vector<std::pair<std::string, int>> inlineRuns;
    int parsedCount = 0;
    bool answerAtOnce = false;

private:
    ScriptEngine& m_engine;
};

// A context whose `document` is the parser and whose scripts record what they
// see in the array `out`.
class DomTest : public ScriptEngineTest {
protected:
    static constexpr const char* kPageUrl = "http://game.test/play/index.html";

    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        auto fakeHost = std::make_unique<FakeDomHost>(engine);
        domHost = fakeHost.get();
        parser = ObjectRef<DomParser>::adopt(new DomParser(std::move(fakeHost)));
        host.domParser = parser.get();
        engine.init();
        eval("var document = ostrel_native.DomParser; var out = [];"
             "function id(node) { return node ? String(node.getAttribute('id')) : 'none'; }");
    }

    void TearDown() override
    {
        ScriptEngineTest::TearDown();
        host.domParser = nullptr;
        parser.reset();
    }

    // Parses a page with scripts ready, as the runtime does.
    void parsePage(const std::string& html)
    {
        parser->startScripts();
        parser->parseText(kPageUrl, html);
    }

    std::string out() { return eval("out.join(' ')"); }

    FakeDomHost* domHost = nullptr;
    ObjectRef<DomParser> parser;
};

} // namespace ostrel::testing
