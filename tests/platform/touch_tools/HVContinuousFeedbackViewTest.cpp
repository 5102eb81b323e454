/*
 * Types into the feedback page as a player would and follows the text through the counter, the
 * send button, the request and the closing of the page. Each test opens the page on top of a plain
 * root view, so that closing has somewhere to return to. A success shows a thank-you toast and
 * closes the page after a delay, whereas a refusal keeps both page and text.
 */
#include "TouchToolsTestSupport.h"

#include "platform/core/HVTextView.h"
#include "platform/touch_tools/HVContinuousFeedbackView.h"

#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include "../core/KeyboardCover.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;

class HVContinuousFeedbackViewTest : public TouchToolsTest {
protected:
    // Tapping the text view gives it the focus that the later insertText calls rely on. If the tap
    // does not land, null is returned and the caller's ASSERT stops the test.
    std::shared_ptr<HVContinuousFeedbackView> open(const json& replies = json::object())
    {
        service->loadScenario(touchScenario(nullptr, replies));
        controller->setRootView(std::make_shared<HVBaseView>());
        auto page = std::make_shared<HVContinuousFeedbackView>();
        controller->pushView(page, false);
        settle(100ms);
        panel->layoutIfNeeded();
        if (!ui::Automation::tap(*page->textView()))
            return nullptr;
        return page;
    }

    // Taps the send button as a player would: the keyboard lies over it
    // while the text is being written, so the player puts the keys away
    // first (a text view's return key only starts a new line).
    static bool tapCommit(HVContinuousFeedbackView& page)
    {
        if (testsupport::keyboardCovers(*page.commitButton()))
            page.endEditing();
        return ui::Automation::tap(*page.commitButton());
    }

    static std::string repeated(const std::string& piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    }
};

TEST_F(HVContinuousFeedbackViewTest, TheButtonNeedsTenUnitsAndTheCounterShowsTheLength)
{
    auto page = open();
    ASSERT_TRUE(page);
    auto& application = ui::Application::shared();
    EXPECT_EQ(page->countLabel()->text(), "剩余填写字数：0/150");
    EXPECT_FALSE(page->commitButton()->isEnabled());

    // Nine of these characters take 27 bytes in UTF-8, yet the counter shows 9 and the button
    // stays off, so the limit is not counted in bytes. The "a" that follows makes ten.
    ASSERT_TRUE(application.insertText(repeated("连", 9)));
    EXPECT_EQ(page->countLabel()->text(), "剩余填写字数：9/150");
    EXPECT_FALSE(page->commitButton()->isEnabled());
    ASSERT_TRUE(application.insertText("a"));
    EXPECT_EQ(page->countLabel()->text(), "剩余填写字数：10/150");
    EXPECT_TRUE(page->commitButton()->isEnabled());

    page->textView()->setText("");
    // Of 200 characters the first 150 are kept, so input that is too long is cut and not refused
    // as a whole.
    ASSERT_TRUE(application.insertText(repeated("字", 200)));
    EXPECT_EQ(page->textView()->text(), repeated("字", 150));
    EXPECT_EQ(page->countLabel()->text(), "剩余填写字数：150/150");

    page->textView()->setText("");
    // A space typed into the empty field is dropped. Spaces after other text are kept, as the next
    // test shows.
    ASSERT_TRUE(application.insertText(" "));
    EXPECT_EQ(page->textView()->text(), "");
    EXPECT_EQ(page->countLabel()->text(), "剩余填写字数：0/150");
    EXPECT_FALSE(page->commitButton()->isEnabled());
}

TEST_F(HVContinuousFeedbackViewTest, TheTextIsSentOnceAsTypedAndThePageClosesAfterTheToast)
{
    auto page = open();
    ASSERT_TRUE(page);
    // One letter and nine spaces make exactly the ten units needed, and the request must carry the
    // spaces untrimmed.
    const std::string text = "a" + repeated(" ", 9);
    ASSERT_TRUE(ui::Application::shared().insertText(text));
    ASSERT_TRUE(page->commitButton()->isEnabled());
    ASSERT_TRUE(tapCommit(*page));
    // The second tap comes before the first answer has been seen, and one request in total is
    // expected.
    ASSERT_TRUE(tapCommit(*page));
    ASSERT_TRUE(settleUntil([&] { return toastShown("感谢您的反馈"); }));
    const auto sent = parametersTo("v1/MouseClicker/feedback");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["content"], text);
    EXPECT_EQ(sent[0]["userId"], "u1");
    EXPECT_EQ(sent[0]["gameId"], gameId());

    // The page is still on top after 1.3 s and gone after 2.3 s, so it closes with a delay that
    // leaves the toast readable.
    settle(1300ms);
    EXPECT_EQ(topAs<HVContinuousFeedbackView>(), page);
    settle(1s);
    EXPECT_NE(topAs<HVContinuousFeedbackView>(), page);
    EXPECT_EQ(parametersTo("v1/MouseClicker/feedback").size(), 1u);
}

TEST_F(HVContinuousFeedbackViewTest, ARefusalKeepsThePageAndLetsThePlayerSendAgain)
{
    // The replies are used in order: the first send is refused with 400, the second accepted with
    // 200.
    auto page = open({ { "v1/MouseClicker/feedback",
        json::array({ { { "json", { { "code", 400 }, { "msg", "内容不合规" } } } },
            { { "json", { { "code", 200 }, { "msg", "好" } } } } }) } });
    ASSERT_TRUE(page);
    ASSERT_TRUE(ui::Application::shared().insertText("十个字的意见反馈内容"));
    ASSERT_TRUE(tapCommit(*page));
    ASSERT_TRUE(settleUntil([&] { return toastShown("内容不合规"); }));
    // A successful send closes the page within 2.3 s, so after 3 s a page still on top shows that
    // the refusal planned no closing.
    settle(3s);
    EXPECT_EQ(topAs<HVContinuousFeedbackView>(), page);
    EXPECT_EQ(page->textView()->text(), "十个字的意见反馈内容");

    ASSERT_TRUE(tapCommit(*page));
    ASSERT_TRUE(waitForRequests("v1/MouseClicker/feedback", 2));
}

TEST_F(HVContinuousFeedbackViewTest, ThePageLeftBeforeTheToastEndsDoesNotCloseAnother)
{
    auto page = open();
    ASSERT_TRUE(page);
    ASSERT_TRUE(ui::Application::shared().insertText("0123456789"));
    ASSERT_TRUE(tapCommit(*page));
    ASSERT_TRUE(settleUntil([&] { return toastShown("感谢您的反馈"); }));
    // Another page is pushed while the closing is still pending. The delayed step must notice that
    // its own page is no longer on top and leave the new one alone.
    auto other = std::make_shared<HVBaseView>();
    controller->pushView(other, false);
    settle(3s);
    EXPECT_EQ(controller->topView(), other);
}

} // namespace
