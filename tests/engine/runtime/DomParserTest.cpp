/*
 * Drives the page parser with a real script engine and a fake host, and checks in which order a
 * page's scripts run and which nodes they can find. A test fills the host's `files`, parses a page
 * text, then ends the waiting downloads itself with completeLoad or failLoad, unless
 * `answerAtOnce` makes the host answer inside loadScript. Page scripts append to the script array
 * `out` and the end of the parse appends 'parsed', so one joined string shows order and completion
 * together. `files` must be filled before a download is completed, because the script text is
 * looked up at that moment.
 */
#include "engine/runtime/DomTestFixture.h"

#include "engine/dom/DomDocument.h"
#include "support/TestFolder.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST_F(DomTest, RunsInlineAndExternalScriptsInDocumentOrder)
{
    // The key is the address that `js/b.js` resolves to against kPageUrl. With a key that did not
    // match, the host would run its 'missing' script and `out` would show that instead of B.
    domHost->files["http://game.test/play/js/b.js"] = "out.push('B')";
    parsePage("<html><head><script>out.push('A')</script>\n"
              "<script src=\"js/b.js\"></script>\n"
              "<script>\nout.push('C'); throw new Error('C fails')</script>\n"
              "<script src=\"/missing.js\"></script>\n"
              "</head><body><script>out.push('E')</script></body></html>");

    // The parse waits for the first external script.
    EXPECT_EQ(out(), "A");
    EXPECT_THAT(domHost->requested, ElementsAre("http://game.test/play/js/b.js"));

    domHost->completeLoad();
    // A script that throws is reported and the parse goes on.
    EXPECT_EQ(out(), "A B C");
    // The second address is requested only now, when the parse reaches that script. Its leading
    // slash makes it resolve against the server's root and not against /play/.
    EXPECT_THAT(domHost->requested, ElementsAre("http://game.test/play/js/b.js", "http://game.test/missing.js"));
    EXPECT_EQ(domHost->parsedCount, 0);

    // A failed download skips the script.
    domHost->failLoad();
    // E follows the failed script, so it runs within the same failLoad call, and the end of the
    // parse is reported after it.
    EXPECT_EQ(out(), "A B C E parsed");
    EXPECT_EQ(domHost->parsedCount, 1);
    EXPECT_EQ(parser->document().parseState(), DomDocument::ParseState::Finished);
    // Inline scripts are named after the page, from the line their text
    // starts on.
    EXPECT_THAT(domHost->inlineRuns, ElementsAre(std::make_pair(std::string(kPageUrl), 1),
                                         std::make_pair(std::string(kPageUrl), 3),
                                         std::make_pair(std::string(kPageUrl), 6)));
}

TEST_F(DomTest, ThousandsOfScriptsRunWithoutDeepRecursion)
{
    // External scripts answered at once and inline ones alternate, so a parse
    // that resumed itself from inside each script would nest thousands deep.
    domHost->answerAtOnce = true;
    domHost->files["http://game.test/play/n.js"] = "count++";
    std::string page = "<script>var count = 0</script>";
    for (int i = 0; i < 5000; ++i)
        page += "<script>count++</script><script src='n.js'></script>";
    parsePage(page);
    // 5000 inline and 5000 external increments make 10000, so a script that was skipped or run
    // twice would change the sum.
    EXPECT_EQ(eval("String(count)"), "10000");
    EXPECT_EQ(domHost->parsedCount, 1);
}

TEST_F(DomTest, AScriptLoadedBeforeScriptsAreReadyRunsAtStartScripts)
{
    domHost->files["http://game.test/play/b.js"] = "out.push('B')";
    parser->parseText(kPageUrl, "<script>out.push('A')</script><script src='b.js'></script><script>out.push('C')</script>");
    domHost->completeLoad();
    // b.js has arrived by now, but without startScripts its text is held back, and C waits behind
    // it to keep the order.
    EXPECT_EQ(out(), "A");

    // Runs the held script and carries the parse on to its end before it returns.
    parser->startScripts();
    EXPECT_EQ(out(), "A B C parsed");
}

