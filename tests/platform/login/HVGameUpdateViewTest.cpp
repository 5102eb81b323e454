/*
 * Shows the game update page in a portrait panel and checks its layout for forced and optional
 * updates, the confirmation before a download address is opened, and the page that follows when
 * the player puts the update off. Each case builds a new page through showPage and makes it the
 * root. The real login pages are replaced by a placeholder that only records which kind was asked
 * for. Opened addresses are counted by the shared application, so tests compare with the count
 * from before a tap.
 */
#include "platform/login/HVGameUpdateView.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"

#include "../usercenter/PanelTestSupport.h"

#include "os/ui/Application.h"
#include "os/ui/Automation.h"

namespace platformtest {
namespace {

using namespace std::chrono_literals;

// A placeholder for the login pages the later choice leads to.
class MadeLoginPage : public HVBaseView {
public:
    explicit MadeLoginPage(HVGameUpdateView::LoginPage kind)
        : kind(kind)
    {
    }
    // Keeps the kind that the maker was called with, which is all a test needs to know about the
    // next page.
    const HVGameUpdateView::LoginPage kind;
};

// The update page at the root of a portrait panel on a 390-point-wide
// screen (dp(10) = 11 and dp(-10) = -10).
class HVGameUpdateViewTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        openPanel({ 390, 844 }, 2);
        // The maker is set on the class and not on a page, so it would outlive this test. TearDown
        // clears it, along with the global login state, before the panel goes away.
        HVGameUpdateView::setLoginPageMaker(
            [](HVGameUpdateView::LoginPage kind) { return std::make_shared<MadeLoginPage>(kind); });
    }
    void TearDown() override
    {
        HVGameUpdateView::setLoginPageMaker(nullptr);
        HVGlobal::global().setLoginState(HVLoginStateNone);
        PanelFixture::TearDown();
    }

    // The update details are set before the page becomes root, so it is built with them. The last
    // layout pass makes the frames valid for the tests that measure them.
    std::shared_ptr<HVGameUpdateView> showPage(int64_t status, const std::string& downUrl = "https://dl.example/g")
    {
        auto page = std::make_shared<HVGameUpdateView>();
        page->setUpdateInfo({ status, "2.1.0", downUrl, "修复问题" });
        m_controller->setRootView(page, false);
        settle(500ms);
        page->layoutIfNeeded();
        return page;
    }
};

TEST_F(HVGameUpdateViewTest, AForcedUpdateHasNoLaterButtonAndAnOptionalOneHasBoth)
{
    const struct {
        int64_t status;
        const char* type;
        bool later;
        double updateGap; // from the update button's bottom to the page's
    } cases[] = {
        { 1, "更新类型：强制更新", false, 20 },
        { 2, "更新类型：非强制更新", true, 20 + 10 + dp(50) },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        auto page = showPage(row.status);
        EXPECT_EQ(page->updateTypeLabel()->attributedText().string(), row.type);
        EXPECT_EQ(page->versionLabel()->attributedText().string(), "更新版本：2.1.0");
        EXPECT_EQ(ui::Automation::isTextShown("暂不更新"), row.later);
        const double pageHeight = page->bounds().size.height;
        EXPECT_EQ(pageHeight - page->updateButton()->frame().maxY(), row.updateGap);
        if (row.later) {
            EXPECT_EQ(pageHeight - page->laterButton()->frame().maxY(), 20);
        }
        EXPECT_TRUE(page->isOnShowPage());
    }
}

TEST_F(HVGameUpdateViewTest, AnAddressThatCannotOpenGivesAToastAndAGoodOneAsksFirst)
{
    // An empty address, text without a scheme and an address with a scheme of another kind must
    // all be refused before the alert is shown. "等会" is the alert's cancel button, so its absence
    // shows that no alert came up.
    for (const char* bad : { "", "not a url", "market://details?id=1" }) {
        SCOPED_TRACE(bad);
        auto page = showPage(1, bad);
        const size_t before = ui::Application::shared().openURLRequests().size();
        page->updateButton()->sendTouchUpInside();
        settle(100ms);
        EXPECT_TRUE(ui::Automation::isTextShown("下载链接无效"));
        EXPECT_FALSE(ui::Automation::isTextShown("等会"));
        EXPECT_EQ(ui::Application::shared().openURLRequests().size(), before);
        // Lets the toast disappear, or the next row would find the old one and pass without its
        // own.
        settle(3s);
    }

    auto page = showPage(1);
    const size_t before = ui::Application::shared().openURLRequests().size();
    page->updateButton()->sendTouchUpInside();
    settle(500ms);
    // Declining closes the alert and opens nothing; the same page can then ask again.
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "等会" }));
    settle(500ms);
    EXPECT_EQ(ui::Application::shared().openURLRequests().size(), before);

    page->updateButton()->sendTouchUpInside();
    settle(500ms);
    const auto confirms = ui::Automation::findAll({ ui::ViewQuery::By::Text, "立即更新" });
    // The alert's button is in front of the page's.
    ASSERT_EQ(confirms.size(), 2u);
    ASSERT_TRUE(ui::Automation::tap(*confirms.front()));
    settle(500ms);
    const auto requests = ui::Application::shared().openURLRequests();
    // Exactly one address was opened over both alerts, by the confirmed one.
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().url, "https://dl.example/g");
    EXPECT_FALSE(ui::Automation::isTextShown("等会"));
    EXPECT_EQ(m_controller->rootView(), page) << "the page stays for another try";
}

TEST_F(HVGameUpdateViewTest, LaterGoesToTheLoginPageTheStateCallsForAndIsRemembered)
{
    const struct {
        HVLoginState state;
        HVGameUpdateView::LoginPage page;
    } cases[] = {
        { HVLoginStateLoggedOut, HVGameUpdateView::LoginPage::AccountLogin },
        { HVLoginStateRequesting, HVGameUpdateView::LoginPage::AccountLogin },
        { HVLoginStateVerified, HVGameUpdateView::LoginPage::AutoLogin },
        { HVLoginStateInGame, HVGameUpdateView::LoginPage::AutoLogin },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(static_cast<int>(row.state));
        // The choice to update later is kept by the controller, not the page. Without this reset,
        // the true left by one row would satisfy the check in the next.
        m_controller->setIsLaterUpdate(false);
        HVGlobal::global().setLoginState(row.state);
        auto page = showPage(2);
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "暂不更新" }));
        settle(1s);
        EXPECT_TRUE(m_controller->isLaterUpdate());
        // The cast gives null if the root is still the update page, so this also proves that the
        // placeholder has taken its place.
        auto next = std::dynamic_pointer_cast<MadeLoginPage>(m_controller->rootView());
        ASSERT_TRUE(next);
        EXPECT_EQ(next->kind, row.page);
    }
}

} // namespace
} // namespace platformtest
