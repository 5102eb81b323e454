/*
 * Checks typing, composition, Return, touches, drawing and measuring of a single-line text field.
 * The input tests call the field directly or send a newline through the shared Application, then
 * compare the text and the change notifications. The drawing tests put the field in a white window
 * and judge its snapshots by counting pixels or by reducing them to a string of ink columns, so no
 * stored pictures are needed. The first responder outlives a single field's test steps, so tests
 * that begin editing also resign.
 */
#include "os/ui/Application.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// A step of keyboard input: text to insert, or a Backspace.
struct Key {
    // Not read when backspace is set.
    std::string text;
    bool backspace = false;
};
const Key kBackspace{"", true};

TEST(TextField, TypingAndBackspaceWorkOnWholeComposedCharacters)
{
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::string expected;
    };
    // One Backspace must remove a whole visible character, however many code points it has: the
    // family is three emoji and two joiners, and all five go at once. Four regional indicators
    // pair up as two flags, so only the last pair goes.
    const std::vector<Case> cases = {
        {"latin", {{"ab"}, {"c"}, kBackspace}, "ab"},
        {"chinese", {{"你好"}, kBackspace}, "你"},
        {"accent as two code points", {{"cafe\u0301"}, kBackspace}, "caf"},
        {"emoji family joined by ZWJ", {{"a\U0001F468\u200D\U0001F469\u200D\U0001F467"}, kBackspace}, "a"},
        {"emoji with skin tone", {{"x\U0001F44D\U0001F3FD"}, kBackspace}, "x"},
        {"two flags", {{"\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5"}, kBackspace}, "\U0001F1E8\U0001F1F3"},
        {"backspace on empty text", {kBackspace, {"a"}, kBackspace, kBackspace}, ""},
        {"bytes that are not UTF-8", {{"a\xff"}}, "a\uFFFD"},
        // Each stray byte became a replacement character of its own.
        {"a cut-off sequence", {{"b\xe4\xbd"}, kBackspace}, "b\uFFFD"},
    };
    for (const Case& row : cases) {
        auto field = std::make_shared<TextField>();
        int changes = 0;
        field->setTextDidChangeHandler([&](TextField&) { ++changes; });
        int expectedChanges = 0;
        std::string shadow;
        for (const Key& key : row.keys) {
            // Worked out before the shadow is refreshed, so it looks at the text the key acts on.
            // In the row "backspace on empty text" the four keys give no, yes, yes, no: two
            // notifications.
            const bool changed = key.backspace ? !shadow.empty() : !key.text.empty();
            if (key.backspace)
                field->deleteBackward();
            else
                field->insertText(key.text);
            // Copied from the field and not computed here, so a Backspace is expected to notify
            // exactly when the field held text before it.
            shadow = field->text();
            expectedChanges += changed ? 1 : 0;
        }
        EXPECT_EQ(field->text(), row.expected) << row.name;
        EXPECT_EQ(changes, expectedChanges) << row.name;
    }
}

TEST(TextField, MarkedTextIsShownUntilCommittedOrReplaced)
{
    auto field = std::make_shared<TextField>();
    std::vector<std::string> seen;
    // Stores the text as the handler sees it, which proves that the field is already updated when
    // it notifies.
    field->setTextDidChangeHandler([&](TextField& f) { seen.push_back(f.text()); });
    field->setText("我");
    EXPECT_TRUE(seen.empty()) << "setText is no keyboard change";

    field->setMarkedText("n");
    field->setMarkedText("ni");
    EXPECT_TRUE(field->hasMarkedText());
    EXPECT_EQ(field->text(), "我ni");
    // Backspace during a composition edits the composition.
    field->deleteBackward();
    EXPECT_EQ(field->text(), "我n");
    // What the input method commits replaces what it composed.
    field->insertText("你");
    EXPECT_FALSE(field->hasMarkedText());
    EXPECT_EQ(field->text(), "我你");
    // An empty composition ends it without inserting.
    field->setMarkedText("h");
    field->setMarkedText("");
    EXPECT_FALSE(field->hasMarkedText());
    EXPECT_EQ(field->text(), "我你");
    // unmarkText keeps the composition as typed text.
    field->setMarkedText("好");
    // The text stays the same, so this adds no entry to the list of changes; the following
    // Backspace then removes the character like any typed one.
    field->unmarkText();
    EXPECT_FALSE(field->hasMarkedText());
    field->deleteBackward();
    EXPECT_EQ(field->text(), "我你");
    // One entry for each change of composed, committed or deleted text. The eight entries match
    // the nine keyboard-side calls after setText, less unmarkText.
    EXPECT_EQ(seen, (std::vector<std::string>{"我n", "我ni", "我n", "我你", "我你h", "我你", "我你好", "我你"}));
    // setText ends a composition silently.
    field->setMarkedText("z");
    // Marking "z" has just notified, so the list is emptied to show that setText itself stays
    // silent.
    seen.clear();
    field->setText("new");
    EXPECT_FALSE(field->hasMarkedText());
    EXPECT_EQ(field->text(), "new");
    EXPECT_TRUE(seen.empty());
}

