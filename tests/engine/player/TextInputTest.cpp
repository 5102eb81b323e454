/*
 * Drives text input from both ends: a test opens an edit through show() or a script, sends keys
 * through ui::Application to the first responder, and reads what the scripts were told. There are
 * two kinds of input: the box, a single-line or multi-line edit that reports through `notify`, and
 * the bar on top of the keyboard, which reports through `wxnotify`. Both land in one script array
 * that events() returns and empties, so an expectation covers only what happened since the last
 * read. The keyboard and the clock are shared by the process and have to be put back after each
 * test. The configuration parser is checked separately, without a player.
 */
#include "engine/input/TextInput.h"

#include "engine/base/PlatformUtils.h"
#include "engine/input/OstrelInputBoxIOS.h"
#include "engine/input/OstrelMultiLineEdit.h"
#include "engine/input/OstrelSingleLineEdit.h"
#include "engine/input/OstrelWXKeyboard.h"
#include "engine/input/TextInputConfig.h"
#include "engine/player/PlayerTestFixture.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/foundation/Clock.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Keyboard.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

using namespace std::chrono_literals;

namespace ostrel::testing {
namespace {

// A running player on an 812 x 375 point screen whose text input reports to
// script methods that log every event; the keyboard model is docked at its
// default height, and animations run on a manual clock.
class TextInputTest : public PlayerTest {
protected:
    // The clock and the keyboard are set before the player starts, so nothing in it sees real time
    // or another test's keyboard. The script methods come last because they need the engine. For
    // `notify`, 1 carries changed text and 2 the id of an edit that ended. For `wxnotify`, 1
    // carries the keyboard's top, 2 changed text, 3 a confirm and 4 the end of editing.
    void SetUp() override
    {
        PlayerTest::SetUp();
        foundation::setClock(&m_clock);
        resetKeyboard();
        startPlayer();
        ASSERT_NE(textInput().inputBox(), nullptr);
        ASSERT_NE(textInput().keyboardBar(), nullptr);
        eval("var events = [];"
             "var ti = ostrel_native.textInput;"
             "ti.notify = function (k, v) { events.push('notify ' + k + ' ' + v); };"
             "ti.wxnotify = function (k, v) { events.push('wxnotify ' + k + ' ' + v); };"
             "function take() { var e = events.join('|'); events = []; return e; }");
    }

    // The player goes first, while the manual clock is still in place. The clock must then be
    // unset, because the fixture's member it points to is about to be destroyed.
    void TearDown() override
    {
        PlayerTest::TearDown();
        resetKeyboard();
        foundation::setClock(nullptr);
    }

    // Runs before and after each test because the keyboard is one shared object; a height of 0
    // brings back its default.
    static void resetKeyboard()
    {
        ui::Keyboard::shared().setUndocked(false);
        ui::Keyboard::shared().setHeight(0);
    }

    // These helpers look their object up at each call and dereference it unchecked, so they may
    // only be used while the player exists. SetUp asserts the box and the bar for this reason.
    NativeContext& context() { return *OstrelNativePlayer_ios::getInstance()->getContext(); }
    TextInput& textInput() { return *context().textInput(); }
    OstrelInputBoxIOS& box() { return *textInput().inputBox(); }
    OstrelWXKeyboard& bar() { return *textInput().keyboardBar(); }
    ui::View& container() { return *OstrelNativePlayer_ios::getInstance()->rootView(); }

    // A result that is not tagged Raw becomes "<failed>", which no expectation here matches, so a
    // broken script shows up as a plain mismatch.
    std::string eval(const std::string& source)
    {
        ScriptEngine* engine = context().scriptEngine();
        ScriptValue result = engine->evaluate(source, "test.js");
        if (result.tag() != ScriptValueType::Raw)
            return "<failed>";
        return scriptValueToUtf8(engine->globalContext(), result.raw());
    }

    // Reading also empties the log; a call whose result is ignored discards what came before the
    // step under test.
    std::string events() { return eval("take()"); }

    // Types each character as its own key press.
    static void typeKeys(const std::string& keys)
    {
        for (size_t i = 0; i < keys.size();) {
            size_t length = 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character. For "日", which has three
            // bytes, the length grows from 1 to 3 and the character goes out as one key press.
            while (i + length < keys.size() && (static_cast<unsigned char>(keys[i + length]) & 0xC0) == 0x80)
                ++length;
            ui::Application::shared().insertText(keys.substr(i, length));
            i += length;
        }
    }

