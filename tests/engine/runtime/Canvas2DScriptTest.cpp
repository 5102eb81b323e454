// The browser's 2D API of the built-in script over the real native context:
// colours, state properties, fonts, gradients and getContext as a game uses
// them, checked through the pixels the canvas holds afterwards.

#include "engine/runtime/Canvas2DTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/script/ScriptEngine.h"

namespace ostrel::test {
namespace {

// Script run once per test by SetUp, giving a 16 by 16 main canvas `game` and its 2D context `g`.
// `watch` replaces a native call on `g` with a wrapper that notes name and arguments and then
// calls the original, so drawing still works; `takeSent` returns the notes and empties the list,
// so each check sees only the calls since the last one. `colorOf` clears before it fills, because
// a translucent style would otherwise blend with the previous colour. The closing `void 0` gives
// the script the result that SetUp compares.
constexpr const char* kGameHelpers = R"JS(
var game = ostrel_native.createCanvas(true);
game.width = 16;
game.height = 16;
var g = game.getContext('2d');
var sent = [];
// Records the native calls of the named functions on the context.
function watch(names) {
    names.forEach(function (name) {
        var original = g[name];
        g[name] = function () {
            sent.push(name + '(' + Array.prototype.join.call(arguments, ',') + ')');
            return original.apply(this, arguments);
        };
    });
}
function takeSent() { var s = sent.join(' '); sent = []; return s; }
function colorOf(style) {
    g.clearRect(0, 0, 16, 16);
    g.fillStyle = style;
    g.fillRect(0, 0, 16, 16);
    return px(8, 8, g);
}
void 0;
)JS";

// Runs the built-in script on top of the base fixture's context, so the tests set properties such
// as `fillStyle` instead of calling the native setters themselves. Script globals declared in one
// `eval` stay visible to the later ones of the same test.
class Canvas2DScriptTest : public Canvas2DTest {
protected:
    // The order matters: the base makes the context, the built-in script then runs in its engine,
    // and the helpers come last because they use the API it sets up. A failed assertion here is
    // fatal, so the test body does not run on a half-built environment. The final check makes sure
    // the native setters can be reached on `g`, since `watch` wraps them there.
    void SetUp() override
    {
        Canvas2DTest::SetUp();
        ASSERT_TRUE(m_scripts.inflate());
        const std::string_view source = m_scripts.script("ostrel://native/WebGame.js");
        ASSERT_FALSE(source.empty());
        context->scriptEngine()->runScript(source, "ostrel://native/WebGame.js", 0);
        ASSERT_EQ(eval(kGameHelpers), "undefined");
        ASSERT_EQ(eval("typeof g.nativeSetFillStyle"), "function");
    }

private:
    BuiltinScripts m_scripts;
};

TEST_F(Canvas2DScriptTest, ColourStringsParseToTheirPixels)
{
    // One style string and the pixel that a canvas filled with it must read back.
    struct Case {
        const char* style;
        const char* pixel; // as image data reads it: straight alpha
    };
    // Short hex forms double each digit, so the 8 in #0f08 becomes 0x88 = 136. Alpha 0.5 gives
    // 127.5 and reads 128, and 0.3 gives 76.5 and reads 77, while the hsl row with 25% lightness
    // also reaches 127.5 in green but reads 127: colour channels from hsl round down there.
    // Components out of range are clamped, as 300, -5 and 2 show. Names match in either letter
    // case, and hsl without percent signs counts as unreadable.
    const Case cases[] = {
        { "#F00", "255,0,0,255" },
        { "#00ff0080", "0,255,0,128" },
        { "#0f08", "0,255,0,136" },
        { "rgb( 0, 0, 255 )", "0,0,255,255" },
        // Alphas round to the nearest byte.
        { "rgba(0,0,0,0.5)", "0,0,0,128" },
        { "rgba(255,0,0,0.5)", "255,0,0,128" },
        { "rgba(0, 0, 255, 0.3)", "0,0,255,77" },
        { "rgba(300,-5,0,2)", "255,0,0,255" },
        { "hsl(0,100%,50%)", "255,0,0,255" },
        { "hsl(120, 100%, 25%)", "0,127,0,255" },
        { "hsla(240,100%,50%,1)", "0,0,255,255" },
        { "hsla(120,100%,50%,0.5)", "0,255,0,128" },
        { "aqua", "0,255,255,255" },
        { "Orange", "255,165,0,255" },
        { "silver", "192,192,192,255" },
        { "magenta", "255,0,255,255" },
        // The whole named-colour table, and transparent black.
        { "cyan", "0,255,255,255" },
        { "Pink", "255,192,203,255" },
        { "gold", "255,215,0,255" },
        { "grey", "128,128,128,255" },
        { "darkslategrey", "47,79,79,255" },
        { "rebeccapurple", "102,51,153,255" },
        { "yellowgreen", "154,205,50,255" },
        { "transparent", "0,0,0,0" },
        // Anything unreadable is opaque white.
        { "hsl(0,100,50)", "255,255,255,255" },
        { "#12", "255,255,255,255" },
        { "chartreuse-ish", "255,255,255,255" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.style);
        // Reads the centre pixel, away from the canvas edges.
        EXPECT_EQ(eval(std::string("colorOf('") + row.style + "')"), row.pixel);
    }
    // The fallback to white is not silent: the log names the string that failed to parse.
    EXPECT_TRUE(log.contains("parseColorString failed: (chartreuse-ish)"));
}

TEST_F(Canvas2DScriptTest, StatePropertiesKeepTheirValuesAndSendOnlyChanges)
{
    // Recording starts here, so native calls made while the context was set up are not in the
    // list.
    eval("watch(['nativeSetGlobalAlpha', 'nativeSetComposite', 'nativeSetTextAlign', 'nativeSetLineWidth',"
         " 'nativeSetFontPath', 'nativeSetFontInfo', 'nativeSetLineCap']);");
    // Reads the defaults before anything is assigned. They decide which of the assignments below
    // count as changes.
    EXPECT_EQ(eval("[g.fillStyle, g.strokeStyle, g.font, g.globalAlpha, g.globalCompositeOperation, g.lineCap,"
                   " g.lineWidth, g.textAlign, g.textBaseline, g.imageSmoothingEnabled].join('|')"),
        "#fff|#000|10px sans-serif|1|source-over|butt|1|left|alphabetic|true");
    eval("g.globalAlpha = 1; g.globalAlpha = 0.5; g.globalCompositeOperation = 'source-over';"
         "g.globalCompositeOperation = 'xor'; g.globalCompositeOperation = 'plus-darker'; g.textAlign = 'left';"
         "g.textAlign = 'center'; g.lineWidth = '3'; g.lineWidth = [4]; g.lineWidth = 0; g.lineWidth = -2;"
         "g.lineWidth = {}; g.lineCap = 'round'; g.lineCap = 'other';");
    // Assigning the current value sends nothing, as with alpha 1, source-over and left. The
    // unknown composite name and the widths 0, -2 and {} are dropped, while '3' and [4] convert to
    // numbers. An unknown line cap is not dropped: it sends 0.
    EXPECT_EQ(eval("takeSent()"),
        "nativeSetGlobalAlpha(0.5) nativeSetComposite(11) nativeSetTextAlign(center) nativeSetLineWidth(3) "
        "nativeSetLineWidth(4) nativeSetLineCap(1) nativeSetLineCap(0)");
    // The rejected assignments must leave the last accepted values readable, so xor and 4 are
    // still there.
    EXPECT_EQ(eval("[g.globalAlpha, g.globalCompositeOperation, g.lineWidth].join('|')"), "0.5|xor|4");

    // Family and size travel in separate native calls. The second font keeps Arial and therefore
    // sends only its size and flags; '30px' has no family and sends nothing at all.
    eval("g.font = 'bold 24px Arial'; g.font = 'italic 12px Arial'; g.font = '30px'");
    EXPECT_EQ(eval("takeSent()"), "nativeSetFontPath(Arial) nativeSetFontInfo(24,true,false) nativeSetFontInfo(12,false,true)");
    // A registered family name is replaced by its file path on the way to the native side, while
    // the property still reads back as the string the game assigned.
    eval("ostrel.registerFontMapping('Game Font', 'fonts/game.ttf'); g.font = '16px Game Font'");
    EXPECT_EQ(eval("takeSent()"), "nativeSetFontPath(fonts/game.ttf) nativeSetFontInfo(16,false,false)");
    EXPECT_EQ(eval("g.font"), "16px Game Font");
    // `setLineDash` only has to run without throwing here; the value compared is the type of the
    // measured width.
    EXPECT_EQ(eval("g.setLineDash([4, 2]); typeof g.measureText('abc').width"), "number");
}

TEST_F(Canvas2DScriptTest, RestoreBringsBackThePropertiesAndWhatTheyDraw)
{
    // Changes eight properties between save and restore. The script side holds their readable
    // values, so its own copies have to come back along with the native state.
    eval("g.save(); g.globalAlpha = 0.5; g.fillStyle = 'red'; g.globalCompositeOperation = 'xor'; g.lineWidth = 7;"
         "g.lineCap = 'round'; g.font = 'bold 20px Arial'; g.textAlign = 'center'; g.textBaseline = 'top'; g.restore();");
    EXPECT_EQ(eval("[g.globalAlpha, g.fillStyle, g.globalCompositeOperation, g.lineWidth, g.lineCap, g.font, g.textAlign,"
                   " g.textBaseline].join('|')"),
        "1|#fff|source-over|1|butt|10px sans-serif|left|alphabetic");
    // A restore with nothing saved keeps the properties.
    EXPECT_EQ(eval("g.globalAlpha = 0.25; g.restore(); var kept = g.globalAlpha; g.globalAlpha = 1; kept"), "0.25");

    // The same property set again after a restore, in a later frame, draws
    // with the new value.
    eval("g.clearRect(0, 0, 16, 16); g.fillStyle = '#00f'; g.save(); g.globalAlpha = 0.5; g.restore(); px(0, 0, g);"
         "g.save(); g.globalAlpha = 0.5; g.fillRect(0, 0, 8, 16); g.restore(); g.fillRect(8, 0, 8, 16);");
    // The left half was filled at alpha 0.5, which reads 128, and the right half after the
    // restore, at full alpha. Had the second 0.5 been taken for an unchanged value and not sent,
    // the left half would read 255.
    EXPECT_EQ(eval("pxs([[4, 8], [12, 8]], g)"), "0,0,255,128|0,0,255,255");
}

TEST_F(Canvas2DScriptTest, GradientsAndImageDataWorkThroughTheScriptApi)
{
    eval("var grad = g.createLinearGradient(0, 0, 16, 0); grad.addColorStop(0, 'red'); grad.addColorStop(1, 'blue');"
         "g.fillStyle = grad; g.fillRect(0, 0, 16, 16);");
    // The property hands back the very object that was assigned, not a copy or a string.
    EXPECT_EQ(eval("g.fillStyle === grad"), "true");
    // Compares only which colour is stronger at each end, so the test does not depend on exact
    // interpolated values.
    EXPECT_EQ(eval("var l = px(0, 8, g).split(',').map(Number), r = px(15, 8, g).split(',').map(Number);"
                   "l[0] > l[2] && r[2] > r[0]"),
        "true");

    // Overwriting `kind` makes a gradient that the setter does not know. It is refused with a log
    // line, and the gradient assigned before stays in place.
    eval("var odd = g.createLinearGradient(0, 0, 1, 1); odd.kind = 7; g.fillStyle = odd;");
    EXPECT_TRUE(log.contains("unsupport gradient type"));
    EXPECT_EQ(eval("g.fillStyle === grad"), "true");

    // putImageData shows the dirty rectangle at (dx + dirtyX, dy + dirtyY).
    eval("g.clearRect(0, 0, 16, 16); var data = g.createImageData(4, 4);"
         "for (var i = 0; i < 64; i += 4) data.data.set([0, 255, 0, 255], i);"
         "g.putImageData(data, 8, 8, 2, 2, 2, 2);");
    // The data is placed at 8 and its dirty part starts at 2 with size 2, so pixels 10 and 11 are
    // written on both axes. The points at 9 and 12 lie just outside and stay transparent.
    EXPECT_EQ(eval("pxs([[10, 10], [11, 11], [9, 9], [12, 12]], g)"), "0,255,0,255|0,255,0,255|0,0,0,0|0,0,0,0");
    // Two pixels by one at four bytes each make 8 bytes; byte 1 is the green of the first pixel.
    EXPECT_EQ(eval("var read = g.getImageData(10, 10, 2, 1); [read.width, read.height, read.data.length, read.data[1]].join()"),
        "2,1,8,255");
    // Sizes that are negative or not a number become 1 instead of throwing.
    EXPECT_EQ(eval("var made = g.createImageData(-1, 'x'); [made.width, made.height].join()"), "1,1");
}

TEST_F(Canvas2DScriptTest, DrawImageTakesImagesAndCanvasesAndRefusesBadCalls)
{
    // All zero despite its name, so transparent black; the loop below puts the red and the alpha
    // into the copy.
    const std::vector<uint8_t> red(4 * 4 * 4, 0);
    std::vector<uint8_t> pixels = red;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 255;
        pixels[i + 3] = 255;
    }
    const std::string png = makeRgbaPng(4, 4, pixels);
    // The handler is attached before `src` is set, so the load cannot finish unnoticed.
    eval("var picture = new Image(); picture.onload = function () { picture.ready = true; };"
         "picture.src = 'data:image/png;base64," + base64Encode(png.data(), png.size()) + "';");
    // Loading completes only while the loop is pumped. The wait is an assertion because every
    // later draw of `picture` needs it loaded.
    ASSERT_TRUE(pumpUntil([&] { return eval("picture.ready === true") == "true"; }));