TEST(TextField, ReturnAsksTheHandlerOrResigns)
{
    struct Case {
        const char* name;
        bool enablesAutomatically;
        std::string text;
        bool hasHandler;
        int expectedHandlerCalls;
        bool expectedEditing;
    };
    // Blocking comes first: with the automatic option on and no text, neither the handler is asked
    // nor does the field resign. Otherwise a handler, if set, is called in place of resigning, and
    // the field keeps editing even though the handler returns true.
    const std::vector<Case> cases = {
        {"no handler resigns", false, "a", false, 0, false},
        {"no handler, empty text resigns", false, "", false, 0, false},
        {"handler decides, field stays", false, "a", true, 1, true},
        {"empty text blocks Return", true, "", true, 0, true},
        {"empty text blocks resigning", true, "", false, 0, true},
        {"text lets Return through", true, "a", true, 1, true},
    };
    for (const Case& row : cases) {
        auto field = std::make_shared<TextField>();
        field->setEnablesReturnKeyAutomatically(row.enablesAutomatically);
        field->setText(row.text);
        int calls = 0;
        if (row.hasHandler)
            field->setShouldReturnHandler([&](TextField&) { ++calls; return true; });
        ASSERT_TRUE(field->becomeFirstResponder()) << row.name;
        // Goes through the Application, as a keyboard's input would, to reach the first responder.
        // It reports true for blocked rows as well, so the result does not tell whether Return had
        // an effect.
        EXPECT_TRUE(Application::shared().insertText("\n")) << row.name;
        EXPECT_EQ(calls, row.expectedHandlerCalls) << row.name;
        EXPECT_EQ(field->isEditing(), row.expectedEditing) << row.name;
        EXPECT_EQ(field->text(), row.text) << row.name << ": Return inserts nothing";
        // Several rows leave the field editing; this frees the first responder before the field
        // goes out of scope.
        field->resignFirstResponder();
    }
}

// How many pixels in the rectangle are darker than mid-grey.
int darkPixels(const Surface& surface, const Rect& rect)
{
    int count = 0;
    for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y)
        for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
            const Color c = surface.pixelAt(x, y);
            // The channels run from 0 to 1, so 1.5 is half of the largest sum, 3. A pure blue sums
            // to 1 and counts as dark too, so a picture with a blue caret would raise the count.
            count += c.red + c.green + c.blue < 1.5 ? 1 : 0;
        }
    return count;
}

class TextFieldDrawing : public ::testing::Test {
protected:
    TextFieldDrawing()
    {
        window->setBackgroundColor(Color::whiteColor());
        window->addSubview(field);
    }

    // At scale 1 a point is a pixel, so view coordinates can be used directly as pixel positions.
    Surface snapshot() { return window->snapshot(1); }
    // The columns of the field that hold ink, as a string of '#' and '.'.
    std::string inkColumns(const Surface& surface)
    {
        // Character x stands for column x, so find gives the leftmost inked column and rfind the
        // rightmost.
        std::string columns;
        for (int x = 0; x < 200; ++x) {
            bool ink = false;
            // Covers the rows of the field, 10 to 49, and stops at the first ink in a column.
            for (int y = 10; y < 50 && !ink; ++y)
                ink = !test::colorNear(surface.pixelAt(x, y), Color::whiteColor(), 0.05);
            columns += ink ? '#' : '.';
        }
        return columns;
    }

    // The screen reaches below the window, so the keyboard a tap raises
    // rises there and not over the fields.
    test::ScreenScope screen{{200, 300}, 1};
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 200, 60});
    std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect{0, 10, 200, 40});
};

