/*
 * Drives the settings page and the agreement list it leads to inside a logged-in panel, mostly by
 * tapping visible text and then looking at the controller's top view. The fixture installs marker
 * pages for the two routes opened by name and points the main bundle at a temporary folder holding
 * a version file. The user's phone number and the feature switches are process-wide, and the rows
 * are built from them, so a test sets them before the page is created. Several tests then change
 * the number behind the page's back, to tell what is decided when rows are built from what is
 * decided at the tap.
 */
#include "../account/PostLoginTestSupport.h"

#include "platform/core/HVAlertView.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/usercenter/HVAgreementListView.h"
#include "platform/usercenter/HVBackWebView.h"
#include "platform/usercenter/HVCommonCollectionCell.h"
#include "platform/usercenter/HVSettingView.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/WebView.h"
#include "support/ScopedTempDir.h"

#include <fstream>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// Stands for a page of a higher folder that the settings open by name.
class RoutedPage : public HVBaseView {
public:
    explicit RoutedPage(HVPageName name)
        : name(name)
    {
    }
    const HVPageName name;
};

class HVSettingViewTest : public PostLoginTest {
protected:
    void SetUp() override
    {
        PostLoginTest::SetUp();
        // Each factory captures its own copy of the name, because it runs long after the loop
        // variable is gone; the page it makes then reports the route it came from.
        for (HVPageName name : { HVPageName::BindPhone, HVPageName::ResetPassword })
            HVPageRoute::install(name, [name] { return std::make_shared<RoutedPage>(name); });
        // An app of version 1.2.0.
        std::ofstream(m_bundle.path() + "/Info.json") << R"({"CFBundleShortVersionString": "1.2.0"})";
        // The stream above is a temporary that closes at the end of its statement, so the version
        // file is completely written before the bundle is pointed at it.
        foundation::Bundle::setMainBundlePath(m_bundle.path());
    }
    void TearDown() override
    {
        // Done while the folder still exists: m_bundle is destroyed with the fixture object, after
        // TearDown has returned.
        foundation::Bundle::setMainBundlePath("");
        HVPageRoute::reset();
        PostLoginTest::TearDown();
    }

    // "u1" logged in with the number given, then the settings page pushed.
    std::shared_ptr<HVSettingView> open(const std::string& mobile)
    {
        login(postLoginUser());
        // Written after login, so that it lands on the logged-in user's info, and before the page
        // is built, because the rows are chosen from it at that time.
        HVGlobal::global().userInfo()->mobile = mobile;
        auto page = std::make_shared<HVSettingView>();
        controller->pushView(page, false);
        settle(100ms);
        panel->layoutIfNeeded();
        return page;
    }

    static std::vector<std::string> rowNames(const HVSettingView& page)
    {
        std::vector<std::string> names;
        for (const auto& row : page.dataSource())
            names.push_back(row->name);
        return names;
    }

    // Gives no value when the top view is not a RoutedPage, so a comparison with a page name fails
    // cleanly instead of reading through a null pointer.
    std::optional<HVPageName> topRoutedPage() const
    {
        auto page = topAs<RoutedPage>();
        return page ? std::optional(page->name) : std::nullopt;
    }

    testsupport::ScopedTempDir m_bundle { "settings-bundle" };
};

// With the switches on, the number picks the first row: none gives the binding row, a real one the
// password row. With both switches off neither appears, and the other three rows stay in every
// case.
TEST_F(HVSettingViewTest, RowsFollowThePhoneNumberAndTheSwitches)
{
    using Names = std::vector<std::string>;
    struct Row {
        const char* mobile;
        bool switchesOn;
        Names names;
    };
    // The third case holds only spaces and a tab and must count as no number, so a plain test for
    // an empty string would not pass it.
    const Row rows[] = {
        { "", true, { "手机绑定", "隐私与协议", "账号注销", "关于" } },
        { "13800138000", true, { "登录密码", "隐私与协议", "账号注销", "关于" } },
        { " \t ", true, { "手机绑定", "隐私与协议", "账号注销", "关于" } },
        { "", false, { "隐私与协议", "账号注销", "关于" } },
        { "13800138000", false, { "隐私与协议", "账号注销", "关于" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mobile) + (row.switchesOn ? " on" : " off"));
        auto feature = HVFeature::feature();
        feature->bindMobile = row.switchesOn;
        feature->changePassword = row.switchesOn;
        HVFeatureSettingHelper::defaultFeature().setFeature(feature);
        auto page = open(row.mobile);
        EXPECT_EQ(rowNames(*page), row.names);
        EXPECT_EQ(page->collectionView()->numberOfItemsInSection(0), row.names.size());
        // Takes this round's page off, so the next round's page is not pushed on top of it.
        controller->popViewAnimated(false);
    }
}

