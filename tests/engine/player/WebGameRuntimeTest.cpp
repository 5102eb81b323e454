/*
 * Runs the compiled built-in scripts inside a started runtime and checks them from two sides: from
 * script through eval, and from native code through the captured log and the label of the FPS
 * board's log. The base fixture sets the script source, starts the context and launches the game,
 * in that order, so a test body begins with the browser environment in place. The second fixture
 * puts a screen size and a board on its own view around the same launch. Globals made by one eval
 * are still there for the next, and the tests build on that.
 */
#include "engine/player/PlayerTestFixture.h"
#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/FpsBoard.h"
#include "engine/runtime/FpsLog.h"
#include "os/ui/Label.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace ostrel::testing {
namespace {

// The compiled built-in scripts in a started runtime with the real
// `ostrel_native`: the launch evaluates them and the frame tick calls their
// hooks.
class WebGameRuntimeTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        // Must come before launchGame(), which evaluates the scripts from this source. The source
        // is held by pointer, so the object behind it is a fixture member rather than a local of
        // SetUp().
        NativeContext::setBuiltinScriptSource(&m_compiled);
        MediaSystem::setAudioEngineFactory({});
        startContext(0);
        context->launchGame();
    }

    // Counts lines, not matches: a line that holds the text twice counts once.
    size_t countLines(const std::string& text) const
    {
        const std::vector<std::string> lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    BuiltinScripts m_compiled;
};

TEST_F(WebGameRuntimeTest, TheLaunchInstallsTheBrowserEnvironment)
{
    // Joining the checks into one string shows a wrong entry by its position. The second entry is
    // true only if window is the global object itself, not a separate object that copies its
    // members.
    EXPECT_EQ(eval("[typeof DOMParser, window === this, typeof document.querySelector, typeof Node.prototype.addEventListener,"
                   " document instanceof Node, typeof innerWidth, typeof navigator.userAgent,"
                   " typeof ostrel_native.launch, typeof ostrel_native.onTick, typeof ostrel_native.onTouch].join()"),
        "function,true,function,function,true,number,string,function,function,function");
    EXPECT_EQ(eval("new DOMParser().parseFromString('<r a=\"1\"/>', 'text/xml').documentElement.getAttribute('a')"), "1");
    EXPECT_EQ(countLines("load ostrel://native/"), 0u) << ::testing::PrintToString(log.lines());
}

TEST_F(WebGameRuntimeTest, FramesRunAnimationCallbacksAndReportARejectionOnce)
{
    // The callback does not ask for another frame, so the first tick uses it up and the second
    // must leave frames at 1. The second tick also gives the unhandled rejection a chance to be
    // reported again, which the count of 1 rules out.
    eval("var frames = 0; requestAnimationFrame(function () { frames += 1; });"
         "Promise.reject(new Error('never handled'));");
    (void)context->tick(0.016f);
    (void)context->tick(0.016f);
    EXPECT_EQ(eval("frames"), "1");
    EXPECT_EQ(countLines("Uncaught (in promise): Error: never handled"), 1u) << ::testing::PrintToString(log.lines());
}

TEST_F(WebGameRuntimeTest, ImageDataPastTheLimitIsRefusedByNameBeforeItIsMade)
{
    // The closing void 0 gives the script a known value, so the assertion fails if the setup does
    // not run to its end. attempt() returns either the byte length or the error as text, which
    // lets one table hold both outcomes.
    ASSERT_EQ(eval("var ctx = document.createElement('canvas').getContext('2d');"
                   "function attempt(w, h) { try { return ctx.getImageData(0, 0, w, h).data.length; }"
                   "  catch (e) { return e.name + ': ' + e.message; } } void 0"),
        "undefined");
    // 46341 x 46341 x 4 bytes passes 2^33; 65536 x 65536 x 4 wraps round to
    // 0 in 32 bits; 2^32 + 4 is no 32-bit integer at all.
    const struct {
        // Kept as script text so that 4294967300 reaches getImageData as a script number, not
        // already cut down by a C++ integer type.
        const char* size;
        const char* result;
    } rows[] = {
        { "46341, 46341", "RangeError: getImageData of 46341 x 46341 pixels needs more bytes than "
                          "canvas.maxImageDataBytes allows (268435456)" },
        { "65536, 65536", "RangeError: getImageData of 65536 x 65536 pixels needs more bytes than "
                          "canvas.maxImageDataBytes allows (268435456)" },
        { "4294967300, 1", "RangeError: getImageData of 2147483647 x 1 pixels needs more bytes than "
                           "canvas.maxImageDataBytes allows (268435456)" },
        { "8193, 8192", "RangeError: getImageData of 8193 x 8192 pixels needs more bytes than "
                        "canvas.maxImageDataBytes allows (268435456)" },
        { "2, 3", "24" },
    };
    // 8192 x 8192 x 4 is exactly 268435456, so the row with 8193 is over by one column of 32768
    // bytes. The width 4294967300 is reported as 2147483647: it is clamped, not wrapped to 4. The
    // last row, 2 x 3 x 4 = 24, shows that a small request still works after the refusals.
    for (const auto& row : rows)
        EXPECT_EQ(eval(std::string("attempt(") + row.size + ")"), row.result) << row.size;

    // The context made above meets the new limit, so the option counts at the time of the call.
    // The limit is inclusive: 4 x 4 x 4 = 64 passes, while 4 x 5 x 4 = 80 is refused.
    setOption("canvas.maxImageDataBytes", "64");
    EXPECT_EQ(eval("attempt(4, 4)"), "64");
    EXPECT_EQ(eval("attempt(4, 5)"), "RangeError: getImageData of 4 x 5 pixels needs more bytes than "
                                     "canvas.maxImageDataBytes allows (64)");
}

