/*
 * Calls the core functions of `ostrel_native` from script and checks both their answers and the
 * platform state they change. Script goes in as text through `eval`, which hands the result back
 * as a string, so numbers and booleans are compared in their printed form. The other side of a
 * call is read from process-wide objects such as the screen, the pasteboard and the battery. These
 * outlive a test, so the fixture sets known device facts before the engine is initialised and
 * resets shared state afterwards.
 */
#include "engine/runtime/ScriptEngineTestSupport.h"

#include "engine/base/DeviceFacts.h"
#include "engine/base/StageMetrics.h"
#include "engine/runtime/CoreObject.h"
#include "os/foundation/Device.h"
#include "os/foundation/Pasteboard.h"
#include "os/ui/Application.h"
#include "os/ui/DeviceBattery.h"
#include "os/ui/Screen.h"

#include <string>

namespace ostrel::testing {
namespace {

// A script engine whose `ostrel_native` carries the core functions, on a
// device with known facts; every process-wide fact is put back afterwards.
class CoreObjectTest : public ScriptEngineTest {
protected:
    // The base fixture comes first and `engine.init()` last, so the device facts are in place
    // before the engine starts. The version number is reset after the new version text is stored,
    // so that no number from the old text is carried over.
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        foundation::Device& device = foundation::Device::current();
        device.setModel("iPhone");
        // Model and machine are separate facts: `getSystemInfo` gives the machine, "iPhone14,2",
        // as its model member, while `getPlatform` is expected to answer plain "iPhone".
        device.setMachine("iPhone14,2");
        device.setSystemName("iOS");
        device.setSystemVersion("16.4.1");
        device.setIdentifierForVendor("0A1B2C3D-0000-4000-8000-00000000ABCD");
        resetSystemVersionNumberForTesting();
        engine.init();
    }

    // Shared state goes back before the base fixture is torn down. A test that changes another
    // process-wide setting needs its reset here, or later tests in the same process start from the
    // changed value.
    void TearDown() override
    {
        foundation::Device& device = foundation::Device::current();
        device.setSystemVersion("16.0");
        resetSystemVersionNumberForTesting();
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        ui::Application::shared().setIdleTimerDisabled(false);
        ui::Screen::mainScreen().setBrightness(0.5f);
        // The clipboard test begins by expecting an empty text, so nothing copied may outlive a
        // test.
        foundation::Pasteboard::general()->clear();
        ui::DeviceBattery::current().setMonitoringEnabled(false);
        ui::DeviceBattery::current().setState(ui::BatteryState::Full);
        ui::DeviceBattery::current().setLevel(1.0f);
        CoreObject::setScreenFacts({});
        resetStageMetrics(nullptr);
        ScriptEngineTest::TearDown();
    }