TEST_F(HVSettingViewTest, TheAboutRowShowsBothVersionsWithoutAnArrowAndDoesNothing)
{
    auto page = open("");
    EXPECT_EQ(page->titleLabel()->text(), "更多设置");
    const auto& about = page->dataSource().back();
    EXPECT_EQ(about->name, "关于");
    // The part in parentheses is the version that SetUp wrote to the bundle's Info.json.
    EXPECT_EQ(about->content, "版本号：3.7.4(1.2.0)");
    EXPECT_FALSE(about->isShowArrow());
    auto cell = std::dynamic_pointer_cast<HVCommonCollectionCell>(
        page->collectionView()->cellForItemAtIndexPath(ui::IndexPath { 0, page->dataSource().size() - 1 }));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->arrowImageView()->isHidden());
    EXPECT_EQ(cell->detailLabel()->text(), "版本号：3.7.4(1.2.0)");
    // With the arrow hidden, the detail text takes the place at the edge: its right side ends
    // dp(16) before the cell's.
    EXPECT_EQ(cell->contentView()->bounds().width() - cell->detailLabel()->frame().maxX(), dp(16));
    ASSERT_TRUE(tapText("关于"));
    settle(500ms);
    EXPECT_EQ(controller->topView(), page);
}

TEST_F(HVSettingViewTest, TheRowsOpenTheirPagesAndAPasswordWithoutANumberAsksToBind)
{
    auto page = open("13800138000");
    ASSERT_TRUE(tapText("登录密码"));
    settle(500ms);
    EXPECT_EQ(topRoutedPage(), HVPageName::ResetPassword);
    controller->popViewAnimated(false);

    // The number went away after the rows were built.
    HVGlobal::global().userInfo()->mobile.clear();
    // The password row is still there because clearing the number does not rebuild the rows. The
    // tap therefore has to look at the current number, and asks to bind instead of opening the
    // password page.
    ASSERT_TRUE(tapText("登录密码"));
    settle(500ms);
    EXPECT_EQ(controller->topView(), page);
    EXPECT_TRUE(ui::Automation::isTextShown("修改密码需要绑定手机号,您尚未绑定手机号, 是否立即绑定?"));
    ASSERT_TRUE(tapText("等会"));
    settle(500ms);
    EXPECT_FALSE(ui::Automation::isTextShown("修改密码需要绑定手机号,您尚未绑定手机号, 是否立即绑定?"));
    EXPECT_EQ(controller->topView(), page);
    ASSERT_TRUE(tapText("登录密码"));
    settle(500ms);
    ASSERT_TRUE(tapText("立即绑定"));
    settle(500ms);
    EXPECT_EQ(topRoutedPage(), HVPageName::BindPhone);
    EXPECT_FALSE(ui::Automation::isTextShown("修改密码需要绑定手机号,您尚未绑定手机号, 是否立即绑定?"));
    controller->popViewAnimated(false);

    // A binding elsewhere rebuilds the rows.
    HVGlobal::global().userInfo()->mobile = "13900000001";
    HVNotification::postNotificationName(HVNotification_BindMobile);
    // Compared right after the post, with no settling in between, so the page must rebuild its
    // rows while the notification is being delivered.
    EXPECT_EQ(rowNames(*page), (std::vector<std::string> { "登录密码", "隐私与协议", "账号注销", "关于" }));
    ASSERT_TRUE(tapText("隐私与协议"));
    settle(500ms);
    EXPECT_TRUE(topAs<HVAgreementListView>());
}

// The reverse of the password case: the binding row was built without a number, and a number that
// arrives afterwards must turn its tap into nothing. Clearing the number makes the same row work
// again, without a rebuild.
TEST_F(HVSettingViewTest, BindingIsOfferedOnlyWhileThereIsNoNumber)
{
    auto page = open("");
    HVGlobal::global().userInfo()->mobile = "13900000001";
    ASSERT_TRUE(tapText("手机绑定"));
    settle(500ms);
    EXPECT_EQ(controller->topView(), page);
    HVGlobal::global().userInfo()->mobile.clear();
    ASSERT_TRUE(tapText("手机绑定"));
    settle(500ms);
    EXPECT_EQ(topRoutedPage(), HVPageName::BindPhone);
}

TEST_F(HVSettingViewTest, AgreementRowsOpenTheirPagesForThisGame)
{
    auto list = std::make_shared<HVAgreementListView>();
    controller->pushView(list, false);
    settle(100ms);
    panel->layoutIfNeeded();
    const std::string base = HVNetworkHelper::baseUrl();
    const std::vector<std::pair<std::string, std::string>> rows = {
        { "第三方信息共享清单", "thirdInfo" },
        { "儿童隐私保护协议", "childPrivacy" },
        { "用户隐私协议", "userPrivacy" },
        { "用户注册协议", "userRegister" },
    };
    ASSERT_EQ(list->dataSource().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(list->dataSource()[i]->name, rows[i].first);
        EXPECT_EQ(HVAgreementListView::agreementUrl(*list->dataSource()[i]),
            base + "v1/Agreement/index?type=" + rows[i].second + "&gameId=123");
    }
    // The addresses above join the base and a path that has no leading slash, so the base itself
    // must end with one.
    EXPECT_EQ(base.substr(base.size() - 5), "/sdk/");
    ASSERT_TRUE(tapText("用户注册协议"));
    settle(500ms);
    auto web = topAs<HVBackWebView>();
    ASSERT_TRUE(web);
    ui::WebView& view = *web->webView()->webView();
    // The address may be set only some time after the page is on top, so the test waits for it
    // before comparing.
    ASSERT_TRUE(waitFor([&] { return !view.url().empty(); }));
    EXPECT_EQ(view.url(), base + "v1/Agreement/index?type=userRegister&gameId=123");
}

} // namespace