TEST_F(DomTest, ScriptsAnsweredAtOnceStillRunInOrder)
{
    domHost->answerAtOnce = true;
    // `after` stands behind the tag of b.js. The host answers inside loadScript, and even then the
    // script must get 'none'.
    domHost->files["http://game.test/play/b.js"] = "out.push('B:' + id(document.getElementById('after')))";
    domHost->files["http://game.test/play/w.js"] = "out.push('W')";
    // The page needs `<\/script>` inside the script's string: a plain end tag would close the
    // inline script there, while the script engine reads `\/` as a simple slash.
    parsePage("<script>out.push('A')</script><script src='b.js'></script>"
              "<script>document.write('<script src=\"w.js\"><\\/script>');"
              "out.push('C:' + document.getElementsByTagName('script').length)</script>"
              "<p id='after'></p><script>out.push('D')</script>");
    // W comes before C because the tag search inside C's own push makes the parser take in the
    // written text first. C then counts 4 script elements: A, b.js, itself and the written w.js; D
    // is still hidden.
    EXPECT_EQ(out(), "A B:none W C:4 D parsed");
    EXPECT_EQ(domHost->parsedCount, 1);
}

TEST_F(DomTest, ARunningScriptSeesOnlyTheNodesBeforeIt)
{
    parsePage("<html><head><script>"
              "out.push(id(document.getElementById('x')), document.getElementsByTagName('div').length,"
              "  document.getElementsByTagName('script').length, document.getElementsByTagName('body').length);"
              "</script></head><body><div id='x'><p id='p1'>a</p></div><script id='s2'>"
              "var x = document.getElementById('x');"
              "var body = x.parentNode;"
              "out.push(id(x), body.childNodes.length, body.childNodes.map(id).join(','),"
              "  id(document.getElementById('later')), document.getElementsByTagName('span').length,"
              "  document.getElementsByClassName('c').length, document.getElementsByName('n').length,"
              "  document.getElementsByTagName('script').length);"
              "</script><span id='later' class='c' name='n'><i>x</i></span>"
              "<script>out.push(id(document.getElementById('later')), document.getElementsByTagName('span').length,"
              "  document.getElementById('x').parentNode.childNodes.length)</script></body></html>");
    // The first script finds only itself, and not even the body. The second finds `x` and itself
    // in the body, and every kind of search hides `later` from it. The third counts 4 children: x,
    // s2, later and itself.
    EXPECT_EQ(out(), "none 0 1 0 "
                     "x 2 x,s2 none 0 0 0 2 "
                     "later 1 4 parsed");
}

TEST_F(DomTest, NodesAfterAWaitingExternalScriptStayHidden)
{
    domHost->files["http://game.test/play/e.js"] = "out.push('E:' + id(document.getElementById('late')))";
    parsePage("<body><p id='early'></p><script src='e.js'></script><p id='late'></p></body>");
    // Code run from outside the page gets the same cut as a page script. While the parse waits,
    // the body holds `early` and the waiting script element, hence 2. querySelector is given the
    // bare id here, without a '#'.
    EXPECT_EQ(eval("[id(document.getElementById('early')), id(document.getElementById('late')),"
                   " document.querySelector('early').parentNode.childNodes.length].join(' ')"),
        "early none 2");
    domHost->completeLoad();
    // The later nodes appear only after e.js has run, so the script itself still gets 'none'.
    EXPECT_EQ(out(), "E:none parsed");
    EXPECT_EQ(eval("id(document.getElementById('late'))"), "late");
}

TEST_F(DomTest, WrittenTextIsParsedAtTheNextFlushPointBeforeTheRestOfThePage)
{
    parsePage("<body><script id='a'>"
              "document.write('<p id=\"w\">written</p><script id=\"inner\">"
              "out.push(\"inner:\" + id(document.getElementById(\"w\")) + \",\" + id(document.getElementById(\"after\")))<\\/script>');"
              "out.push('wrote');"
              "out.push('A:' + id(document.getElementById('w')) + ',' + id(document.getElementById('after')));"
              "document.write('<i id=\"tail\"></i><script id=\"late\">out.push(\"late:\" + id(document.getElementById(\"after\")))<\\/script>');"
              "out.push('A ends');"
              "</script><p id='after'></p>"
              "<script id='b'>out.push('B:' + document.getElementById('a').parentNode.childNodes.map(id).join(','))</script>"
              "</body>");
    // A write only stores its text, so 'wrote' comes before 'inner'. The search for `w` is the
    // first flush point and runs the inner script in the middle of A's expression; the end of the
    // script is the second one and runs 'late'. `after` stays hidden from them all, since written
    // text goes in ahead of the rest of the page.
    EXPECT_EQ(out(), "wrote inner:w,none A:w,none A ends late:none "
                     "B:a,w,inner,tail,late,after,b parsed");
    EXPECT_EQ(domHost->parsedCount, 1);
    EXPECT_EQ(eval("document.getElementById('w').innerText"), "written");
}