    // Compares whole lines, prefix included: "JS:ERROR:error line" matches but "error line" alone
    // does not. An `EXPECT_FALSE` on it therefore rules out only that exact line.
    bool logged(const std::string& line) const
    {
        for (const std::string& text : logLines()) {
            if (text == line)
                return true;
        }
        return false;
    }
};

// The size and the sampled positions pin the order of the table: a function inserted in the middle
// shifts the later entries and fails here. The last index is 86 for 87 entries.
TEST_F(CoreObjectTest, InstallsTheWholeTableAsFunctionsInItsOrder)
{
    const auto table = CoreObject::functionTable();
    ASSERT_EQ(table.size(), 87u);
    EXPECT_STREQ(table[0].name, "getUserAgent");
    EXPECT_STREQ(table[42].name, "loadResource");
    EXPECT_STREQ(table[47].name, "addTimer");
    EXPECT_STREQ(table[63].name, "nrInit");
    EXPECT_STREQ(table[84].name, "getTextHeight");
    EXPECT_STREQ(table[85].name, "resolveUrl");
    EXPECT_STREQ(table[86].name, "setCanvasStyleTurn");
    // Builds the inside of a script array, 'getUserAgent','...', with a comma before each name but
    // the first.
    std::string names;
    for (const ScriptFunctionEntry& entry : table)
        names += std::string(names.empty() ? "" : ",") + "'" + entry.name + "'";
    // The script counts the names that are not functions. An absent member has the type
    // 'undefined', so it raises the count above 0 instead of throwing.
    EXPECT_EQ(eval("[" + names + "].filter(n => typeof ostrel_native[n] !== 'function').length"), "0");
}

// The dots of the version become underscores, 16.4.1 to 16_4_1, and the flag chooses between "CPU
// iPhone OS" and "CPU OS".
TEST_F(CoreObjectTest, UserAgentNamesTheDeviceKindAndVersion)
{
    EXPECT_EQ(CoreObject::userAgentFor("iPhone", true, "16.4.1"),
        "Mozilla/5.0 (iPhone; CPU iPhone OS 16_4_1 like Mac OS X) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/61.0.2883.95 Mobile Safari/537.36 OstrelNative");
    EXPECT_EQ(CoreObject::userAgentFor("iPad", false, "15.0"),
        "Mozilla/5.0 (iPad; CPU OS 15_0 like Mac OS X) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/61.0.2883.95 Mobile Safari/537.36 OstrelNative");
    EXPECT_EQ(eval("ostrel_native.getUserAgent()"), CoreObject::userAgent());
    EXPECT_EQ(eval("ostrel_native.getPlatform() + ' ' + ostrel_native.getVersion()"), "iPhone 1.1.2");
}

TEST_F(CoreObjectTest, SystemInfoIsCompactJsonInItsMemberOrder)
{
    // The answer is compared as text, so the member order and the ".0" of the sizes count. With
    // the third fact false there is no cutout member.
    CoreObject::setScreenFacts({ 375, 812, false, 0 });
    EXPECT_EQ(eval("ostrel_native.getSystemInfo()"),
        "{\"brand\":\"Apple\",\"model\":\"iPhone14,2\",\"platform\":\"ios\",\"system\":\"iOS 16.4.1\","
        "\"orientation\":\"portrait\",\"language\":\"zh\",\"physicalScreen\":{\"width\":375.0,\"height\":812.0},"
        "\"idfv\":\"0A1B2C3D-0000-4000-8000-00000000ABCD\"}");

    setOption("systemLanguage", "en");
    // The facts are read at the call, so new ones show without another `init`. With the third fact
    // true the cutout appears, with width 0 and the fourth fact, 47, as its height.
    CoreObject::setScreenFacts({ 390, 844, true, 47 });
    EXPECT_EQ(eval("var info = JSON.parse(ostrel_native.getSystemInfo()); info.language + ' ' + JSON.stringify(info.cutout)"),
        "en {\"width\":0,\"height\":47}");
    // `JSON.parse` turned 47.0 into 47 above; the raw text is searched to check that the decimals
    // are written.
    EXPECT_NE(eval("ostrel_native.getSystemInfo()").find("\"cutout\":{\"width\":0.0,\"height\":47.0}"), std::string::npos);
}

// Upside down and unknown both fall back to "portrait"; only the two landscape values have names
// of their own. The last row leaves the status bar in landscape, which `TearDown` undoes.
TEST_F(CoreObjectTest, SystemInfoOrientationFollowsTheStatusBar)
{
    struct Row {
        ui::InterfaceOrientation orientation;
        const char* name;
    };
    const Row rows[] = {
        { ui::InterfaceOrientation::Portrait, "portrait" },
        { ui::InterfaceOrientation::PortraitUpsideDown, "portrait" },
        { ui::InterfaceOrientation::Unknown, "portrait" },
        { ui::InterfaceOrientation::LandscapeLeft, "landscapeLeft" },
        { ui::InterfaceOrientation::LandscapeRight, "landscapeRight" },
    };
    for (const Row& row : rows) {
        ui::Application::shared().setStatusBarOrientation(row.orientation);
        EXPECT_EQ(eval("JSON.parse(ostrel_native.getSystemInfo()).orientation"), row.name) << static_cast<int>(row.orientation);
    }
}

TEST_F(CoreObjectTest, Base64EncodesOnlyLatin1AndDecodesToLatin1)
{
    struct Row {
        const char* text;
        bool encode;
        const char* expected;
    };
    // Text crosses the C++ side as UTF-8, but Base64 works on one byte per character. U+00E9
    // arrives as C3 A9 and is encoded as the single byte E9, giving "6Q=="; encoding the UTF-8
    // bytes would give "w6k=". One character above U+00FF empties the whole answer, even after a
    // valid "a".
    const Row rows[] = {
        { "hello", true, "aGVsbG8=" },
        { "\xC3\xA9", true, "6Q==" },       // U+00E9 is one byte
        { "a\xE4\xB8\xAD", true, "" },      // U+4E2D does not fit a byte
        { "\xF0\x9F\x98\x80", true, "" },   // neither does an emoji
        { "", true, "" },
        { "aGVsbG8=", false, "hello" },
        { "6Q==", false, "\xC3\xA9" },
        { "", false, "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CoreObject::btoaAtob(row.text, row.encode), row.expected) << row.text << " " << row.encode;

    // The round trip covers all 256 byte values from script. It includes U+0000, so a text cut at
    // its first zero would fail.
    EXPECT_EQ(eval("var all = ''; for (var i = 0; i < 256; ++i) all += String.fromCharCode(i);"
                   "ostrel_native.btoa_atob(ostrel_native.btoa_atob(all, true), false) === all"),
        "true");
}

TEST_F(CoreObjectTest, ScreenBrightnessIsKeptBetweenATenthAndOne)
{
    struct Row {
        const char* value;
        float expected;
    };
    // Values are limited to the range 0.1 to 1. NaN compares false with everything, so a limit
    // written with plain comparisons may let it through; here it must end at 0.1, as must 'x',
    // which converts to NaN.
    const Row rows[] = { { "0", 0.1f }, { "NaN", 0.1f }, { "0.05", 0.1f }, { "-3", 0.1f }, { "2", 1.0f }, { "0.5", 0.5f }, { "'x'", 0.1f } };
    for (const Row& row : rows) {
        eval(std::string("ostrel_native.setScreenBrightness(") + row.value + ")");
        EXPECT_FLOAT_EQ(ui::Screen::mainScreen().brightness(), row.expected) << row.value;
        EXPECT_FLOAT_EQ(std::stof(eval("ostrel_native.getScreenBrightness()")), row.expected) << row.value;
    }
}

// The name is matched exactly, letter case included.
TEST_F(CoreObjectTest, CapabilityIsTrueExactlyForPromise)
{
    EXPECT_EQ(eval("[ 'Promise', 'promise', 'PROMISE', '', 'WebGL' ].map(n => ostrel_native.capability(n)).join()"),
        "true,false,false,false,false");
}

TEST_F(CoreObjectTest, ClipboardHoldsTheLastTextAndIsEmptyWithoutOne)
{
    // `JSON.stringify` shows the empty text as two quotes, which tells it apart from null and
    // undefined.
    EXPECT_EQ(eval("JSON.stringify(ostrel_native.getClipboardData())"), "\"\"");
    EXPECT_EQ(eval("ostrel_native.setClipboardData('copied \u4e2d')"), "true");
    EXPECT_EQ(foundation::Pasteboard::general()->string().value_or(""), "copied \xE4\xB8\xAD");
    EXPECT_EQ(eval("ostrel_native.getClipboardData()"), "copied \xE4\xB8\xAD");
}

TEST_F(CoreObjectTest, BatteryInfoTurnsMonitoringOnAndAnswersAtOnce)
{
    ui::DeviceBattery& battery = ui::DeviceBattery::current();
    struct Row {
        float level;
        ui::BatteryState state;
        const char* expected;
    };
    // The level is a rounded percentage: 0.375 is 37.5 and becomes 38.0. An unknown level of -1 is
    // passed on as -100.0, and a full battery counts as charging.
    const Row rows[] = {
        { 0.5f, ui::BatteryState::Unplugged, "{\"level\":50.0,\"isCharging\":false}" },
        { 1.0f, ui::BatteryState::Full, "{\"level\":100.0,\"isCharging\":true}" },
        { 0.375f, ui::BatteryState::Charging, "{\"level\":38.0,\"isCharging\":true}" },
        { -1.0f, ui::BatteryState::Unknown, "{\"level\":-100.0,\"isCharging\":false}" },
    };
    for (const Row& row : rows) {
        battery.setLevel(row.level);
        battery.setState(row.state);
        // `got` is the last expression, read right after the call, so the callback must have run
        // before `getBatteryInfo` returned. Setting it to null first keeps the answer of the
        // previous row from passing.
        EXPECT_EQ(eval("var got = null; ostrel_native.getBatteryInfo({ onSuccess: function(json) { got = json; } }, false); got"),
            row.expected);
        EXPECT_TRUE(battery.isMonitoringEnabled());
    }
}

TEST_F(CoreObjectTest, KeepScreenOnSwitchesTheIdleTimer)
{
    // The sense is inverted: keeping the screen on means disabling the idle timer.
    eval("ostrel_native.setKeepScreenOn(true)");
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
    eval("ostrel_native.setKeepScreenOn(false)");
    EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
}

TEST_F(CoreObjectTest, GetOptionGivesTheTextOrNull)
{
    setOption("app.name", "demo");
    // An option that is not set gives null, which the string concatenation prints as "null".
    EXPECT_EQ(eval("ostrel_native.getOption('app.name') + ' ' + ostrel_native.getOption('nothing')"), "demo null");
}

TEST_F(CoreObjectTest, LogWritesScriptLevelsWhateverTheMinimum)
{
    // The minimum is set to error, yet the debug line from script must still be written. Levels 0
    // and 3 are accepted, while 4 and -1 lie outside the range and write nothing.
    setLogLevel(kLogError);
    eval("ostrel_native.log(0, 'debug line'); ostrel_native.log(3, 'error line'); ostrel_native.log(4, 'dropped');"
         "ostrel_native.log(-1, 'dropped')");
    EXPECT_TRUE(logged("JS:DEBUG:debug line"));
    EXPECT_TRUE(logged("JS:ERROR:error line"));
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find("dropped"), std::string::npos) << line;
}

TEST_F(CoreObjectTest, FunctionsWaitingForTheirServiceLogTheirNameAtError)
{
    const char* names[] = { "vibrate", "onNetworkStatusChange" };
    for (const char* name : names) {
        // `typeof` applies to the answer of the call, not to the function.
        EXPECT_EQ(eval(std::string("typeof ostrel_native.") + name + "(1)"), "undefined") << name;
        EXPECT_TRUE(logged(std::string("ERROR:OstrelNative::") + name)) << name;
    }
    // This one answers an empty text instead of undefined, so a script can go on using the result
    // as a string.
    EXPECT_EQ(eval("JSON.stringify(ostrel_native.getNetworkType())"), "\"\"");
    EXPECT_TRUE(logged("ERROR:OstrelNative::getNetworkType"));
}

TEST_F(CoreObjectTest, FrameRateOfZeroOrLessChangesNothing)
{
    eval("ostrel_native.setFrameRate(0); ostrel_native.setFrameRate(-30)");
    EXPECT_FALSE(logged("ERROR:OstrelNative::setFrameRate"));
}

TEST_F(CoreObjectTest, CanvasStyleFunctionsReachTheStageMetrics)
{
    // Width and height lose their sign and fraction, -200 to 200 and 150.9 to 150, while top keeps
    // its sign. The last two arguments of the scale call are x and y.
    eval("ostrel_native.setCanvasStyleWidth(-200); ostrel_native.setCanvasStyleHeight(150.9);"
         "ostrel_native.setCanvasStyleLeft(12); ostrel_native.setCanvasStyleTop(-4);"
         "ostrel_native.nrSetCanvasScaleFactor(9, 2, 0.5)");
    EXPECT_EQ(eval("[ostrel_native.getCanvasStyleWidth(), ostrel_native.getCanvasStyleHeight(),"
                   " ostrel_native.getCanvasStyleLeft(), ostrel_native.getCanvasStyleTop()].join()"),
        "200,150,12,-4");
    EXPECT_FLOAT_EQ(stageCanvasScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(stageCanvasScaleY(), 0.5f);
    // The canvas scale of 2 by 0.5 does not show in the pixel ratio.
    EXPECT_EQ(eval("ostrel_native.getDevicePixelRatio()"), "1");
}

TEST_F(CoreObjectTest, RequireSourceGivesTheValueOfTheSource)
{
    // The source needs no return: the value of its last expression is the answer. A source that
    // throws yields undefined.
    EXPECT_EQ(eval("ostrel_native.requireSource('6 * 7', 'answer.js')"), "42");
    EXPECT_EQ(eval("typeof ostrel_native.requireSource('throw new Error(\"bad\")', 'bad.js')"), "undefined");
}

} // namespace
} // namespace ostrel::testing