    eval("g.drawImage(picture, 0, 0); var small = ostrel_native.createCanvas(false); small.width = 2; small.height = 2;"
         "var sc = small.getContext('2d'); sc.fillStyle = 'lime'; sc.fillRect(0, 0, 2, 2); g.drawImage(small, 8, 8, 4, 4);");
    EXPECT_EQ(eval("[small instanceof ostrel_native.HTMLCanvasElement, px(0, 0, sc)].join()"), "true,0,255,0,255");
    // The picture keeps its own size and covers 0 to 3, and the 2 by 2 canvas is stretched to 4 by
    // 4 and covers 8 to 11. The point (6, 6) lies between them.
    EXPECT_EQ(eval("pxs([[1, 1], [10, 10], [6, 6]], g)"), "255,0,0,255|0,255,0,255|0,0,0,0");
    // Places given as other values than numbers convert like numbers, for
    // canvases and images alike.
    eval("g.drawImage(small, '12', { valueOf: function () { return 1; } }); g.drawImage(picture, '0', [9]);");
    // '12' and the object's 1 put the small canvas on columns 12 and 13 and rows 1 and 2, so (14,
    // 1) is just outside. [9] converts to 9, so the picture starts at row 9 and (1, 8) stays
    // clear.
    EXPECT_EQ(eval("pxs([[12, 1], [13, 2], [14, 1], [1, 10], [1, 8]], g)"), "0,255,0,255|0,255,0,255|0,0,0,0|255,0,0,255|0,0,0,0");

