/*
 * Checks the DOM that scripts see against the tree the parser builds. A test parses a small page,
 * runs scripts on it and compares their results as strings; a few go straight to the parser for
 * its nodes and their wrappers. Globals made in one eval stay for the next, so where a table's
 * rows change the tree or its attributes they depend on their order. The canvas factory and the
 * stage metrics are static state, and the tests that set them put them back.
 */
#include "engine/runtime/DomTestFixture.h"

#include "engine/base/StageMetrics.h"
#include "engine/dom/DomClasses.h"
#include "engine/dom/DomDocument.h"
#include "engine/dom/DomNodeWrapper.h"
#include "engine/dom/DomWrapperFactory.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Scripts read a node's children as the ids (or "#text" for text nodes).
constexpr const char* kHelpers =
    "function ids(node) { return node.childNodes.map(function (c) {"
    "  return c instanceof ostrel_native.Text ? '#' + c.nodeValue : id(c); }).join(','); }";

class DomNodeTest : public DomTest {
protected:
    // ids() calls an id() that kHelpers does not define, so the base fixture is set up first. As
    // the tables show, id() gives "none" for a node that was not found.
    void SetUp() override
    {
        DomTest::SetUp();
        eval(kHelpers);
    }
};

TEST_F(DomNodeTest, SearchesCompareWholeValuesAndTagCodes)
{
    parsePage("<body><div id='x' class='a b' name='n'></div><p id='#x' class='a'></p>"
              "<foo id='f1'></foo><Bar id='f2'></Bar><template><p class='a b' id='t'></p></template>"
              "<DIV id='x2'></DIV></body>");
    // Class and id values are compared as whole strings: 'a' does not match class 'a b', and '#x'
    // finds the element whose id really contains the hash, while plain 'x' finds the div. A
    // leading dot selects by class with the rest taken whole, so '.a b' means the value 'a b'.
    // Unknown tags share one code, which is why 'BAZ' finds both foo and Bar. Content of a
    // template is not searched, and the root html element is not among the results.
    const struct {
        const char* script;
        const char* expected;
    } rows[] = {
        { "document.getElementsByClassName('a').map(id)", "#x" },
        { "document.getElementsByClassName('a b').map(id)", "x" },
        { "document.querySelectorAll('.a b').map(id)", "x" },
        { "document.querySelectorAll('p').length", "0" },
        { "id(document.querySelector('#x'))", "#x" },
        { "id(document.querySelector('x'))", "x" },
        { "id(document.getElementById('t'))", "none" },
        { "document.getElementsByName('n').map(id)", "x" },
        { "document.getElementsByTagName('DIV').map(id)", "x,x2" },
        { "document.getElementsByTagName('BAZ').map(id)", "f1,f2" },
        { "document.getElementsByTagName('html').length", "0" },
        { "document.getElementsByTagName('body').length", "1" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(eval(row.script), row.expected);
    }
    // A bare tag name is not a supported selector: it gives an empty list and a logged error, not
    // an exception.
    EXPECT_THAT(logLines(), Contains("ERROR:DomParser::querySelectorAll: selectors [p] not support"));
}

TEST_F(DomNodeTest, WrappersHaveTheClassOfTheirNode)
{
    parsePage("<body><a id='a'>t</a><video id='v'></video><input id='i'><textarea id='ta'></textarea>"
              "<script id='s'></script><canvas id='c'></canvas><span id='sp'></span><unknown id='u'></unknown></body>");
    // A canvas is a plain HTMLElement here because no canvas factory is installed, and an unknown
    // tag gets the same class.
    const struct {
        const char* id;
        const char* expected;
    } rows[] = {
        { "a", "HTMLAnchorElement" },
        { "v", "HTMLVideoElement" },
        { "i", "HTMLInputElement" },
        { "ta", "HTMLTextAreaElement" },
        { "s", "HTMLScriptElement" },
        { "c", "HTMLElement" },
        { "sp", "HTMLElement" },
        { "u", "HTMLElement" },
    };
    // Returns the first class that matches, so the derived classes have to come before HTMLElement
    // and Node, which would otherwise match first.
    eval("function className(node) { var names = ['HTMLAnchorElement', 'HTMLVideoElement', 'HTMLInputElement',"
         "  'HTMLTextAreaElement', 'HTMLScriptElement', 'HTMLElement', 'Text', 'Node'];"
         "  return names.filter(function (n) { return node instanceof ostrel_native[n]; })[0]; }");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(eval(std::string("className(document.getElementById('") + row.id + "'))"), row.expected);
    }
    // A text node is a Node but not an HTMLElement, and so has no getAttribute at all.
    EXPECT_EQ(eval("var t = document.getElementById('a').childNodes[0];"
                   "[t instanceof ostrel_native.Text, t instanceof ostrel_native.Node, t instanceof ostrel_native.HTMLElement,"
                   " t.nodeValue, String(t.getAttribute)].join(' ')"),
        "true true false t undefined");
    // The same node always gives the same object.
    EXPECT_EQ(eval("document.getElementById('a') === document.getElementsByTagName('a')[0]"), "true");
    // Scripts cannot make nodes with the constructor; they get them from the document.
    EXPECT_EQ(eval("try { new ostrel_native.Node(); 'made' } catch (e) { String(e) }"), "TypeError: function is not a constructor");

    // Only the script element tells its script object that it was added.
    eval("document.getElementById('s').onAddToDocument = function () { out.push('script ' + id(this)); };"
         "document.getElementById('sp').onAddToDocument = function () { out.push('span'); };");
    // The notification is called directly on the wrappers. "parsed" in the output comes from the
    // page load, and the span's handler must add nothing after it.
    parser->wrapperOf(parser->elementById("s"))->onAddToDocument();
    parser->wrapperOf(parser->elementById("sp"))->onAddToDocument();
    EXPECT_EQ(out(), "parsed script s");
}

