// Pages with more than one canvas: touches go along the path of the canvas
// the screen shows, every other canvas that listens hears them at itself
// alone, and a canvas stops hearing them when its listeners go or the page
// takes it out; a main canvas taken out of the page gives way to the next
// one the engine shows.

#include "engine/runtime/WebGameTestSupport.h"

namespace ostrel::testing {
namespace {

class WebGameCanvasSwitchTest : public WebGameTest {
protected:
    // Tree changes that move a node as the engine's DOM does, and the
    // engine's stage setters, which keep the last value each was given.
    std::string adjustments() const override
    {
        return R"JS(
FakeNode.prototype.appendChild = function (child) { child.parentNode = this; return child; };
FakeNode.prototype.removeChild = function (child) { child.parentNode = null; return child; };
var stage = { left: '-', top: '-', width: '-', height: '-' };
['Left', 'Top', 'Width', 'Height'].forEach(function (side) {
  ostrel_native['setCanvasStyle' + side] = function (value) { stage[side.toLowerCase()] = value; };
  ostrel_native['getCanvasStyle' + side] = function () { return stage[side.toLowerCase()] === '-' ? 0 : stage[side.toLowerCase()]; };
});
ostrel_native.setCanvasStyleTurn = function () {};
ostrel_native.setCanvasStyleTransform = function () {};
)JS";
    }

    void SetUp() override
    {
        WebGameTest::SetUp();
        // A game canvas on the screen and a layer canvas, both in the body;
        // every level notes what it hears, the window with the target.
        eval("var html = document.documentElement, body = document.body; html.appendChild(body);"
             "var canvas = function (id) { var c = document.createElement('canvas'); c.id = id; return c; };"
             "var game = body.appendChild(canvas('game')), layer = body.appendChild(canvas('layer'));"
             "game.onAddToDocument();"
             "var seen = [];"
             "var note = function (name) { return function (e) {"
             "  seen.push(name === 'window' ? 'window(' + e.target.id + ')' : name); }; };"
             "var heard = {};"
             "[[window, 'window'], [document, 'document'], [html, 'html'], [body, 'body'], [game, 'game'],"
             " [layer, 'layer']].forEach(function (pair) {"
             "  heard[pair[1]] = note(pair[1]);"
             "  pair[0].addEventListener('touchstart', heard[pair[1]]); });"
             "var tap = function () { seen = []; ostrel_native.onTouch(0, [1], [5], [6]);"
             "  ostrel_native.onTouch(1, [1], [5], [6]); return seen.join(', '); };");
    }
};

TEST_F(WebGameCanvasSwitchTest, EachLevelHearsATouchOnceAndAnotherListeningCanvasAtItselfAlone)
{
    // Each row runs its script, then one touch.
    const struct {
        const char* what;
        const char* script;
        const char* heard;
    } rows[] = {
        { "both canvases listen", "", "game, body, html, document, window(game), layer" },
        { "the layer's listener removed", "layer.removeEventListener('touchstart', heard.layer);",
            "game, body, html, document, window(game)" },
        { "the layer listens again", "layer.addEventListener('touchstart', heard.layer);",
            "game, body, html, document, window(game), layer" },
        { "the layer taken out of the page", "body.removeChild(layer);", "game, body, html, document, window(game)" },
        { "its parent put back under a node out of the page",
            "var box = canvas('box'); box.appendChild(layer); body.appendChild(box); body.removeChild(box);",
            "game, body, html, document, window(game)" },
        { "and back in the page", "body.appendChild(box);", "game, body, html, document, window(game), layer" },
        { "a once listener, once heard", "layer.removeEventListener('touchstart', heard.layer);"
                                         "layer.addEventListener('touchstart', heard.layer, { once: true }); tap();",
            "game, body, html, document, window(game)" },
        // A canvas that starts listening while a touch goes round hears the
        // next one.
        { "a canvas that starts listening during a touch",
            "var late = body.appendChild(canvas('late'));"
            "game.addEventListener('touchstart', function start() {"
            "  game.removeEventListener('touchstart', start); late.addEventListener('touchstart', note('late')); });",
            "game, body, html, document, window(game)" },
        { "hears the next touch", "", "game, body, html, document, window(game), late" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(eval(std::string(row.script) + "tap()"), row.heard);
    }
}

// A page canvas that was never in the page (made and listened to before it
// is added) still hears touches, as it always has.
TEST_F(WebGameCanvasSwitchTest, ACanvasNeverInThePageStillHearsTouches)
{
    EXPECT_EQ(eval("var loose = canvas('loose'); loose.addEventListener('touchstart', note('loose'));"
                   "layer.removeEventListener('touchstart', heard.layer); tap()"),
        "game, body, html, document, window(game), loose");
}

TEST_F(WebGameCanvasSwitchTest, AMainCanvasTakenOutOfThePageGivesWayToTheNextOneTheEngineShows)
{
    ASSERT_EQ(eval("game.style.width = '800px'; game.style.left = '6px';"
                   "[ostrel_native.getMainCanvas() === game, stage.left, stage.top, stage.width, stage.height].join()"),
        "true,6,-,800,-");
    // Taken out, it is neither on the screen nor connected; touches go to
    // the canvas that listens.
    EXPECT_EQ(eval("body.removeChild(game); [ostrel_native.getMainCanvas(), game.isConnected].join()"), ",false");
    EXPECT_EQ(eval("tap()"), "layer, body, html, document, window(layer)");
    // A canvas the engine adds while the main one is in the page stays
    // beside it; the next one it adds once the main one has gone takes its
    // place, and the stage hears what differs from what it was told of the
    // old one.
    EXPECT_EQ(eval("body.appendChild(game); var other = body.appendChild(canvas('other')); other.onAddToDocument();"
                   "var before = ostrel_native.getMainCanvas() === game; body.removeChild(game);"
                   "var next = body.appendChild(canvas('next')); next.style.height = '300px'; next.onAddToDocument();"
                   "[before, ostrel_native.getMainCanvas() === next, stage.left, stage.top, stage.width, stage.height].join()"),
        "true,true,0,-,0,300");
    // The old canvas's style no longer moves the stage.
    EXPECT_EQ(eval("game.style.left = '50px'; body.appendChild(game); game.style.left = '60px'; stage.left"), "0");
    EXPECT_EQ(eval("body.removeChild(game); next.addEventListener('touchstart', note('next')); tap()"),
        "next, body, html, document, window(next), layer");
}

} // namespace
} // namespace ostrel::testing