    // Lets every running animation end.
    void settle()
    {
        // The manual clock moves nowhere else, so animated positions are final only after this
        // call. Draining the run loop then runs what the end of an animation queued.
        m_clock.advance(2s);
        drainMainRunLoop();
    }

    // The keyboard's upper edge, with y growing downwards; the events carry it cut to an integer.
    static double keyboardTop() { return ui::Keyboard::shared().frame().minY(); }

private:
    foundation::ManualClock m_clock;
};

TEST_F(TextInputTest, SingleLineBoxAppliesItsLengthLimitToEveryChange)
{
    // The typed text goes in key by key, so the limit is applied to each change rather than to the
    // finished string.
    const struct {
        const char* config;
        const char* typed;
        const char* reported;
    } cases[] = {
        { R"({"maxLength":5})", "abcdef", "abcde" },
        // Composed characters count, not bytes.
        { R"({"maxLength":2})", "日本語", "日本" },
        { R"({"maxLength":-1})", "free", "free" },
        // Without a limit nothing may be typed: 0 admits no character.
        { R"({})", "x", "" },
        { "not json", "x", "" },
    };
    // Each row gets an id of its own, so the closing event proves that it names the edit just
    // ended and not an earlier one.
    int id = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.config);
        textInput().show(TextInput::kSingleLine, ++id, row.config);
        events();
        typeKeys(row.typed);
        const std::string all = events();
        // Events are joined with '|', and only the part after the last one matters here: the final
        // state. A refused key is reported as well, as typing "x" at limit 0 gives "notify 1 "
        // with no text.
        const std::string last = all.substr(all.rfind('|') == std::string::npos ? 0 : all.rfind('|') + 1);
        EXPECT_EQ(last, std::string("notify 1 ") + row.reported);
        EXPECT_EQ(box().singleLineEdit().text(), row.reported);
        textInput().hide();
        EXPECT_EQ(events(), "notify 2 " + std::to_string(id));
    }
}

TEST_F(TextInputTest, SingleLineBoxStartsWhereTheScriptSaysAndEndsByReturnTouchOrHide)
{
    // The colour is a plain number in RGB order: 16711680 is 0xFF0000, red.
    textInput().show(TextInput::kSingleLine, 7,
        R"({"x":10,"y":20,"w":200,"h":40,"text":"hi","font_size":16,"font_color":16711680,"textAlign":"right","inputType":"password","maxLength":8})");
    OstrelSingleLineEdit& edit = box().singleLineEdit();
    EXPECT_EQ(edit.superview(), &container());
    EXPECT_TRUE(edit.isFirstResponder());
    EXPECT_EQ(edit.frame(), ui::Rect(10, 20, 200, 40));
    EXPECT_EQ(edit.text(), "hi");
    EXPECT_EQ(edit.textColor(), ui::Color::redColor());
    EXPECT_EQ(edit.textAlignment(), ui::TextAlignment::Right);
    EXPECT_TRUE(edit.isSecureTextEntry());
    EXPECT_DOUBLE_EQ(edit.font().pointSize(), 16);
    // Opening an edit with a starting text is not a change and reports nothing.
    EXPECT_EQ(events(), "");

    // The script's text and colour change nothing it hears about.
    textInput().setText("set", 0x0000FF);
    EXPECT_EQ(edit.text(), "set");
    EXPECT_EQ(edit.textColor(), ui::Color::blueColor());
    // A single line keeps its frame.
    textInput().setBound(R"({"y":100,"height":90})");
    EXPECT_EQ(edit.frame(), ui::Rect(10, 20, 200, 40));
    EXPECT_EQ(events(), "");

    // Return inserts nothing and ends the edit.
    ui::Application::shared().insertText("\n");
    // The closing event carries the id from show(). The edit object leaves the container but keeps
    // its text.
    EXPECT_EQ(events(), "notify 2 7");
    EXPECT_EQ(edit.text(), "set");
    EXPECT_EQ(edit.superview(), nullptr);
    EXPECT_FALSE(edit.isFirstResponder());

    // A touch on the game ends an edit as well.
    textInput().show(TextInput::kSingleLine, 8, R"({"inputType":"tel"})");
    // The same edit object serves the next show, so settings of the earlier one, such as the
    // hidden password text, have to be reset.
    EXPECT_EQ(edit.keyboardType(), ui::KeyboardType::DecimalPad);
    EXPECT_FALSE(edit.isSecureTextEntry());
    auto touch = std::make_shared<ui::Touch>(nullptr, ui::Point { 5, 5 }, 1.0);
    // The touch goes straight to the GL view, without hit testing, so its position does not
    // matter.
    OstrelNativePlayer_ios::getInstance()->glView()->touchesBegan({ touch }, nullptr);
    EXPECT_EQ(events(), "notify 2 8");
    // The kind stays: hiding again has no edit to end.
    EXPECT_EQ(textInput().kind(), TextInput::kSingleLine);
    textInput().hide();
    EXPECT_EQ(events(), "");
}