    EXPECT_EQ(eval("try { g.drawImage(null, 0, 0); 'drawn' } catch (e) { e.message }"), "INVALID_STATE_ERR");
    // An image with three numbers matches neither the form with a place nor the one with a place
    // and a size, so the count itself is the error.
    EXPECT_EQ(eval("try { g.drawImage(picture, 0, 0, 4); 'drawn' } catch (e) { e.message }"), "ARGUMENTS_NUMBER_ERR");
    EXPECT_EQ(eval("JSON.stringify(g.getContextAttributes())"), "{\"alpha\":true}");
}

TEST_F(Canvas2DScriptTest, GetContextMapsNamesAndAttributesAndKeepsOneContext)
{
    // Puts a recorder in front of the native function to show which kind and attribute bits the
    // script passes down.
    eval("var asked = []; var realGetContext = ostrel_native.getContext;"
         "ostrel_native.getContext = function (c, kind, bits) { asked.push(kind + ':' + bits); return realGetContext(c, kind, bits); };");
    // A canvas keeps the kind of its first context: asking again returns the same object, and
    // another or unknown kind returns null. None of these calls reaches the recorder, as the list
    // checked below shows.
    EXPECT_EQ(eval("game.getContext('2d') === g && game.getContext('webgl') === null && game.getContext('3d') === null"), "true");
    eval("var a = ostrel_native.createCanvas(false); a.getContext('webgl', { stencil: true, alpha: false });"
         "var b = ostrel_native.createCanvas(false); b.getContext('experimental-webgl');");
    // Both WebGL names map to kind 1. Without attributes the bits are 7; turning alpha off takes
    // away 1 and turning stencil on adds 8, which gives 14.
    EXPECT_EQ(eval("asked.join(' ')"), "1:14 1:7");
    // The main canvas's CSS box is where the screen shows it: the view.
    EXPECT_EQ(eval("ostrel_native.onResize(812, 375); [g.canvas === game, game.clientWidth, game.clientHeight].join()"),
        "true,812,375");
    EXPECT_EQ(eval("game.toTempFilePathSync({ width: -1 })"), "");
}