TEST_F(DomTest, TextWrittenByAScriptInsideWrittenTextStaysInItsPlace)
{
    // The quotes round fromB pass three readers: C++ turns `\\\\\"` into `\\"`, the string in
    // script a turns that into `\"`, and script b reads a plain quote.
    parsePage("<body><script id='a'>"
              "document.write('<script id=\"b\">document.write(\"<b id=\\\\\"fromB\\\\\"></b>\")<\\/script>');"
              "out.push('A:' + document.getElementsByTagName('b').length);"
              "document.write('<u id=\"fromA\"></u>');"
              "</script><p id='after'></p></body>");
    // The search for `b` elements flushes the first write, which runs script b, and the text
    // written by b is parsed too before the search answers. So A finds one.
    EXPECT_EQ(out(), "A:1 parsed");
    // fromB lands right behind the script that wrote it and ahead of fromA, which script a wrote
    // afterwards.
    EXPECT_EQ(eval("document.getElementById('a').parentNode.childNodes.map(id).join(',')"), "a,b,fromB,fromA,after");
}

TEST_F(DomTest, WrittenExternalScriptStopsTheParseUntilItLoads)
{
    domHost->files["http://game.test/play/w.js"] = "out.push('W:' + id(document.getElementById('after')))";
    parsePage("<body><script>document.write('<script src=\"w.js\"><\\/script><em id=\"em\"></em>');"
              "out.push('A')</script><p id='after'></p><script>out.push('C')</script></body>");
    // The written text is parsed when the inline script ends, so 'A' is already recorded when w.js
    // stops the parse.
    EXPECT_EQ(out(), "A");
    EXPECT_THAT(domHost->requested, ElementsAre("http://game.test/play/w.js"));
    // Still waiting: the written element after the script is hidden too.
    EXPECT_EQ(eval("id(document.getElementById('em'))"), "none");

    domHost->completeLoad();
    EXPECT_EQ(out(), "A W:none C parsed");
    // The three 'null' entries are the scripts without an id: the inline one, the written one and
    // the last one. `em` keeps its place between the written script and `after`.
    EXPECT_EQ(eval("document.getElementsByTagName('body')[0].childNodes.map(id).join(',')"), "null,null,em,after,null");
}

TEST_F(DomTest, WriteAfterTheParseIsDroppedWithAWarning)
{
    parsePage("<body><p id='x'></p></body>");
    EXPECT_EQ(domHost->parsedCount, 1);
    EXPECT_EQ(eval("document.write('<p id=\"z\"></p><script>out.push(\"ran\")<\\/script>');"
                   "[id(document.getElementById('z')), id(document.getElementById('x'))].join(' ')"),
        "none x");
    // There is neither 'ran' nor a second 'parsed', so the late write does not open a new parse.
    EXPECT_EQ(out(), "parsed");
    EXPECT_THAT(logLines(), Contains(HasSubstr("WARNING:DomParser::write: no page is being parsed")));
}

TEST_F(DomTest, EmptyScriptsAndStrayEndTagsDoNotStopThePage)
{
    parsePage("<body><script></script><script> \n </script><div>x</div></script>"
              "<script>out.push(document.getElementsByTagName('div').length)</script><p>y</p></body>");
    EXPECT_EQ(out(), "1 parsed");
    // The empty script and the one with only white space are not handed to the host; the count
    // covers just the last one.
    EXPECT_EQ(domHost->inlineRuns.size(), 1u);
}