TEST_F(TextInputTest, ComposingTextAtTheLimitStaysUntilCommitted)
{
    textInput().show(TextInput::kSingleLine, 1, R"({"maxLength":2})");
    typeKeys("ab");
    events();
    // Text being composed may exceed the limit for a while: the edit holds three characters,
    // "abか", but the script is told only the committed "ab".
    ui::Application::shared().setMarkedText("か");
    EXPECT_EQ(events(), "notify 1 ab");
    EXPECT_EQ(box().singleLineEdit().text(), "abか");
    // The commit replaces the composed "か" with "日". That makes "ab日", three characters against a
    // limit of 2, so it is cut back to "ab".
    ui::Application::shared().insertText("日");
    EXPECT_EQ(events(), "notify 1 ab");
    EXPECT_EQ(box().singleLineEdit().text(), "ab");
}

TEST_F(TextInputTest, MultiLineBoxTakesLineBreaksBoundsAndEndsTheOneBefore)
{
    textInput().show(TextInput::kSingleLine, 1, "{}");
    textInput().show(TextInput::kMultiLine, 2, R"({"x":5,"y":50,"w":300,"h":100,"font_size":20,"maxLength":1})");
    // Showing a second edit ends the first with its own id, 1; the new edit adds no event yet.
    EXPECT_EQ(events(), "notify 2 1");
    OstrelMultiLineEdit& edit = box().multiLineEdit();
    EXPECT_EQ(box().singleLineEdit().superview(), nullptr);
    EXPECT_EQ(edit.superview(), &container());
    EXPECT_TRUE(edit.isFirstResponder());
    EXPECT_EQ(edit.frame(), ui::Rect(5, 50, 300, 100));

    // No length limit, and return is a line break.
    typeKeys("ab\nc");
    // The limit of 1 in the configuration has no effect on this kind. The line break is reported
    // as a key of its own, as part of the whole text.
    EXPECT_EQ(events(), "notify 1 a|notify 1 ab|notify 1 ab\n|notify 1 ab\nc");
    EXPECT_TRUE(edit.isFirstResponder());

    textInput().setBound(R"({"y":80,"height":60})");
    // Only y and the height change, while x = 5 and the width of 300 stay. The key is "height"
    // here but "h" in the show configuration.
    EXPECT_EQ(edit.frame(), ui::Rect(5, 80, 300, 60));
    textInput().setText("new", 0x00FF00);
    EXPECT_EQ(edit.text(), "new");
    EXPECT_EQ(edit.textColor(), ui::Color::greenColor());
    EXPECT_EQ(events(), "");

    textInput().hide();
    EXPECT_EQ(events(), "notify 2 2");
}

TEST_F(TextInputTest, BoxKeepsAboveADockedKeyboardOnly)
{
    // Taken before any edit opens; the shifts below are measured from this position.
    const double rest = container().frame().minY();
    // The box's bottom with its margin is 300 + 30 + 5.
    textInput().show(TextInput::kSingleLine, 1, R"({"y":300,"h":30})");
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    // The game moves up by just enough for the box's margin to meet the keyboard, whose top is cut
    // to an integer first. The shift is negative, since that top lies above 335.
    EXPECT_DOUBLE_EQ(container().frame().minY(), rest + static_cast<int>(keyboardTop()) - 335);

    // A floating keyboard covers nothing the game must avoid.
    ui::Keyboard::shared().setUndocked(true);
    EXPECT_DOUBLE_EQ(container().frame().minY(), rest);
    ui::Keyboard::shared().setUndocked(false);
    EXPECT_DOUBLE_EQ(container().frame().minY(), rest + static_cast<int>(keyboardTop()) - 335);
    // A new report while the game is moved measures from its resting place.
    ui::Keyboard::shared().setHeight(100);
    // A docked keyboard 100 high on a 375 point screen has its top at 275, so the game sits at 275
    // - 335 = -60 from its resting place. Measuring from where it already stood would add the two
    // shifts together.
    EXPECT_DOUBLE_EQ(container().frame().minY(), rest + static_cast<int>(keyboardTop()) - 335);

    textInput().hide();
    EXPECT_DOUBLE_EQ(container().frame().minY(), rest);
    // A box above the keyboard moves nothing.
    textInput().show(TextInput::kSingleLine, 2, R"({"y":10,"h":30})");
    // This box ends at 10 + 30 + 5 = 45, well above the keyboard.
    EXPECT_DOUBLE_EQ(container().frame().minY(), rest);
}

