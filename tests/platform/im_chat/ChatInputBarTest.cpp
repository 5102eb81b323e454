#include "ChatInputTestSupport.h"

#include "os/ui/Button.h"

#include <algorithm>
#include <numeric>

namespace chatinputtest {
namespace {

using ChatInputBarTest = ChatInputFixture;

TEST_F(ChatInputBarTest, DefaultLayoutPlacesTheButtonsFromTheRightEdge)
{
    EXPECT_EQ(bar->moreButton()->frame(), ui::Rect(600 - 36, 9.5, 30, 30));
    EXPECT_EQ(bar->faceButton()->frame(), ui::Rect(600 - 72, 9.5, 30, 30));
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
    const Row rows[] = {
        { "blanks and tabs", "  \t ", false },
        { "nothing", "", false },
        { "surrounding blanks kept", "  hi there ", true },
        { "a pasted line break is not blank", "\n", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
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
            host->dismissViewController(false);
        }
    }
}

TEST_F(ChatInputBarTest, TextGrowsTheBarUpTo92AndSendingBringsItBackTo49)
{
    bar->inputTextView()->becomeFirstResponder();
    std::vector<double> barHeights;
    for (int line = 0; line < 8; ++line) {
        type(line == 0 ? "line" : "\nline");
        settle(400ms);
        barHeights.push_back(bar->frame().height());
    }
    EXPECT_EQ(barHeights.front(), 49);
    EXPECT_GT(barHeights[2], 49) << "three lines need more room than one";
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
    EXPECT_DOUBLE_EQ(delegate.heightChanges.back(), 49 - 92);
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
    tapBarAt(bar->inputTextView()->frame().center());
    tapBarAt(bar->faceButton()->frame().center());
    tapBarAt(bar->moreButton()->frame().center());
    EXPECT_FALSE(bar->inputTextView()->isFirstResponder());
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(bar->getInput(), "draft");
    EXPECT_EQ(bar->frame().height(), 49);

    bar->allMuteButton()->setHidden(true);
    tapBarAt(bar->moreButton()->frame().center());
    tapBarAt(bar->inputTextView()->frame().center());
    EXPECT_EQ(delegate.calls, std::vector<std::string>({ "more" }));
    EXPECT_TRUE(bar->inputTextView()->isFirstResponder());
}

} // namespace
} // namespace chatinputtest