// A game framework with an FPS display that draws its figures and lines onto
// the stage, the way it would in a browser.
constexpr const char* kFramework = R"JS(
var drawn = [];
ostrel.DisplayObject = function DisplayObject() { this.children = []; };
ostrel.DisplayObject.prototype.addChild = function (child) { this.children.push(child); };
ostrel.FPSDisplay = function FPSDisplay(stage) {
  ostrel.DisplayObject.call(this);
  stage.addChild(this);
};
ostrel.FPSDisplay.prototype = Object.create(ostrel.DisplayObject.prototype);
['updateInfo', 'updateWarn', 'updateError'].forEach(function (name) {
  ostrel.FPSDisplay.prototype[name] = function (text) { drawn.push(name + ' ' + text); };
});
var stage = new ostrel.DisplayObject();
void 0;
)JS";

// The runtime with an FPS board on a view of its own.
class WebGameFpsDisplayTest : public WebGameRuntimeTest {
protected:
    void SetUp() override
    {
        configureMainScreen(812, 375, 2);
        // Clears any board that is already there, so the one made below on m_view is the board the
        // test reads.
        DARIzuduRaz::destroy();
        WebGameRuntimeTest::SetUp();
        DARIzuduRaz::initWithEnabled(true, *m_view);
    }

    void TearDown() override
    {
        // The board goes before the runtime and before m_view, which is released only with the
        // fixture.
        DARIzuduRaz::destroy();
        WebGameRuntimeTest::TearDown();
    }

    // Needs a live board, since current() is dereferenced unchecked; that holds between SetUp()
    // and TearDown().
    const ui::Label& logLabel() { return DARIzuduRaz::current()->fpsLog().label(); }

private:
    std::shared_ptr<ui::View> m_view = std::make_shared<ui::View>(ui::Rect(0, 0, 812, 375));
};

TEST_F(WebGameFpsDisplayTest, TheFrameworksFpsDisplaySendsItsLinesToTheBoardLog)
{
    ASSERT_EQ(eval(kFramework), "undefined");
    // The framework's own class stays until a canvas is initialised.
    EXPECT_EQ(eval("new ostrel.FPSDisplay(stage).updateInfo('early'); drawn.join()"), "updateInfo early");

    ASSERT_EQ(eval("typeof document.createElement('canvas')"), "object");
    // drawn keeps the single 'early' entry, so the three calls no longer reach the framework's own
    // methods. The object must still be a DisplayObject because the framework adds it to the stage
    // as a child.
    EXPECT_EQ(eval("var fps = new ostrel.FPSDisplay(stage);"
                   "fps.updateInfo('Draw calls: 12'); fps.updateWarn('slow frame'); fps.updateError('Network Error: x');"
                   "[fps instanceof ostrel.DisplayObject, drawn.length].join()"),
        "true,1")
        << "a display object that draws nothing";
    // Each call becomes one line with its own line break, in call order. The colour tells the
    // kinds apart: white for info, yellow for warnings, red for errors.
    EXPECT_EQ(logLabel().attributedText().string(), "Draw calls: 12\nslow frame\nNetwork Error: x\n");
    std::vector<std::optional<ui::Color>> colours;
    for (const auto& run : logLabel().attributedText().runs())
        colours.push_back(run.color);
    EXPECT_THAT(colours, ::testing::ElementsAre(ui::Color::whiteColor(), ui::Color::yellowColor(), ui::Color::redColor()));

    // Later canvases leave the class alone.
    eval("var Replaced = ostrel.FPSDisplay; ostrel.FPSDisplay = function Own() {}; document.createElement('canvas');");
    // The class is swapped once, at the first canvas. A swap at each canvas would overwrite Own
    // here.
    EXPECT_EQ(eval("ostrel.FPSDisplay.name"), "Own");
}

TEST_F(WebGameFpsDisplayTest, APageWithoutTheFrameworkKeepsItsCanvasAndLogsNothing)
{
    EXPECT_EQ(eval("var canvas = document.createElement('canvas'); canvas.getContext('2d') !== null"), "true");
    // The ostrel object exists without the framework, or this lookup would throw. Creating a
    // canvas must not add an FPSDisplay to it.
    EXPECT_EQ(eval("typeof ostrel.FPSDisplay"), "undefined");
    EXPECT_EQ(logLabel().attributedText().string(), "");
}

} // namespace
} // namespace ostrel::testing