TEST_F(Canvas2DScriptTest, ElementStylesParseSizesTransformsAndColours)
{
    // The two handlers note what the style reports. Width is set twice to the same size, once with
    // a unit and once as a number, to show that a repeat reports nothing.
    eval("var style = document.style; var told = [];"
         "document.onWidthChanged = function (w) { told.push('width ' + w); };"
         "document.onTransformChanged = function (t) { told.push('transform ' + t); };"
         "style.width = '120px'; style.width = 120; style.height = 'auto'; style.left = 7.9;"
         "style.transform = 'matrix(2, 0, 0, 3, 10, 20)'; style.color = 'rgba(255, 0, 0, 0.5)'; style.verticalAlign = 'middle';");
    // Sizes read back as whole pixels with a unit: 7.9 is cut to 7px and 'auto' becomes 0px.
    // `right` was never set and prints as empty, as join does for undefined, null and an empty
    // string alike.
    EXPECT_EQ(eval("[style.width, typeof style.width, style.height, style.left, style.right, style.getVerticalAlignType()].join('|')"),
        "120px|string|0px|7px||2");
    EXPECT_EQ(eval("told.join('|')"), "width 120|transform matrix(2, 0, 0, 3, 10, 20)");
    // Of the six matrix values only the first, fourth, fifth and sixth are kept, as scale and
    // offset.
    EXPECT_EQ(eval("JSON.stringify(style.transformInfo)"), "{\"scaleX\":2,\"scaleY\":3,\"x\":10,\"y\":20}");
    // The colour is packed with red in the top byte and alpha in the lowest, where 0.5 becomes
    // 0x80.
    EXPECT_EQ(eval("style.colorValue.toString(16)"), "ff000080");
    EXPECT_EQ(eval("style.transform = 'scale(0.5, 4)'; [style.transformInfo.scaleX, style.transformInfo.scaleY, style['transform-origin']].join()"),
        "0.5,4,");
}

