/*
 * Checks the page's document and location objects by running script and comparing its results, the
 * calls recorded by the native side and the log. The document tests cover load events, element
 * lookups and creation, and fields that are looked up once and then kept. The location tests
 * launch a URL first, then read its parts or write one and look for the reload call. takeCalls()
 * empties the record, so a test calls it before the step whose calls it wants to see alone.
 */
#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;

// One onHtmlLoaded() call drives the whole sequence without running timers. The ready state
// changes before its listeners run, so they already read the new value, and it is complete by the
// time the window's load handlers run.
TEST_F(WebGameTest, PageLoadEventsComeInOrder)
{
    eval("var order = [];"
         "document.addEventListener('readystatechange', function () { order.push('document readystatechange ' + document.readyState); });"
         "document.addEventListener('DOMContentLoaded', function () { order.push('document DOMContentLoaded'); });"
         "window.addEventListener('DOMContentLoaded', function () { order.push('window DOMContentLoaded'); });"
         "window.onload = function () { order.push('window onload ' + document.readyState); };"
         "window.addEventListener('load', function () { order.push('window load'); });"
         // These two handlers are never called: the content-loaded event
         // skips the "on" handler.
         "window.onDOMContentLoaded = function () { order.push('window onDOMContentLoaded'); };"
         "document.onDOMContentLoaded = function () { order.push('document onDOMContentLoaded'); };");
    EXPECT_EQ(eval("document.readyState"), "loading");
    eval("ostrel_native.onHtmlLoaded();");
    EXPECT_EQ(eval("order.join('\\n')"),
        "document readystatechange interactive\n"
        "document DOMContentLoaded\n"
        "window DOMContentLoaded\n"
        "document readystatechange complete\n"
        "window onload complete\n"
        "window load");
    EXPECT_THAT(logLines(), Contains("JS:INFO:onHtmlLoaded"));

    // Setting the state it already has sends nothing.
    eval("order = []; document.readyState = 'complete';");
    // The listeners push to the variable order, not to a fixed array, so the fresh array above
    // would have caught any event.
    EXPECT_EQ(eval("order.length"), "0");
}

TEST_F(WebGameTest, LookupsGiveElementsStylesAndKeepTheirOwn)
{
    // The kept mark belongs to a style the element already had; a lookup that replaced the style
    // would lose it.
    EXPECT_EQ(eval("document.getElementById('styled').style.kept"), "true");
    // An index past the end gives null, which join() turns into the empty field between two
    // commas.
    EXPECT_EQ(eval("var list = document.getElementsByTagName('div');"
                   "[list.length, list.item(0) === page.styled, list.item(1) === page.body, list.item(2),"
                   " typeof list[1].style, list[0].style.kept].join()"),
        "2,true,true,,object,true");
    EXPECT_EQ(eval("document.getElementsByClassName('x').item(0).style.kept"), "true");
    EXPECT_EQ(eval("document.querySelectorAll('.x').length"), "0");
    EXPECT_EQ(eval("String(document.getElementById('none'))"), "null");
}

TEST_F(WebGameTest, QuerySelectorInitialisesACanvasWithoutContextOnly)
{
    takeCalls();
    // The && yields the typeof text only if the comparison holds, so "object" proves both; a wrong
    // element would give "false".
    EXPECT_EQ(eval("document.querySelector('game') === page.canvas && typeof page.canvas.style"), "object");
    EXPECT_EQ(takeCalls(), "canvas.nativeDomInit()");
    // A canvas that already has a $context must not be initialised again, so this lookup records
    // no call.
    eval("page.canvas.$context = {}; document.querySelector('game');");
    EXPECT_EQ(takeCalls(), "");
    // Other elements have nothing to initialise.
    EXPECT_EQ(eval("document.querySelector('styled').style.kept"), "true");
}

TEST_F(WebGameTest, CreateElementLowerCasesTheTagAndInitialisesTheElement)
{
    takeCalls();
    EXPECT_EQ(eval("var made = document.createElement('CANVAS');"
                   "[made instanceof HTMLCanvasElement, typeof made.style].join()"),
        "true,object");
    eval("document.createElementNS('http://www.w3.org/1999/xhtml', 'Div');");
    // The tag reaches the parser in lower case from both methods, and createElementNS does not
    // pass its namespace on.
    EXPECT_EQ(takeCalls(),
        "DomParser.createElement(\"canvas\"); canvas.nativeDomInit(); "
        "DomParser.createElement(\"div\"); div.nativeDomInit()");
}

TEST_F(WebGameTest, DocumentWritePassesOnlyText)
{
    takeCalls();
    eval("document.write(''); document.write(); document.write(null); document.write('<p>x</p>'); document.write(7);");
    // The empty string, the missing argument and null send nothing, while the number 7 is passed
    // on as text.
    EXPECT_EQ(takeCalls(), "DomParser.write(\"<p>x</p>\"); DomParser.write(\"7\")");
}