TEST_F(TextInputTest, NewPlaceOfTheGameEndsTheEditOrTakesTheBarAway)
{
    std::shared_ptr<OstrelRTRootView> root = OstrelNativePlayer_ios::getInstance()->createNativeView(false);
    textInput().show(TextInput::kSingleLine, 4, "{}");
    configureMainScreen(375, 812, 2);
    // Changing the screen does not notify the view in this test, so the call is made by hand. An
    // open box edit ends with its usual closing event.
    root->onOrientationChanged();
    EXPECT_EQ(events(), "notify 2 4");
    EXPECT_FALSE(box().isEditing());

    textInput().show(TextInput::kKeyboardBar, 0, "{}");
    events();
    configureMainScreen(812, 375, 2);
    root->onOrientationChanged();
    // The bar reacts to the same change by leaving the container instead of moving to a new place.
    EXPECT_EQ(bar().superview(), nullptr);
}

TEST_F(TextInputTest, BarWithoutConfigurationIsASingleLineWithDefaultsThatCompletesOnReturn)
{
    // Called from the script with no third argument, so this also covers how a missing
    // configuration is handled; 3 is the kind that opens the bar.
    eval("ti.show(3, 0)");
    const double top = keyboardTop();
    EXPECT_EQ(events(), "wxnotify 1 " + std::to_string(static_cast<int>(top)));
    EXPECT_EQ(bar().superview(), &container());
    // The text view and the send button exist in this mode too, but have no superview. Tests must
    // look at the superview, not at the pointers, to learn which mode is in use.
    ASSERT_NE(bar().textField()->superview(), nullptr);
    EXPECT_EQ(bar().textView()->superview(), nullptr);
    EXPECT_EQ(bar().sendBtn()->superview(), nullptr);
    EXPECT_TRUE(bar().textField()->isFirstResponder());
    EXPECT_EQ(bar().textField()->returnKeyType(), ui::ReturnKeyType::Done);
    // The shown event comes at once, but the bar's frame is animated, so its place can be checked
    // only after this.
    settle();
    EXPECT_DOUBLE_EQ(bar().frame().maxY(), top);
    EXPECT_DOUBLE_EQ(bar().frame().width(), 812);

    // No limit by default; confirm then complete with the same text, and the
    // bar goes.
    typeKeys("hey");
    EXPECT_EQ(events(), "wxnotify 2 h|wxnotify 2 he|wxnotify 2 hey");
    ui::Application::shared().insertText("\n");
    // Without confirmHold, return both confirms and ends the editing, and the events must come in
    // that order.
    EXPECT_EQ(events(), "wxnotify 3 hey|wxnotify 4 hey");
    EXPECT_EQ(bar().superview(), nullptr);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    settle();
    // The bar has slid down to the bottom edge of the 375 point screen even though it is no longer
    // in the container.
    EXPECT_DOUBLE_EQ(bar().frame().maxY(), 375);
}

TEST_F(TextInputTest, BarConfigurationDecidesLimitReturnKeyAndHold)
{
    // The values are loose on purpose: the limit is a string, the flag is "yes" and the type is in
    // capitals. They are still read as 4, true and search.
    textInput().show(TextInput::kKeyboardBar, 0,
        R"({"defaultValue":"abcdef","maxLength":"4","confirmHold":"yes","confirmType":"SEARCH"})");
    events();
    EXPECT_EQ(bar().textField()->text(), "abcd");
    EXPECT_EQ(bar().textField()->returnKeyType(), ui::ReturnKeyType::Search);
    typeKeys("x");
    // The bar is already full, so the key changes nothing, yet the unchanged text is reported.
    EXPECT_EQ(events(), "wxnotify 2 abcd");

    // The script's text is cut too, and reported to nobody.
    textInput().setText("123456", 0xFF0000);
    EXPECT_EQ(bar().textField()->text(), "1234");
    EXPECT_EQ(events(), "");

    // With confirmHold the keyboard stays after a confirm.
    ui::Application::shared().insertText("\n");
    // Only the confirm is reported; the event for the end of editing has to wait until the bar
    // really goes.
    EXPECT_EQ(events(), "wxnotify 3 1234");
    EXPECT_TRUE(bar().textField()->isFirstResponder());
    EXPECT_EQ(bar().superview(), &container());

    // A bar stays when the game is touched; an empty configuration takes it
    // away, which completes its editing.
    auto touch = std::make_shared<ui::Touch>(nullptr, ui::Point { 5, 5 }, 1.0);
    OstrelNativePlayer_ios::getInstance()->glView()->touchesBegan({ touch }, nullptr);
    EXPECT_EQ(bar().superview(), &container());
    textInput().show(TextInput::kKeyboardBar, 0, "");
    // Taking the bar away reports the end of editing with the text it held, although nobody
    // pressed return again.
    EXPECT_EQ(events(), "wxnotify 4 1234");
    EXPECT_EQ(bar().superview(), nullptr);
}