// Also pins the arithmetic of the main canvas's box: in a view 812 wide, a left offset of 31 is
// taken off both sides, so the width is 812 - 2 * 31 = 750 and the right edge 31 + 750 = 781. The
// top stays 0 and the height is the full 375.
TEST_F(Canvas2DScriptTest, TheCanvasMadeAsMainStaysTheMainCanvas)
{
    // The helpers made `game` with createCanvas(true).
    EXPECT_EQ(eval("var extra = ostrel_native.createCanvas(false); ostrel_native.markMainCanvas(extra)"), "false");
    // A canvas that is not the main one gets no width handler when it is added to the document.
    EXPECT_EQ(eval("extra.onAddToDocument(); typeof extra.onWidthChanged"), "undefined");
    // Its box is the view less the offset its style gives on each side;
    // another canvas is at its own size.
    EXPECT_EQ(eval("ostrel_native.onResize(812, 375); ostrel_native.setCanvasStyleLeft(31);"
                   "var rect = game.getBoundingClientRect();"
                   "[rect.left, rect.x, rect.top, rect.width, rect.height, rect.right, rect.bottom].join()"),
        "31,31,0,750,375,781,375");
    // The style offset belongs to the main canvas, so this one starts at 0 and reports the 40 by
    // 30 it was given.
    EXPECT_EQ(eval("extra.width = 40; extra.height = 30; var own = extra.getBoundingClientRect();"
                   "[own.left, own.width, own.height, extra.clientWidth].join()"),
        "0,40,30,40");
}

} // namespace
} // namespace ostrel::test
