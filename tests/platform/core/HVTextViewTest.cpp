/*
 * Drives the text view both through the application's keyboard input and through setText, and
 * checks its length limit, change callbacks and placeholder. The fixture counts the limit and
 * change callbacks, so a test can tell a cut from a text that merely fits.
 */
#include "platform/core/HVTextView.h"

#include "os/ui/Application.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class HVTextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view = std::make_shared<HVTextView>(ui::Rect(0, 0, 200, 100));
        m_view->setTextLengthDidMaxHandlerBlock([this](HVTextView&) { ++m_lengthCalls; });
        m_view->setTextDidChangeHandlerBlock([this](HVTextView&) { ++m_changeCalls; });
    }
    // Input focus is held outside the view, so it is given up before the next test.
    void TearDown() override { m_view->resignFirstResponder(); }

    std::shared_ptr<HVTextView> m_view;
    int m_lengthCalls = 0;
    int m_changeCalls = 0;
};

TEST_F(HVTextViewTest, TypingPastTheLimitCutsOnceTheCompositionEnds)
{
    m_view->setMaxLength(10);
    ASSERT_TRUE(m_view->becomeFirstResponder());
    ui::Application& app = ui::Application::shared();
    ASSERT_TRUE(app.insertText("一二三四五六七八九十"));
    EXPECT_EQ(m_lengthCalls, 0);

    // An input method composes past the limit: nothing is cut meanwhile.
    ASSERT_TRUE(app.setMarkedText("shi"));
    // The text stands at 13 characters against a limit of 10 while the marked part is open.
    // Committing "十" replaces that part, leaving 11, and only then is the text cut.
    EXPECT_EQ(m_view->text(), "一二三四五六七八九十shi");
    EXPECT_EQ(m_lengthCalls, 0);
    ASSERT_TRUE(app.insertText("十"));
    EXPECT_EQ(m_view->text(), "一二三四五六七八九十");
    EXPECT_EQ(m_lengthCalls, 1);
    EXPECT_GT(m_changeCalls, 0);
}

TEST_F(HVTextViewTest, TheCutNeverSplitsASurrogatePair)
{
    m_view->setMaxLength(10);
    m_view->setText("123456789");
    m_lengthCalls = 0;
    // The emoji takes two UTF-16 units, making 9 + 2 = 11. A cut at 10 would halve it, so it goes
    // entirely and 9 remain. Below, 8 + 2 fits exactly and only the x is dropped.
    m_view->setText("123456789😀");
    EXPECT_EQ(m_view->text(), "123456789");
    EXPECT_EQ(m_lengthCalls, 1);
    m_view->setText("12345678😀x");
    EXPECT_EQ(m_view->text(), "12345678😀");
}

TEST_F(HVTextViewTest, ANewLimitAppliesAtOnceAndZeroRemovesIt)
{
    EXPECT_EQ(m_view->maxLength(), -1);
    m_view->setText("abcdefgh");
    m_view->setMaxLength(5);
    EXPECT_EQ(m_view->text(), "abcde");
    m_view->setMaxLength(0);
    m_view->setText("abcdefgh");
    EXPECT_EQ(m_view->text(), "abcdefgh");
}

TEST_F(HVTextViewTest, APlaceholderShowsWhileTheTextIsEmptyAndALoneBlankIsCleared)
{
    m_view->setPlaceholder("请输入");
    ui::Label& placeholder = m_view->placeholderLabel();
    EXPECT_EQ(placeholder.accessibilityIdentifier(), "placeholderLabel");
    EXPECT_FALSE(placeholder.isHidden());
    m_view->setText("内容");
    EXPECT_TRUE(placeholder.isHidden());
    for (const char* lone : { " ", "\n" }) {
        m_view->setText(lone);
        EXPECT_EQ(m_view->text(), "");
        EXPECT_FALSE(placeholder.isHidden()) << "'" << lone << "'";
    }
    m_view->setText("  ");
    EXPECT_EQ(m_view->text(), "  ");

    m_view->setTextContainerInset({ 10, 6, 12, 8 });
    m_view->layoutIfNeeded();
    // The insets are top, left, bottom, right. The label starts at x 10, 4 past the left inset,
    // and measures 182 by 78.
    EXPECT_EQ(placeholder.frame(), ui::Rect(10, 10, 200 - 8 - 10, 100 - 12 - 10));
}

} // namespace