// A global, because the factory is a plain function pointer and cannot capture anything. It does
// not keep the object alive, so it is only compared with null.
ScriptObject* gLastCanvasNode = nullptr;

// Uses the video class so that scripts can tell a factory-made canvas from the default
// HTMLElement. The new node is handed to the caller.
Node* makeTestCanvas(DomParser& parser, DomNode& node)
{
    Node* canvas = new Node(&parser, &node, kHTMLVideoElementClass);
    gLastCanvasNode = canvas;
    return canvas;
}

TEST_F(DomNodeTest, CanvasElementsComeFromTheInstalledFactory)
{
    // Installed before the page is parsed, so that it covers the canvas in the markup as well as
    // the one from createElement.
    DomWrapperFactory::setCanvasElementFactory(&makeTestCanvas);
    parsePage("<body><canvas id='c'></canvas></body>");
    EXPECT_EQ(eval("document.getElementById('c') instanceof ostrel_native.HTMLVideoElement"), "true");
    EXPECT_EQ(eval("document.createElement('CANVAS') instanceof ostrel_native.HTMLVideoElement"), "true");
    EXPECT_NE(gLastCanvasNode, nullptr);
    // The factory is static, and other tests expect a canvas to be a plain HTMLElement. The checks
    // above do not end the test when they fail, so this line is still reached.
    DomWrapperFactory::setCanvasElementFactory(nullptr);
}