TEST_F(DomTest, MalformedPagesParseWithoutCrashing)
{
    // This must be an array and not a pointer: sizeof then counts the text behind the zero byte as
    // well, and the `- 1` below drops only the terminating zero.
    static constexpr char kNulPage[] = "<p>a\0b</p><script>out.push('n')</script>";
    std::string nested;
    // The divs are not closed, so the script of that row stands 4000 levels deep and its search
    // has to cover them all.
    for (int i = 0; i < 4000; ++i)
        nested += "<div>";
    const struct {
        const char* name;
        std::string html;
        const char* expected;
    } rows[] = {
        { "garbage", "<<<>>></div></table><p <a href=>", "parsed" },
        // Cut off by the end of the input, as a browser would, it does not run.
        { "unclosed script", "<p>x</p><script>out.push('u')", "parsed" },
        { "script in a table", "<table><script>out.push('t')</script><tr><td>c</table>", "t parsed" },
        { "misnested", "<b><i></b></i><p><script>out.push('m')</script>", "m parsed" },
        { "nul bytes", std::string(kNulPage, sizeof kNulPage - 1), "n parsed" },
        { "empty page", "", "parsed" },
        { "deep nesting", nested + "<script>out.push(document.getElementsByTagName('div').length)</script>", "4000 parsed" },
        { "svg and template", "<svg><script>out.push('s')</script></svg><template><p id='t'></p></template>", "s parsed" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        eval("out = []");
        // Every row gets its own parser, and `document` is pointed at it below so that the row's
        // scripts search the page being parsed and not the fixture's empty one.
        auto page = ObjectRef<DomParser>::adopt(new DomParser(std::make_unique<FakeDomHost>(engine)));
        JSContextRef context = engine.globalContext();
        setScriptProperty(context, JSContextGetGlobalObject(context), "document", ScriptObject::toScript(context, page.get()));
        page->startScripts();
        page->parseText(kPageUrl, row.html);
        EXPECT_EQ(out(), row.expected);
        EXPECT_EQ(page->document().parseState(), DomDocument::ParseState::Finished);
        // The global `document` still names this parser, so its wrapper is let go before the row's
        // reference ends.
        page->unbind();
    }
}

TEST_F(DomTest, ParseReadsTheCachedPageFile)
{
    TestFolder folder;
    // The first three bytes are the UTF-8 byte order mark. A cached file may begin with it, and
    // the script behind it must still run.
    const std::string path = folder.write("index.html", "\xEF\xBB\xBF<script>out.push('from file')</script>").string();
    parser->startScripts();
    parser->parse(kPageUrl, path);
    EXPECT_EQ(out(), "from file parsed");
}

TEST_F(DomTest, SearchesBeforeTheParseFindNothing)
{
    // With no page parsed, the list searches give empty lists, and the single searches give
    // undefined where a browser would give null.
    EXPECT_EQ(eval("[document.getElementsByTagName('html').length, document.querySelectorAll('.a').length,"
                   " String(document.getElementById('x')), String(document.querySelector('x'))].join(' ')"),
        "0 0 undefined undefined");
}

TEST_F(DomTest, DestroyingTheDocumentCutsWrappersAndLateDownloadsLoose)
{
    domHost->files["http://game.test/play/late.js"] = "out.push('late ran')";
    parsePage("<body><p id='kept'>t</p><script src='late.js'></script></body>");
    eval("var kept = document.getElementById('kept')");
    // The continuation is taken out of the host because the parser owns the host. Left in `loads`,
    // it would go away together with the parser and could not report late.
    FakeDomHost::Load late = domHost->takeLoad();
    ASSERT_TRUE(late.continuation);

    // The script's `document` keeps the parser's wrapper; let it go too.
    parser->unbind();
    // The fake host goes with the parser, so domHost must not be used from here on.
    parser.reset();
    host.domParser = nullptr;
    // The download ends after its document is gone; the continuation has to notice this and run
    // nothing.
    late.continuation->loaded(late.url);
    EXPECT_EQ(out(), "");
    // The script variable outlives its native node. Calls on it do not throw but give undefined,
    // false or an empty rectangle.
    EXPECT_EQ(eval("[String(kept.childNodes), String(kept.getAttribute('id')), String(kept.contains(kept)),"
                   " kept.getBoundingClientRect().width].join(' ')"),
        "undefined undefined false 0");
}

} // namespace
} // namespace ostrel::testing
