#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Surface.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// A 12-point line is 14.4 points tall; the container adds 8 above and below.
constexpr double kLine = 14.4;
constexpr double kInsets = 16;

TEST(TextView, ContentSizeGrowsWithLinesAndSpacing)
{
    auto view = std::make_shared<TextView>(Rect{0, 0, 120, 60});
    EXPECT_NEAR(view->contentSize().height, kInsets + kLine, 0.01) << "an empty text still has one line";
    EXPECT_EQ(view->contentSize().width, 120);
    EXPECT_NEAR(view->lineHeight(), kLine, 0.01);

    struct Case {
        const char* name;
        std::string text;
        double lineSpacing;
        double paragraphSpacing;
        double expectedHeight;
    };
    const std::vector<Case> cases = {
        {"one line", "abc", 0, 0, kInsets + kLine},
        {"a line break starts a line", "abc\n", 0, 0, kInsets + 2 * kLine},
        {"three paragraphs", "a\nb\nc", 0, 0, kInsets + 3 * kLine},
        {"line spacing between lines", "a\nb\nc", 4, 0, kInsets + 3 * kLine + 8},
        {"negative line spacing tightens", "a\nb\nc", -4, 0, kInsets + 3 * kLine - 8},
        {"paragraph spacing between paragraphs", "a\nb\nc", 0, 10, kInsets + 3 * kLine + 20},
        {"both", "a\nb", 2, 10, kInsets + 2 * kLine + 12},
    };
    for (const Case& row : cases) {
        view->setText(row.text);
        view->setLineSpacing(row.lineSpacing);
        view->setParagraphSpacing(row.paragraphSpacing);
        EXPECT_NEAR(view->contentSize().height, row.expectedHeight, 0.01) << row.name;
    }

    // A long paragraph wraps at the container's width: the bounds less the
    // insets and the line-fragment padding; wrapped lines of one paragraph
    // get the line spacing but no paragraph spacing.
    view->setLineSpacing(0);
    view->setParagraphSpacing(10);
    view->setText("one two three four five six seven eight nine ten eleven twelve");
    const double wrapped = view->contentSize().height - kInsets;
    EXPECT_GE(wrapped, 3 * kLine - 0.01);
    EXPECT_NEAR(std::fmod(wrapped + 0.001, kLine), 0, 0.01) << "no paragraph spacing inside a paragraph";
    view->setLineFragmentPadding(40);
    EXPECT_GT(view->contentSize().height - kInsets, wrapped);
}

TEST(TextView, ReturnInsertsALineBreakAndTypingScrollsToTheCaret)
{
    auto view = std::make_shared<TextView>(Rect{0, 0, 120, 50});
    int changes = 0;
    view->setTextDidChangeHandler([&](TextView&) { ++changes; });
    view->setEnablesReturnKeyAutomatically(true);
    ASSERT_TRUE(view->becomeFirstResponder());
    Application::shared().insertText("\n");
    EXPECT_EQ(view->text(), "") << "Return is off while the text is empty";
    EXPECT_EQ(changes, 0);

    Application::shared().insertText("第一");
    Application::shared().insertText("\n");
    EXPECT_EQ(view->text(), "第一\n");
    EXPECT_TRUE(view->isEditing()) << "Return does not end editing in a text view";
    EXPECT_EQ(view->contentOffset(), (Point{0, 0})) << "two lines still fit";

    for (int line = 0; line < 5; ++line)
        Application::shared().insertText("x\n");
    // The caret's line ends at the bottom of the bounds.
    const double caretBottom = 8 + 7 * kLine;
    EXPECT_NEAR(view->contentOffset().y, caretBottom - 50, 0.01);
    EXPECT_EQ(changes, 7);
    // Backspace removes the line break, a composed character at a time.
    Application::shared().deleteBackward();
    EXPECT_EQ(view->text(), "第一\nx\nx\nx\nx\nx");

    // Scrolling back to the caret from above and from below moves the least.
    view->setContentOffset({0, 500});
    view->scrollToCaret();
    EXPECT_NEAR(view->contentOffset().y, 8 + 5 * kLine, 0.01);
    view->setContentOffset({0, 0});
    view->scrollToCaret();
    EXPECT_NEAR(view->contentOffset().y, 8 + 6 * kLine - 50, 0.01);
    view->resignFirstResponder();
}

