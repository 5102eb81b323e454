/*
 * Drives a chat input bar as a user would, by typing, tapping and deleting, then compares its
 * frames, text and alerts, and what its delegate recorded, with fixed expectations. GoogleTest
 * builds a new fixture for each test, so bar and delegate start afresh there, but table rows
 * inside one test share them and must clear the records they check. Height changes are animated,
 * so the tests call settle before they read a final frame, or check in mid-animation on purpose.
 * The expected numbers assume a bar 600 wide and 49 high at rest.
 */
#include "ChatInputTestSupport.h"

#include "os/ui/Button.h"
#include "os/ui/Surface.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

namespace chatinputtest {
namespace {

using ChatInputBarTest = ChatInputFixture;

TEST_F(ChatInputBarTest, DefaultLayoutPlacesTheButtonsFromTheRightEdge)
{
    // A 30-point button centred in a 49-point bar starts at (49 - 30) / 2 = 9.5. Each button takes
    // a 36-point slot, 30 plus a 6-point gap, hence 600 - 36 and 600 - 72.
    EXPECT_EQ(bar->moreButton()->frame(), ui::Rect(600 - 36, 9.5, 30, 30));
    EXPECT_EQ(bar->faceButton()->frame(), ui::Rect(600 - 72, 9.5, 30, 30));
    // The field runs from 6 to 522, which leaves 6 points before the face button at 528. Its
    // height of 37 is the bar's 49 less 6 above and below.
    EXPECT_EQ(bar->inputTextView()->frame(), ui::Rect(6, 6, 600 - 72 - 12, 37));
    EXPECT_EQ(bar->recordButton()->frame(), bar->inputTextView()->frame());
    EXPECT_EQ(bar->allMuteButton()->frame(), ui::Rect(6, 6, 588, 37));
    EXPECT_EQ(bar->allMuteButton()->title(), "全体禁言中");
    EXPECT_TRUE(bar->allMuteButton()->isHidden());
    EXPECT_TRUE(bar->keyboardButton()->isHidden());
    EXPECT_TRUE(bar->recordButton()->isHidden());
}

TEST_F(ChatInputBarTest, SendKeySendsTheUntrimmedTextOrWarnsAboutABlankOne)
{
    struct Row {
        const char* name;
        const char* text;
        bool sent;
    };
    // Only spaces and tabs count as blank. The last row puts the line break in with setText,
    // because typing a lone one is the send key.
    const Row rows[] = {
        { "blanks and tabs", "  \t ", false },
        { "nothing", "", false },
        { "surrounding blanks kept", "  hi there ", true },
        { "a pasted line break is not blank", "\n", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The delegate lives through all rows, so a text sent by an earlier row would otherwise be
        // counted here.
        delegate.sentTexts.clear();
        bar->inputTextView()->setText(row.text);
        type("\n");
        if (row.sent) {
            ASSERT_EQ(delegate.sentTexts, std::vector<std::string>({ row.text }));
            EXPECT_EQ(bar->getInput(), "");
            EXPECT_EQ(shownAlert(), nullptr);
        } else {
            EXPECT_TRUE(delegate.sentTexts.empty());
            EXPECT_EQ(bar->getInput(), row.text) << "the text stays";
            auto alert = shownAlert();
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->title(), "不能发送空白消息");
            ASSERT_EQ(alert->actions().size(), 1u);
            EXPECT_EQ(alert->actions()[0].title, "确定");
            // The alert must be gone before the next row, since rows that send expect no alert at
            // all.
            host->dismissViewController(false);
        }
    }
}

TEST_F(ChatInputBarTest, TextGrowsTheBarUpTo92AndSendingBringsItBackTo49)
{
    bar->inputTextView()->becomeFirstResponder();
    std::vector<double> barHeights;
    for (int line = 0; line < 8; ++line) {
        // The break is typed together with the word after it, so it goes in as text; a "\n" typed
        // alone would send.
        type(line == 0 ? "line" : "\nline");
        settle(400ms);
        barHeights.push_back(bar->frame().height());
    }
    EXPECT_EQ(barHeights.front(), 49);
    EXPECT_GT(barHeights[2], 49) << "three lines need more room than one";
    // 92 is the field's greatest height of 80 plus the 6-point margins above and below.
    EXPECT_EQ(barHeights.back(), 92);
    EXPECT_TRUE(std::is_sorted(barHeights.begin(), barHeights.end()));
    EXPECT_EQ(bar->inputTextView()->frame().height(), 80);
    // The buttons stay 9.5 above the bottom edge.
    EXPECT_EQ(bar->faceButton()->frame().origin.y, 92 - 30 - 9.5);
    // Every growth step was told, and the steps add up.
    EXPECT_DOUBLE_EQ(std::accumulate(delegate.heightChanges.begin(), delegate.heightChanges.end(), 0.0), 92 - 49);

    type("\n");
    settle(400ms);
    ASSERT_EQ(delegate.sentTexts.size(), 1u);
    EXPECT_EQ(bar->getInput(), "");
    EXPECT_EQ(bar->frame().height(), 49);
    EXPECT_EQ(bar->inputTextView()->frame().height(), 37);
    // The return to one line is told as a single negative change, 49 - 92 = -43, which cancels the
    // sum of the growth steps.
    EXPECT_DOUBLE_EQ(delegate.heightChanges.back(), 49 - 92);
}

// The rows of the window where the caret is drawn inside the field (its
// colour, the system's accent blue), as [first, last]; none when no caret
// shows there.
std::optional<std::pair<int, int>> caretRows(ui::Window& window, const ui::TextView& field)
{
    // Pixels are looked up by window points below, so the snapshot has to be at scale 1.
    const ui::Surface surface = window.snapshot(1);
    const ui::Rect at = field.convertRect(field.bounds(), nullptr);
    std::optional<std::pair<int, int>> rows;
    for (int y = static_cast<int>(at.minY()); y < static_cast<int>(at.maxY()); ++y) {
        for (int x = static_cast<int>(at.minX()); x < static_cast<int>(at.maxX()); ++x) {
            const ui::Color pixel = surface.pixelAt(x, y);
            if (pixel.blue > 0.9 && pixel.red < 0.1 && pixel.green > 0.35 && pixel.green < 0.6) {
                // The first matching row sets both ends and later ones move only the last, so
                // matches in rows 12 to 30 give [12, 30].
                rows = rows ? std::pair { rows->first, y } : std::pair { y, y };
                break;
            }
        }
    }
    return rows;
}

// The field grows with its text up to three lines and scrolls inside it
// beyond. Whether a text comes at once or in pieces, is deleted back or
// sent, the field shows its first line at the top while the text fits, never
// scrolls past its content, and shows its caret whole, at every step and
// while the height animates.
TEST_F(ChatInputBarTest, TheFieldShowsItsFirstLineAndItsCaretWholeAtEveryStep)
{
    bar->setFrame({ 0, 150, 600, vendors::im::InputBar::kDefaultHeight });
    ui::TextView& field = *bar->inputTextView();
    ASSERT_TRUE(field.becomeFirstResponder());
    const double line = field.lineHeight();
    // A failed ASSERT inside this lambda leaves only the lambda, so the steps after it still run;
    // SCOPED_TRACE names the step that failed.
    const auto check = [&](const std::string& step) {
        SCOPED_TRACE(step);
        const double offset = field.contentOffset().y;
        const double content = field.contentSize().height;
        const double height = field.bounds().height();
        EXPECT_GE(offset, 0);
        // When the content is shorter than the field the limit is 0, not a negative offset. The
        // 0.001 absorbs rounding.
        EXPECT_LE(offset, std::max(0.0, content - height) + 0.001);
        if (content <= height + 0.001) {
            EXPECT_EQ(offset, 0) << "the first line at the top";
        }
        const auto caret = caretRows(*window, field);
        ASSERT_TRUE(caret.has_value()) << "the caret shows";
        const ui::Rect shown = field.convertRect(field.bounds(), nullptr);
        EXPECT_GE(caret->first, shown.minY());
        EXPECT_LE(caret->second, shown.maxY());
        // The scan stops at the field's edges, so a caret cut off there shows up as too few rows.
        // One row less than the line height is allowed for rounding.
        EXPECT_GE(caret->second - caret->first + 1, line - 1) << "the caret whole";
    };
    // The field is 516 points wide: 31 of these characters fill a line, so
    // 70 take three lines.
    std::string lines;
    for (int i = 0; i < 70; ++i)
        lines += "字";

    type(lines);
    check("typed at once, before it grows");
    settle(100ms);
    check("typed at once, growing");
    settle(400ms);
    EXPECT_NEAR(field.contentSize().height, 16 + 3 * line, 0.5) << "three lines";
    EXPECT_NEAR(field.frame().height(), 16 + 3 * line, 0.5);
    check("typed at once, grown");

    bar->clearInput();
    settle(400ms);
    // Each of these characters is three bytes in UTF-8, so a step of 3 * 9 bytes never splits one.
    // The 70 characters go in as seven pieces of nine and a last one of seven.
    for (size_t at = 0; at < lines.size(); at += 3 * 9) {
        type(lines.substr(at, 3 * 9));
        check("typed in pieces");
        settle(100ms);
        check("typed in pieces, growing");
        settle(400ms);
        check("typed in pieces, grown");
    }
    // These 33 characters make 103 in all, more than the 93 that three lines of 31 hold, so the
    // content outgrows the field.
    type("再多写一些，就到了第四行和第五行，再多写一些，就到了第四行和第五行");
    settle(400ms);
    EXPECT_GT(field.contentSize().height, field.frame().height()) << "it scrolls inside";
    check("past its highest");
    // Forty deletions take the 103 characters down to 63, passing the point where the text fits
    // again and the offset must return to 0.
    for (int i = 0; i < 40; ++i) {
        field.deleteBackward();
        check("deleted");
        settle(100ms);
        check("deleted, shrinking");
    }
    settle(400ms);
    check("deleted back");

    type("\n");
    // The clearInput above emptied the field without sending, so this is the only text recorded.
    ASSERT_EQ(delegate.sentTexts.size(), 1u);
    check("sent");
    settle(100ms);
    check("sent, shrinking");
    settle(400ms);
    EXPECT_EQ(field.frame().height(), 37);
    check("sent, one line");
}

// Deleting the last character, by the keyboard and by the emoji panel's
// delete key: emoji tokens and mentions go whole, anything else alone.
TEST_F(ChatInputBarTest, DeletionTakesEmojiTokensAndMentionsWhole)
{
    struct Row {
        const char* text;
        std::vector<std::string> mentionNames;
        const char* after;
        const char* reported; // the mention reported, "" for none
    };
    // A closing bracket takes the text back to the nearest opening one, and without one it goes
    // alone. A mention ends in a space: "@y " is found without a listed name, but "@A B " contains
    // a blank and goes whole only when "A B" is listed. In "x @y z " the last word has no at sign,
    // so just the space goes.
    const Row rows[] = {
        { "ab[微笑]", {}, "ab", "" },
        { "[a][b]", {}, "[a]", "" },
        { "a]b]", {}, "a]b", "" },
        { "x]", {}, "x", "" },
        { "hi @A B ", { "A B" }, "hi ", "@A B " },
        { "hi @A B ", {}, "hi @A B", "" },
        { "x @y z ", {}, "x @y z", "" },
        { "x @y ", {}, "x ", "@y " },
        { "@A B @C ", { "A B", "C" }, "@A B ", "@C " },
        { "a@", {}, "a", "" },
        { "a ", {}, "a", "" },
        { "你好", {}, "你", "" },
    };
    for (const bool byPanel : { false, true }) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.text) + (byPanel ? " (panel delete key)" : " (keyboard)"));
            delegate.deletedMentions.clear();
            // Set for every row, even to an empty list, because names left from the row before
            // would change what counts as a mention.
            bar->setMentionNames(row.mentionNames);
            bar->inputTextView()->setText(row.text);
            if (byPanel)
                bar->backDelete();
            else
                bar->inputTextView()->deleteBackward();
            EXPECT_EQ(bar->getInput(), row.after);
            if (*row.reported)
                EXPECT_EQ(delegate.deletedMentions, std::vector<std::string>({ row.reported }));
            else
                EXPECT_TRUE(delegate.deletedMentions.empty());
        }
    }
}