TEST_F(TextFieldDrawing, ATapBeginsEditingAndATapThatLeavesDoesNot)
{
    window->makeKeyAndVisible();
    // Lies directly below the field, so a point at y 55 is outside the field but inside another
    // view that can edit.
    auto textView = std::make_shared<TextView>(Rect{0, 50, 200, 10});
    window->addSubview(textView);

    // Pressed on the field but lifted outside it: nothing.
    Application::shared().sendTouch(1, TouchPhase::Began, {20, 20}, 1);
    // Same touch id as the press above, so this ends that touch instead of starting a new one.
    Application::shared().sendTouch(1, TouchPhase::Ended, {20, 55}, 2);
    EXPECT_FALSE(field->isFirstResponder());

    test::tapAt({20, 20});
    EXPECT_TRUE(field->isFirstResponder());
    // There is one first responder, so giving it to the text view must take it from the field.
    test::tapAt({20, 55});
    EXPECT_TRUE(textView->isFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    textView->resignFirstResponder();
}

TEST_F(TextFieldDrawing, TextDrawsInTheWindowWithACaretWhileEditing)
{
    const Rect area{0, 10, 200, 40};
    EXPECT_EQ(darkPixels(snapshot(), area), 0);
    field->setText("Hello 你好");
    const Surface drawn = snapshot();
    EXPECT_GT(darkPixels(drawn, area), 40);
    EXPECT_EQ(darkPixels(drawn, {0, 0, 200, 10}), 0) << "nothing outside the field";
    // The text begins after the left inset.
    EXPECT_GE(inkColumns(drawn).find('#'), 5u);
    // A range and not an exact column, because the blank space at the left of the first glyph
    // depends on the font.
    EXPECT_LT(inkColumns(drawn).find('#'), 12u);

    // Editing adds a blue caret right after the text.
    ASSERT_TRUE(field->becomeFirstResponder());
    const Surface editing = snapshot();
    int blue = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 0; x < 200; ++x) {
            const Color c = editing.pixelAt(x, y);
            blue += c.blue > 0.9 && c.red < 0.3 ? 1 : 0;
        }
    EXPECT_GT(blue, 10);
    // The caret is ink as well, so it must push the last inked column beyond the end of the text.
    EXPECT_GT(inkColumns(editing).rfind('#'), inkColumns(drawn).rfind('#'));
    // Removes the caret, which could otherwise be the ink found near the right edge below.
    field->resignFirstResponder();

    // Text too long for the field keeps its end in view.
    field->setText(std::string(60, 'W').append("end"));
    const std::string columns = inkColumns(snapshot());
    // Checked apart from the next line because rfind on a blank picture returns npos, a huge
    // number that would pass the test for more than 180.
    EXPECT_NE(columns.find('#'), std::string::npos);
    EXPECT_GT(columns.rfind('#'), 180u);
}

TEST_F(TextFieldDrawing, SecureEntryDrawsOneDotPerComposedCharacter)
{
    // Each row draws as the plain text of that many dots.
    const std::vector<std::pair<std::string, int>> cases = {
        {"abc", 3},
        {"你好", 2},
        {"e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},
    };
    for (const auto& [secret, dots] : cases) {
        std::string expected;
        for (int i = 0; i < dots; ++i)
            expected += "\u2022";
        // The previous row left secure entry on; it must be off while the dots are drawn as
        // ordinary text for reference.
        field->setSecureTextEntry(false);
        field->setText(expected);
        const std::string dotColumns = inkColumns(snapshot());
        field->setSecureTextEntry(true);
        field->setText(secret);
        EXPECT_EQ(inkColumns(snapshot()), dotColumns) << secret;
        // Only the drawing is masked; the stored text stays readable to the program.
        EXPECT_EQ(field->text(), secret);
    }
    // The plain text itself looks different.
    field->setSecureTextEntry(false);
    field->setText("abc");
    const std::string plain = inkColumns(snapshot());
    field->setSecureTextEntry(true);
    EXPECT_NE(inkColumns(snapshot()), plain);
}

TEST_F(TextFieldDrawing, MarkedTextIsUnderlined)
{
    // Pixels touched by ink, faint edges included.
    auto inked = [](const Surface& surface) {
        int count = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 0; x < 200; ++x)
                count += test::colorNear(surface.pixelAt(x, y), Color::whiteColor(), 0.05) ? 0 : 1;
        return count;
    };
    field->setText("ab");
    // The field is not editing in this test, so no caret adds to either count.
    const int committed = inked(snapshot());
    field->setText("a");
    field->setMarkedText("b");
    // Same glyphs; the composition adds a line under the "b".
    EXPECT_GT(inked(snapshot()), committed + 5);
    field->unmarkText();
    // Exact equality: dropping the mark must remove the line and leave the glyphs where they were.
    EXPECT_EQ(inked(snapshot()), committed);
}

TEST(TextField, SizeThatFitsMeasuresOneLineOfText)
{
    TextField field;
    field.setFont(Font::systemFont(20));
    // The size without text is the baseline; subtracting its width later cancels whatever fixed
    // room the field adds at the sides.
    const Size empty = field.sizeThatFits({});
    EXPECT_EQ(empty.height, 24) << "one line of a 20-point font";
    field.setText("你好世界");
    const Size fitted = field.sizeThatFits({});
    // Four characters of 20 points each make 80; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(fitted.width - empty.width, 80, 1.0) << "four ideographs of one em each";
    EXPECT_EQ(fitted.height, empty.height);
}

} // namespace
} // namespace ui