TEST_F(DomNodeTest, TreeChangesMoveNodesAndNeverMakeCycles)
{
    parsePage("<body><div id='p'><i id='c1'></i><i id='c2'><b id='g'></b></i></div><div id='q'></div></body>");
    eval("var p = document.getElementById('p'), q = document.getElementById('q');"
         "var c1 = document.getElementById('c1'), c2 = document.getElementById('c2'), g = document.getElementById('g');"
         "var n = document.createElement('SPAN'); n.setAttribute('id', 'n');");
    // Each row starts from the tree the row before it left. A reference that is not a child of p,
    // such as the grandchild g, or no reference at all, puts the node at the end. contains() looks
    // at direct children only, so g and p itself give false. removeChild takes n out of p although
    // it is called on q. An append that would put a node below itself is ignored, so p, c2 and g
    // keep their places, and arguments that are not nodes are ignored too.
    const struct {
        const char* script;
        const char* expected;
    } rows[] = {
        { "String(n.parentNode) + ' ' + id(document.getElementById('n'))", "undefined none" },
        { "p.appendChild(n); ids(p) + ' ' + id(n.parentNode) + ' ' + id(document.getElementById('n'))", "c1,c2,n p n" },
        { "p.insertBefore(n, c1); ids(p)", "n,c1,c2" },
        { "p.insertBefore(n, g); ids(p)", "c1,c2,n" },
        { "p.insertBefore(n); ids(p)", "c1,c2,n" },
        { "q.appendChild(c1); ids(p) + ' ' + ids(q)", "c2,n c1" },
        { "[p.contains(c2), p.contains(g), p.contains(p), p.contains(c1), p.contains('x')].join(' ')", "true false false false false" },
        { "q.removeChild(n); ids(p) + ' ' + String(n.parentNode) + ' ' + id(document.getElementById('n'))", "c2 undefined none" },
        { "c2.appendChild(p); g.appendChild(c2); p.appendChild(p); ids(p) + ' ' + ids(c2)", "c2 g" },
        { "p.appendChild({}); p.appendChild(null); p.insertBefore(5, c2); ids(p)", "c2" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(eval(row.script), row.expected);
    }
}

TEST_F(DomNodeTest, TreeChangesGiveTheNodeTheyMovedAndNothingForANonNode)
{
    parsePage("<body><div id='p'><i id='c1'></i></div><div id='q'></div></body>");
    eval("var p = document.getElementById('p'), q = document.getElementById('q'), c1 = document.getElementById('c1');"
         "var n = document.createElement('SPAN');");
    // The result is the very object passed in, also when the call moves it from p to q. An
    // argument that is not a node gives undefined and does not throw.
    const struct {
        const char* script;
        const char* expected;
    } rows[] = {
        { "p.appendChild(n) === n", "true" },
        { "p.insertBefore(n, c1) === n", "true" },
        { "q.insertBefore(n) === n", "true" },
        { "q.removeChild(n) === n", "true" },
        { "String(p.appendChild({}))", "undefined" },
        { "String(p.insertBefore(null, c1))", "undefined" },
        { "String(p.removeChild(7))", "undefined" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(eval(row.script), row.expected);
    }
}

TEST_F(DomNodeTest, TextNodesTakeNoChildren)
{
    parsePage("<body><div id='t'>hello</div></body>");
    eval("var t = document.getElementById('t'), text = t.childNodes[0];"
         "var n = document.createElement('SPAN'); n.setAttribute('id', 'n');");
    EXPECT_EQ(eval("text.appendChild(n); text.insertBefore(n); String(n.parentNode) + ' ' + ids(t)"), "undefined #hello");
    // The refused calls left n unattached but usable, so an element can still take it.
    EXPECT_EQ(eval("t.appendChild(n); ids(t)"), "#hello,n");
}

TEST_F(DomNodeTest, ANodeAddedDuringTheParseComesBeforeTheRestOfThePage)
{
    parsePage("<body><script id='s'>var d = document.createElement('div'); d.setAttribute('id', 'made');"
              "document.getElementsByTagName('body')[0].appendChild(d);</script><p id='after'></p></body>");
    // The script runs while the body is still being parsed. Its own element is already in the
    // tree, so the new div lands behind it and the rest of the page follows.
    EXPECT_EQ(eval("ids(document.getElementsByTagName('body')[0])"), "s,made,after");
}

TEST_F(DomNodeTest, AttributesAndTreeValues)
{
    // The view size is set because getBoundingClientRect answers with the whole view, here 320 by
    // 480, and not with the element's own box.
    setViewSize(320, 480, 2);
    parsePage("<head><meta id='m' content='width=1'></head><body>"
              "<div id='d' Data-X='1'> <b>bold</b>tail<i>more</i></div><p id='e'></p></body>");
    eval("var d = document.getElementById('d'), e = document.getElementById('e')");
    // innerText is the element's own text and leaves out that of its children, so d gives only
    // 'tail', and an element without text gives null. The blank before the b element makes no
    // node, which leaves three children. Attribute names are matched and stored in lower case, and
    // values become strings. Setting 'ID' on e replaces its id without adding a second attribute,
    // and the element is then found under the new one.
    const struct {
        const char* script;
        const char* expected;
    } rows[] = {
        { "d.innerText", "tail" },
        { "String(e.innerText)", "null" },
        { "document.getElementById('m').content", "width=1" },
        { "String(d.content) + ' ' + String(d.nodeValue)", "null null" },
        { "d.childNodes.length", "3" },
        { "JSON.stringify(d.attributes)", "[{\"nodeName\":\"id\",\"nodeValue\":\"d\"},{\"nodeName\":\"data-x\",\"nodeValue\":\"1\"}]" },
        { "d.getAttribute('DATA-X') + ' ' + String(d.getAttribute('none'))", "1 null" },
        { "e.setAttribute('ID', 'k'); id(document.getElementById('k')) + ' ' + JSON.stringify(e.attributes)",
          "k [{\"nodeName\":\"id\",\"nodeValue\":\"k\"}]" },
        { "e.setAttribute('Title', 5); e.getAttribute('title')", "5" },
        { "e.removeAttribute('TITLE'); e.removeAttribute('absent'); String(e.getAttribute('title'))", "null" },
        // The root element's parent is the document node, which has no wrapper.
        { "var head = document.getElementsByTagName('head')[0];"
          "String(head.parentNode === head.parentNode) + ' ' + String(head.parentNode.parentNode)",
          "true undefined" },
        { "JSON.stringify(d.getBoundingClientRect())",
          "{\"x\":0,\"y\":0,\"width\":320,\"height\":480,\"left\":0,\"top\":0,\"right\":320,\"bottom\":480}" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(eval(row.script), row.expected);
    }
    // The metrics are shared beyond this test, so they are put back for the next one.
    resetStageMetrics(nullptr);
}

TEST_F(DomNodeTest, ATreeReadFlushesWrittenText)
{
    parsePage("<body><div id='box'></div><script id='s'>"
              "var box = document.getElementById('box');"
              "document.write('<p id=\"w\">x</p>');"
              "out.push(ids(box.parentNode));"
              "document.write('<p id=\"v\"></p>');"
              "out.push(String(document.getElementById('w').parentNode === box.parentNode));"
              "</script></body>");
    // The first read of the children already shows w, so the written text was parsed before the
    // list was built. "parsed" comes last because the script runs during the parse.
    EXPECT_EQ(out(), "box,s,w true parsed");
    EXPECT_EQ(eval("ids(document.getElementById('box').parentNode)"), "box,s,w,v");
}

TEST_F(DomNodeTest, IsInDocumentFollowsTheTree)
{
    // No page has been parsed yet: an element can be created, but it belongs to no document.
    EXPECT_FALSE(parser->isInDocument(*parser->createElement("div")));
    parsePage("<body><div id='d'></div></body>");
    DomNode* root = parser->document().rootElement();
    ASSERT_NE(root, nullptr);
    DomNode* div = parser->elementById("d");
    ASSERT_NE(div, nullptr);
    DomNode* made = parser->createElement("canvas");
    EXPECT_TRUE(parser->isInDocument(*root));
    EXPECT_TRUE(parser->isInDocument(*div));
    EXPECT_FALSE(parser->isInDocument(*made));

    // A null reference node means the end of the child list.
    parser->document().insertChild(*div, *made, nullptr);
    EXPECT_TRUE(parser->isInDocument(*made));
    parser->document().detach(*div);
    // made still has div as its parent, so having a parent is not enough: the chain has to lead up
    // to the document.
    EXPECT_FALSE(parser->isInDocument(*made));
    // Nodes that scripts never see have no wrapper.
    EXPECT_EQ(parser->wrapperOf(parser->document().documentNode()), nullptr);
    // The wrapper is made once for a node, and asking again gives the same object.
    EXPECT_EQ(parser->wrapperOf(made), parser->wrapperOf(made));
}

TEST_F(DomNodeTest, NodesKeepWorkingAfterTheirWrappersAreCollected)
{
    parsePage("<body><p id='x'>t</p></body>");
    // Makes wrappers for the element and its text without storing them in a variable, so no script
    // reference keeps them from being collected.
    eval("document.getElementById('x').childNodes; document.getElementsByTagName('p')");
    // Let the new wrappers' protection run out, then collect them.
    for (int frame = 0; frame < 6; ++frame)
        ScriptObject::advanceFrame();
    engine.collectGarbage();
    // The tree belongs to the parser and not to the wrappers, so the id and the text are unchanged
    // when the nodes are wrapped again.
    EXPECT_EQ(eval("var p = document.getElementById('x'); id(p) + ' ' + p.innerText + ' ' + p.childNodes[0].nodeValue"), "x t t");
}

} // namespace
} // namespace ostrel::testing