// A field that grows with its text as a chat's input does: one line high
// until the text wraps, then as high as its text up to three lines. At
// every step, whether the text came at once or in pieces, shrank or was
// emptied, the offset lies within the content and the caret shows whole;
// while all the text fits, its first line starts at the top.
TEST(TextView, TheOffsetStaysWithinTheContentAsTheViewGrowsShrinksAndEmpties)
{
    auto view = std::make_shared<TextView>(Rect {0, 0, 120, kInsets + kLine});
    const double highest = kInsets + 3 * kLine;
    const auto fit = [&] {
        // In steps, as a height animation reaches the new height.
        const double from = view->bounds().height();
        const double to = std::min(view->contentSize().height, highest);
        for (int step = 1; step <= 4; ++step)
            view->setFrame({0, 0, 120, from + (to - from) * step / 4});
    };
    const auto expectInContentWithTheCaretShown = [&](const char* step) {
        SCOPED_TRACE(step);
        const double offset = view->contentOffset().y;
        const double content = view->contentSize().height;
        const double height = view->bounds().height();
        EXPECT_GE(offset, 0);
        EXPECT_LE(offset, std::max(0.0, content - height) + 0.001);
        // The caret's line ends the text, the container's inset below it.
        const double caretBottom = content - 8 - offset;
        EXPECT_LE(caretBottom, height + 0.001);
        EXPECT_GE(caretBottom - kLine, -0.001);
        if (content <= height) {
            EXPECT_EQ(offset, 0) << "the first line starts at the top";
        }
    };
    ASSERT_TRUE(view->becomeFirstResponder());

    // Three lines at once: typing first scrolls the one-line field to the
    // caret, then the field grows to show them all.
    Application::shared().insertText("a\nb\nc");
    EXPECT_GT(view->contentOffset().y, 0);
    fit();
    expectInContentWithTheCaretShown("three lines at once");
    // Two more lines in pieces scroll within the highest field.
    Application::shared().insertText("\nd");
    fit();
    Application::shared().insertText("\ne");
    fit();
    expectInContentWithTheCaretShown("five lines in pieces");
    EXPECT_NEAR(view->contentOffset().y, 8 + 5 * kLine - highest, 0.01) << "the caret's line at the bottom";
    // Deleting back to two lines takes the scroll back, before and after the
    // field shrinks.
    for (int i = 0; i < 6; ++i)
        Application::shared().deleteBackward();
    EXPECT_EQ(view->text(), "a\nb");
    expectInContentWithTheCaretShown("deleted, still high");
    fit();
    expectInContentWithTheCaretShown("deleted and shrunk");
    // Emptied from outside (sent) at its highest: no scroll is left.
    Application::shared().insertText("\nc\nd\ne");
    fit();
    view->setText("");
    expectInContentWithTheCaretShown("emptied");
    fit();
    expectInContentWithTheCaretShown("emptied and shrunk");
    view->resignFirstResponder();

    // Not editing, the offset still comes back within the content; editing
    // again shows the caret.
    view->setText("a\nb\nc\nd\ne\nf");
    view->setContentOffset({0, 500});
    view->setFrame({0, 0, 120, highest});
    EXPECT_NEAR(view->contentOffset().y, view->contentSize().height - highest, 0.01);
    view->setContentOffset({0, 0});
    ASSERT_TRUE(view->becomeFirstResponder());
    expectInContentWithTheCaretShown("editing begins");
    view->resignFirstResponder();
}