TEST_F(ChatInputBarTest, TypedAtSignsAreReportedAndInserted)
{
    type("hi ");
    type("@");
    // The full-width at sign is reported just like the ASCII one, and both stay in the text.
    type("＠");
    EXPECT_EQ(bar->getInput(), "hi @＠");
    EXPECT_EQ(delegate.calls, std::vector<std::string>({ "at", "at" }));
}

TEST_F(ChatInputBarTest, AddEmojiAppendsTheToken)
{
    bar->inputTextView()->setText("hi");
    bar->addEmoji("[微笑]");
    EXPECT_EQ(bar->getInput(), "hi[微笑]");
}

TEST_F(ChatInputBarTest, FaceAndKeyboardButtonsSwapAndReport)
{
    bar->faceButton()->sendTouchUpInside();
    EXPECT_TRUE(bar->faceButton()->isHidden());
    EXPECT_FALSE(bar->keyboardButton()->isHidden());
    EXPECT_EQ(bar->keyboardButton()->frame(), bar->faceButton()->frame());
    bar->keyboardButton()->sendTouchUpInside();
    EXPECT_FALSE(bar->faceButton()->isHidden());
    EXPECT_TRUE(bar->keyboardButton()->isHidden());
    bar->moreButton()->sendTouchUpInside();
    EXPECT_EQ(delegate.calls, std::vector<std::string>({ "face", "keyboard", "more" }));
    // The keyboard button lays the bar out for its text: no change, still told.
    EXPECT_EQ(delegate.heightChanges, std::vector<double>({ 0 }));

    bar->faceButton()->sendTouchUpInside();
    bar->inputTextView()->becomeFirstResponder();
    EXPECT_FALSE(bar->faceButton()->isHidden()) << "beginning to edit brings the face button back";
    EXPECT_TRUE(bar->keyboardButton()->isHidden());
}

TEST_F(ChatInputBarTest, AllMuteCoverSwallowsTapsAndKeepsTheText)
{
    bar->inputTextView()->setText("draft");
    bar->allMuteButton()->setHidden(false);
    // These taps go in by position, so the cover on top can catch them; sendTouchUpInside on a
    // button would not test that.
    tapBarAt(bar->inputTextView()->frame().center());
    tapBarAt(bar->faceButton()->frame().center());
    tapBarAt(bar->moreButton()->frame().center());
    EXPECT_FALSE(bar->inputTextView()->isFirstResponder());
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(bar->getInput(), "draft");
    EXPECT_EQ(bar->frame().height(), 49);

    // With the cover hidden the same spots respond again, which shows that the cover, not a missed
    // position, stopped the earlier taps.
    bar->allMuteButton()->setHidden(true);
    tapBarAt(bar->moreButton()->frame().center());
    tapBarAt(bar->inputTextView()->frame().center());
    EXPECT_EQ(delegate.calls, std::vector<std::string>({ "more" }));
    EXPECT_TRUE(bar->inputTextView()->isFirstResponder());
}

} // namespace
} // namespace chatinputtest
