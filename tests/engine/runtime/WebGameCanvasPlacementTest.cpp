// Where the main canvas's style puts it, as the engine is told: offsets,
// sizes and quarter turns from left, top, the CSS size and the CSS transform
// about its origin, on a window of 320 x 480 CSS pixels. A transform that
// only translates moves the canvas; quarter turns give the turned box's
// place on the screen; other transforms are not shown.

#include "engine/runtime/WebGameTestSupport.h"

namespace ostrel::testing {
namespace {

class WebGameCanvasPlacementTest : public WebGameTest {
protected:
    // The engine's stage setters keep the last value each was given.
    std::string adjustments() const override
    {
        return R"JS(
var stage = { left: '-', top: '-', width: '-', height: '-', turn: '-', matrix: '-' };
['Left', 'Top', 'Width', 'Height'].forEach(function (side) {
  ostrel_native['setCanvasStyle' + side] = function (value) { stage[side.toLowerCase()] = value; };
  ostrel_native['getCanvasStyle' + side] = function () { return stage[side.toLowerCase()] === '-' ? 0 : stage[side.toLowerCase()]; };
});
ostrel_native.setCanvasStyleTurn = function (turns) { stage.turn = turns; };
ostrel_native.setCanvasStyleTransform = function () { stage.matrix = Array.prototype.join.call(arguments); };
// Sets an element's style properties in the order given; what the engine
// was last told then reads "left, top, width, height, turn".
function setStyle(element, set) {
  Object.keys(set).forEach(function (name) { element.style[name] = set[name]; });
}
function told() {
  return [stage.left, stage.top, stage.width, stage.height, stage.turn].join();
}
)JS";
    }
};

TEST_F(WebGameCanvasPlacementTest, TheStyleGivesTheEngineThePlaceTheCanvasShowsIn)
{
    ASSERT_EQ(eval("var canvas = document.createElement('canvas'); canvas.width = 100; canvas.height = 50;"
                   "canvas.onAddToDocument(); ostrel_native.getMainCanvas() === canvas"),
        "true");
    // Each row sets the style properties in its order and reads "left, top,
    // width, height, turn" as last told ("-" for never: the engine hears
    // only of changes, and starts at 0).
    const struct {
        const char* what;
        const char* style; // a script object literal of style properties
        const char* expected;
    } rows[] = {
        // Without a CSS size the box is the canvas's own 100 x 50.
        { "translate by a share of its own box", "{ transform: 'translate(25%)' }", "25,-,-,-,-" },
        { "turned about its top left", "{ transformOrigin: '0 0', left: '50px', transform: 'rotate(90deg)' }",
            "0,-,50,100,1" },
        { "turned back: the sizes it was given go", "{ transform: 'none' }", "50,-,0,0,0" },
        { "centred by half its CSS box",
            "{ transformOrigin: '', width: '200px', height: '100px', left: '50%', top: '50%', "
            "transform: 'translate(-50%, -50%)' }",
            "60,190,200,100,0" },
        { "the same set in another order",
            "{ transform: 'translateX(-100px) translateY(-50px)', top: '0px', left: '0px', top: '50%', left: '50%' }",
            "60,190,200,100,0" },
        { "a quarter turn about its centre", "{ left: '0px', top: '0px', transform: 'rotate(0.25turn)' }",
            "50,-50,100,200,1" },
        { "in grads", "{ transform: 'rotate(100grad)' }", "50,-50,100,200,1" },
        { "a turn back about its top left", "{ top: '200px', transformOrigin: 'left top', transform: 'rotate(-90deg)' }",
            "0,0,100,200,3" },
        { "about its bottom right", "{ top: '0px', transformOrigin: 'right bottom', transform: 'rotate(90deg)' }",
            "200,-100,100,200,1" },
        { "a half turn", "{ left: '10px', transformOrigin: 'center', transform: 'rotate(180deg)' }", "10,0,200,100,2" },
        { "a turning matrix", "{ left: '0px', transform: 'matrix(0, 1, -1, 0, 10, 0)' }", "60,-50,100,200,1" },
        { "another angle is not shown", "{ transform: 'rotate(45deg)' }", "0,0,200,100,0" },
        { "nor a skew", "{ transform: 'rotate(90deg) skewX(10deg)' }", "0,0,200,100,0" },
        { "a scaling matrix is the engine's", "{ transform: 'matrix(2, 0, 0, 2, 5, 6)' }", "0,0,200,100,0 2,0,0,2,5,6" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(eval(std::string("setStyle(canvas, ") + row.style + "); told() + (stage.matrix === '-' ? '' : ' ' + stage.matrix)"),
            row.expected);
    }
}

// Transforms that scale, translate in depth or turn and scale at once, on a
// canvas of 100 x 50 without a CSS size, about its centre unless set.
TEST_F(WebGameCanvasPlacementTest, ScalesAndDepthTranslationsPlaceTheCanvasWhereTheyShowIt)
{
    ASSERT_EQ(eval("var canvas = document.createElement('canvas'); canvas.width = 100; canvas.height = 50;"
                   "canvas.onAddToDocument(); ostrel_native.getMainCanvas() === canvas"),
        "true");
    const struct {
        const char* what;
        const char* style;
        const char* expected; // left, top, width, height, turn as last told
    } rows[] = {
        { "a translation with a depth", "{ transform: 'translate3d(10px, -50%, 0)' }", "10,-25,-,-,-" },
        { "a depth in a share of the box is not shown", "{ transform: 'translate3d(10px, 0, 5%)' }", "0,0,-,-,-" },
        { "scaled about its centre", "{ transform: 'scale(2)' }", "-50,-25,200,100,-" },
        { "moved and scaled about its top left", "{ transformOrigin: '0 0', transform: 'translate(31px, 0) scale(1.5, 2)' }",
            "31,0,150,100,-" },
        { "scaled per axis", "{ transform: 'scaleX(3) scaleY(0.5)' }", "0,0,300,25,-" },
        { "turned and scaled", "{ transform: 'rotate(90deg) scale(2)' }", "-100,0,100,200,1" },
        { "a mirror is not shown", "{ transform: 'scale(-1, 1)' }", "0,0,0,0,0" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(eval(std::string("setStyle(canvas, ") + row.style + "); told()"), row.expected);
    }
    // A scaled canvas's box is where it shows, and its client size is its own.
    EXPECT_EQ(eval("canvas.style.transform = 'scale(0.5, 2)';"
                   "var rect = canvas.getBoundingClientRect();"
                   "[rect.left, rect.top, rect.width, rect.height, canvas.clientWidth, canvas.clientHeight].join()"),
        "0,0,50,100,100,50");
}

// The transforms and offsets of the elements that hold the canvas place it
// too, as a game's container turned or moved with the canvas inside; a
// change of the container's style places the canvas again. A container's
// left and top count only where it is positioned.
TEST_F(WebGameCanvasPlacementTest, TheContainersOfTheCanvasPlaceItWithIt)
{
    ASSERT_EQ(eval("var canvas = document.createElement('canvas'); canvas.width = 375; canvas.height = 812;"
                   "var wrapper = document.createElement('div'); canvas.parentNode = wrapper;"
                   "canvas.onAddToDocument(); canvas.style.width = '480px'; canvas.style.height = '320px';"
                   "ostrel_native.getMainCanvas() === canvas"),
        "true");
    const struct {
        const char* what;
        const char* wrapper; // the wrapper's style properties
        const char* canvas; // then the canvas's
        const char* expected; // left, top, width, height, turn as last told
    } rows[] = {
        { "turned a quarter about its top left, moved right by the window's width",
            "{ position: 'absolute', width: '480px', height: '320px', transformOrigin: '0 0', left: '320px', "
            "transform: 'rotate(90deg)' }",
            "{}",
            "0,-,320,480,1" },
        { "turned back", "{ transform: 'none' }", "{}", "320,-,480,320,0" },
        { "the container moved and the canvas scaled",
            "{ left: '10px', transform: 'translateY(5px)' }", "{ transformOrigin: '0 0', transform: 'scale(0.5)' }",
            "10,5,240,160,0" },
        { "turned about its centre, the canvas unscaled",
            "{ left: '-80px', top: '80px', transformOrigin: '', transform: 'rotate(90deg)' }", "{ transform: 'none' }",
            "0,0,320,480,1" },
        { "a container's skew is not shown", "{ transform: 'skewX(10deg)' }", "{}", "0,0,480,320,0" },
        { "a container not positioned", "{ transform: 'none', position: 'static', left: '100px', top: '50px' }", "{}",
            "0,0,480,320,0" },
        { "its margins still move it", "{ marginLeft: '7px' }", "{}", "7,0,480,320,0" },
        { "positioned afterwards", "{ marginLeft: '0px', position: 'relative' }", "{}", "100,50,480,320,0" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(eval(std::string("setStyle(wrapper, ") + row.wrapper + "); setStyle(canvas, " + row.canvas + "); told()"),
            row.expected);
    }
}

// A browser's box of a turned canvas is the turned box on the screen, and
// its client size and style size are its own box's.
TEST_F(WebGameCanvasPlacementTest, ATurnedCanvasReportsItsTurnedBoxAndItsOwnSize)
{
    EXPECT_EQ(eval("var canvas = document.createElement('canvas'); canvas.width = 375; canvas.height = 812;"
                   "canvas.onAddToDocument();"
                   "canvas.style.width = '480px'; canvas.style.height = '320px'; canvas.style.left = '-80px';"
                   "canvas.style.top = '80px'; canvas.style.transform = 'rotate(90deg)';"
                   "var rect = canvas.getBoundingClientRect();"
                   "[rect.left, rect.top, rect.width, rect.height, rect.right, rect.bottom, canvas.clientWidth,"
                   " canvas.clientHeight, canvas.style.width, canvas.style.height].join()"),
        "0,0,320,480,320,480,480,320,480px,320px");
}

} // namespace
} // namespace ostrel::testing