TEST(TextView, TheChangeFilterSeesEachTypedChangeAndMayRefuseIt)
{
    auto view = std::make_shared<TextView>(Rect{0, 0, 120, 50});
    std::vector<std::string> asked;
    int changes = 0;
    view->setTextDidChangeHandler([&](TextView&) { ++changes; });
    // Refuses Return and the deletion of "]", as a chat's input bar does.
    view->setShouldChangeTextHandler([&](TextView& text, const TextRange& range, const std::string& replacement) {
        asked.push_back(std::to_string(range.offset) + "+" + std::to_string(range.length) + ":" + replacement);
        return replacement != "\n" && !(replacement.empty() && text.text().substr(range.offset, range.length) == "]");
    });
    ASSERT_TRUE(view->becomeFirstResponder());
    Application::shared().insertText("好]");
    Application::shared().insertText("\n");
    Application::shared().deleteBackward();
    EXPECT_EQ(view->text(), "好]");
    view->setText("好]笑");
    Application::shared().deleteBackward();
    EXPECT_EQ(view->text(), "好]");
    EXPECT_EQ(asked, (std::vector<std::string> { "0+0:好]", "4+0:\n", "3+1:", "4+3:" }));
    EXPECT_EQ(changes, 2);
    view->resignFirstResponder();
}

TEST(TextView, ContentInsetAndOffsetMoveTheDrawnText)
{
    test::ScreenScope screen{{100, 100}, 1};
    auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
    auto view = std::make_shared<TextView>(Rect{0, 0, 100, 100});
    window->addSubview(view);
    view->setFont(Font::systemFont(20));
    view->setText("H");
    // The first row of ink, or -1.
    auto firstInkRow = [&] {
        const Surface surface = window->snapshot(1);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (!test::colorNear(surface.pixelAt(x, y), Color::whiteColor(), 0.2))
                    return y;
        return -1;
    };
    const int top = firstInkRow();
    ASSERT_GT(top, 8);
    view->setContentInset({20, 0, 0, 0});
    EXPECT_EQ(firstInkRow(), top + 20);
    view->setContentOffset({0, 15});
    EXPECT_EQ(firstInkRow(), top + 5);
    view->setContentOffset({0, 200});
    EXPECT_EQ(firstInkRow(), -1) << "scrolled out of the bounds";
}

// A read-only text view with two links over a 300-point-wide text: a tap on
// a link asks the handler, which may keep the URL from opening; a tap
// elsewhere neither opens anything nor begins editing.
TEST(TextView, ReadOnlyViewFollowsTappedLinksAndNeverEdits)
{
    test::ScreenScope screen(Size{320, 200}, 1);
    auto window = std::make_shared<Window>();
    window->setFrame(Rect{0, 0, 320, 200});
    auto view = std::make_shared<TextView>(Rect{10, 10, 300, 100});
    view->setEditable(false);
    view->setTextContainerInset({});
    view->setLineFragmentPadding(0);
    view->setFont(Font::systemFont(15));
    AttributedString text("请阅读《用户协议》和《隐私政策》");
    ASSERT_TRUE(text.addLink("yhxy://", 3, 6));
    ASSERT_TRUE(text.addLink("yszc://", 10, 6));
    view->setAttributedText(text);
    window->addSubview(view);
    window->makeKeyAndVisible();

    std::vector<std::string> asked;
    view->setShouldInteractWithURLHandler([&](TextView&, const std::string& url, const TextRange&) {
        asked.push_back(url);
        return url != "yhxy://";
    });
    const size_t opened = Application::shared().openURLRequests().size();
    // 15-point CJK characters are 15 points wide: the first link covers
    // x 45..135, the second 150..240, on the first line.
    const auto tapAt = [&](double x) {
        const Point p = view->convertPoint(Point{x, 9}, nullptr);
        Automation::swipe(p, p, 1);
    };
    tapAt(60);
    tapAt(200);
    tapAt(10);
    EXPECT_EQ(asked, (std::vector<std::string> {"yhxy://", "yszc://"}));
    const auto requests = Application::shared().openURLRequests();
    ASSERT_EQ(requests.size(), opened + 1);
    EXPECT_EQ(requests.back().url, "yszc://");
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->becomeFirstResponder());

    // The links draw in the link colour.
    view->setLinkTextColor(Color::redColor());
    window->layoutIfNeeded();
    Surface surface = Automation::snapshotScreen();
    bool red = false;
    for (int x = 55; x < 145 && !red; ++x) {
        for (int y = 12; y < 28 && !red; ++y) {
            const Color c = surface.pixelAt(x, y);
            red = c.red > 0.8 && c.green < 0.3 && c.blue < 0.3;
        }
    }
    EXPECT_TRUE(red);
    window->setHidden(true);
}

} // namespace
} // namespace ui