TEST_F(WebGameTest, DocumentFieldsAndTheBodyFoundOnce)
{
    // JSON.stringify makes the empty cookie visible as a pair of quotes; a bare join() could not
    // tell it from null or undefined.
    EXPECT_EQ(eval("[document.visibilityState, document.hidden,"
                   " JSON.stringify(document.cookie), typeof document.style, document instanceof Node].join()"),
        "visible,false,\"\",object,true");
    takeCalls();
    // The root element is the parser's, looked up once and given the
    // window's size.
    EXPECT_EQ(eval("var root = document.documentElement;"
                   "[root === page.html, root === document.documentElement, root.tagName, root.clientWidth,"
                   " root.clientHeight, typeof root.style, 'ontouchstart' in root].join()"),
        "true,true,HTML,320,480,object,true");
    // One call for all the reads above shows that the element is kept after the first.
    EXPECT_EQ(takeCalls(), "DomParser.getDocumentElement()");
    EXPECT_EQ(eval("document.body === page.body && document.body === page.body"), "true");
    EXPECT_EQ(takeCalls(), "DomParser.getElementsByTagName(\"body\")");
    // A head that is not there yet is looked for again.
    eval("document.head; document.head;");
    EXPECT_EQ(takeCalls(), "DomParser.getElementsByTagName(\"head\"); DomParser.getElementsByTagName(\"head\")");
    EXPECT_EQ(eval("document.scripts.length"), "0");
    // Only the name CustomEvent gives that type; a plain Event must not be an instance of it.
    EXPECT_EQ(eval("var customEvent = document.createEvent('CustomEvent');"
                   "[customEvent instanceof CustomEvent, document.createEvent('Event') instanceof CustomEvent].join()"),
        "true,false");
}

TEST_F(WebGameTest, LocationPartsOfTheEntryUrl)
{
    struct Row {
        const char* url;
        const char* parts; // protocol|host|hostname|port|origin|pathname|search|hash
    };
    const Row rows[] = {
        { "https://game.example.com:8443/play/index.html?server=3&lang=zh#start",
            "https:|game.example.com:8443|game.example.com|8443|https://game.example.com:8443|/play/index.html|?server=3&lang=zh|#start" },
        { "http://127.0.0.1:8080/index.html",
            "http:|127.0.0.1:8080|127.0.0.1|8080|http://127.0.0.1:8080|/index.html||" },
        { "http://example.com", "http:|example.com|example.com||http://example.com|/||" },
        { "http://example.com?x=1", "http:|example.com|example.com||http://example.com|/|?x=1|" },
        // The fragment is cut first, so a "?" inside it is no query.
        { "https://h.cn/a/b#frag?not=query", "https:|h.cn|h.cn||https://h.cn|/a/b||#frag?not=query" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        eval(std::string("ostrel_native.launch('") + row.url + "');");
        EXPECT_EQ(eval("[location.protocol, location.host, location.hostname, location.port, location.origin,"
                       " location.pathname, location.search, location.hash].join('|')"),
            row.parts);
        EXPECT_EQ(eval("location.href + ' ' + document.URL + ' ' + (window.location === location)"),
            std::string(row.url) + " " + row.url + " true");
    }
}

// Writing a part rebuilds the whole URL around it and passes that to reload; the other parts stay
// as launched.
TEST_F(WebGameTest, WritingTheLocationRestartsTheGameWithTheNewUrl)
{
    struct Row {
        const char* write;
        const char* calls;
    };
    // Setting host to h.cn drops port 81, while hostname keeps it, and an empty port removes the
    // colon too. A missing colon, leading slash or question mark is filled in, so 'q.html' becomes
    // /q.html and 'b=2' becomes ?b=2. The ftp protocol and a new hash cause no reload, and
    // reload() passes an empty string.
    const Row rows[] = {
        { "location.href = 'https://other.cn/x.html'", "reload(\"https://other.cn/x.html\")" },
        { "location.protocol = 'ftp:'", "" },
        { "location.protocol = 'http'", "reload(\"http://g.cn:81/p/i.html?a=1#h\")" },
        { "location.host = 'h.cn'", "reload(\"https://h.cn/p/i.html?a=1#h\")" },
        { "location.hostname = 'h.cn'", "reload(\"https://h.cn:81/p/i.html?a=1#h\")" },
        { "location.port = '9000'", "reload(\"https://g.cn:9000/p/i.html?a=1#h\")" },
        { "location.port = ''", "reload(\"https://g.cn/p/i.html?a=1#h\")" },
        { "location.pathname = 'q.html'", "reload(\"https://g.cn:81/q.html?a=1#h\")" },
        { "location.search = 'b=2'", "reload(\"https://g.cn:81/p/i.html?b=2#h\")" },
        { "location.reload()", "reload(\"\")" },
        { "location.hash = 'top'", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.write);
        // Each row starts from the same URL, and the take below drops whatever the launch
        // recorded.
        eval("ostrel_native.launch('https://g.cn:81/p/i.html?a=1#h');");
        takeCalls();
        eval(row.write);
        EXPECT_EQ(takeCalls(), row.calls);
        // The page keeps its URL until the restart.
        EXPECT_EQ(eval("location.href"), "https://g.cn:81/p/i.html?a=1#h");
    }
    // This line comes from the first row; the log is not cleared between rows.
    EXPECT_THAT(logLines(), Contains("JS:INFO:game reload https://other.cn/x.html"));
}

} // namespace
} // namespace ostrel::testing