TEST_F(TextInputTest, MultiLineBarGrowsToItsLineLimitAndSends)
{
    textInput().show(TextInput::kKeyboardBar, 0, R"({"multiple":true,"confirmType":"send"})");
    settle();
    events();
    EXPECT_EQ(bar().textField()->superview(), nullptr);
    ASSERT_EQ(bar().textView()->superview(), &bar());
    EXPECT_EQ(bar().sendBtn()->superview(), &bar());
    // The title depends on the system language, so it is compared with the localized string and
    // not with "Send" itself.
    EXPECT_EQ(bar().sendBtn()->title(), uikitLocalizedString("Send"));
    EXPECT_TRUE(bar().textView()->isFirstResponder());
    EXPECT_EQ(bar().maxLine(), 5);

    // Index 0 is the height with one line, so index i belongs to i + 1 lines and index 4 to the
    // limit of five.
    std::vector<double> heights;
    std::string text = "1";
    typeKeys("1");
    heights.push_back(bar().frame().height());
    for (int line = 2; line <= 8; ++line) {
        // Two key presses: the line break, then the digit.
        typeKeys("\n" + std::to_string(line));
        text += "\n" + std::to_string(line);
        heights.push_back(bar().frame().height());
        // At each step the button keeps the bar's full height and the line stays 10 points
        // shorter. The bottom edge stays on the keyboard, so the bar grows upwards, and it does so
        // without waiting for an animation.
        EXPECT_DOUBLE_EQ(bar().sendBtn()->frame().height(), bar().frame().height());
        EXPECT_DOUBLE_EQ(bar().line()->frame().height(), bar().frame().height() - 10);
        EXPECT_DOUBLE_EQ(bar().frame().maxY(), keyboardTop());
    }
    // Lines 1 to 5 each make it taller; from the sixth it scrolls instead.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_GT(heights[i], heights[i - 1]) << "line " << i + 1;
    for (size_t i = 5; i < heights.size(); ++i)
        EXPECT_DOUBLE_EQ(heights[i], heights[4]) << "line " << i + 1;
    const std::string typed = events();
    // Looks for one step in the middle, to show that text is reported with its line breaks while
    // typing.
    EXPECT_NE(typed.find("wxnotify 2 1\n2"), std::string::npos) << typed;

    bar().sendBtn()->sendTouchUpInside();
    // Return inserts a line break in this mode, so the button does the confirming. With no
    // confirmHold it also ends the editing, in the same order as return does on a single line.
    EXPECT_EQ(events(), "wxnotify 3 " + text + "|wxnotify 4 " + text);
    EXPECT_EQ(bar().superview(), nullptr);
    EXPECT_FALSE(bar().textView()->isFirstResponder());
}

TEST_F(TextInputTest, BarRestsOnTheScreenBottomOverAFloatingKeyboard)
{
    ui::Keyboard::shared().setUndocked(true);
    textInput().show(TextInput::kKeyboardBar, 0, "{}");
    // The shown event still tells where the keyboard is.
    EXPECT_EQ(events(), "wxnotify 1 " + std::to_string(static_cast<int>(keyboardTop())));
    settle();
    EXPECT_DOUBLE_EQ(bar().frame().maxY(), 375);
    // Docking the keyboard again, with no new show(), has to lift the bar back on top of it.
    ui::Keyboard::shared().setUndocked(false);
    settle();
    EXPECT_DOUBLE_EQ(bar().frame().maxY(), keyboardTop());
}

TEST_F(TextInputTest, BoxShownOverTheBarKeepsTheKeyboardAndTakesTheBarAway)
{
    // The bar has focus and a text when the box takes over, so its end must be reported without
    // ending the edit that replaces it.
    textInput().show(TextInput::kKeyboardBar, 0, R"({"defaultValue":"old"})");
    events();
    textInput().show(TextInput::kSingleLine, 9, R"({"maxLength":-1})");
    // The bar's editing completed; the new box edit goes on.
    EXPECT_EQ(events(), "wxnotify 4 old");
    EXPECT_EQ(bar().superview(), nullptr);
    EXPECT_TRUE(box().isEditing());
    EXPECT_TRUE(box().singleLineEdit().isFirstResponder());
    // The key arrives as `notify`, not `wxnotify`, which proves that the box and not the bar has
    // the focus.
    typeKeys("n");
    EXPECT_EQ(events(), "notify 1 n");
}

TEST_F(TextInputTest, SecondShowOfTheBarFindsTheKeyboardAlreadyUp)
{
    textInput().show(TextInput::kKeyboardBar, 0, "{}");
    settle();
    events();
    // The keyboard does not come up a second time, so the shown event cannot depend on that. The
    // exact match also shows that the first editing is not reported as completed.
    textInput().show(TextInput::kKeyboardBar, 0, R"({"defaultValue":"again"})");
    EXPECT_EQ(events(), "wxnotify 1 " + std::to_string(static_cast<int>(keyboardTop())));
    settle();
    EXPECT_DOUBLE_EQ(bar().frame().maxY(), keyboardTop());
    EXPECT_EQ(bar().textField()->text(), "again");
}

TEST_F(TextInputTest, ScriptClassRefusesNewAndForeignObjects)
{
    // Scripts get the one object the player made; the class itself cannot be used to create
    // another.
    EXPECT_EQ(eval("try { new ostrel_native.TextInput(); 'made' } catch (e) { String(e) }"),
        "TypeError: function is not a constructor");
    // A foreign `this` is ignored without an exception: the arguments would open an edit, but no
    // edit starts and the kind stays at none.
    EXPECT_EQ(eval("String(ti.show.call({}, 1, 1, '{}'))"), "undefined");
    EXPECT_FALSE(box().isEditing());
    EXPECT_EQ(textInput().kind(), TextInput::kNone);

    // The player's start already made the box, so a second call only logs a message.
    textInput().createInputBox();
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
        [](const std::string& line) { return line.find("repeated creation of InputBoxImp") != std::string::npos; }));
}

TEST(TextInputConfigTest, ReadsFlagsIntegersAndConfirmTypes)
{
    // A limit takes the leading digits of a string ("12px" is 12, "x" is 0) and drops a fraction
    // (3.9 is 3); a missing or boolean one means no limit, -1. Flags accept "TRUE", objects,
    // arrays and nonzero numbers. A default value that is not a string is dropped.
    const struct {
        const char* json;
        const char* defaultValue;
        int maxLength;
        bool multiple;
        bool confirmHold;
        // Names are matched whole and without regard to case: next is 1, search 2, go 3 and send
        // 4. An unknown name such as "done!" falls back to 0, as a missing one does.
        int confirmType;
    } cases[] = {
        { "undefined", "", -1, false, false, 0 },
        { "[1]", "", -1, false, false, 0 },
        { R"({"defaultValue":5,"maxLength":"12px","multiple":"TRUE","confirmHold":{},"confirmType":"Next"})", "", 12, true, true, 1 },
        { R"({"defaultValue":"d","maxLength":3.9,"multiple":0,"confirmHold":"no","confirmType":"go"})", "d", 3, false, false, 3 },
        { R"({"maxLength":true,"multiple":[],"confirmHold":2,"confirmType":"send"})", "", -1, true, true, 4 },
        { R"({"maxLength":"x","confirmType":"search"})", "", 0, false, false, 2 },
        { R"({"confirmType":"done!"})", "", -1, false, false, 0 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.json);
        // Input that is not JSON, or JSON that is not an object, gives the defaults, so a caller
        // needs no error path.
        const TextInputConfig config = TextInputConfig::parse(row.json);
        EXPECT_EQ(config.defaultValue, row.defaultValue);
        EXPECT_EQ(config.maxLength, row.maxLength);
        EXPECT_EQ(config.multiple, row.multiple);
        EXPECT_EQ(config.confirmHold, row.confirmHold);
        EXPECT_EQ(config.confirmType, row.confirmType);
    }
}

} // namespace
} // namespace ostrel::testing
