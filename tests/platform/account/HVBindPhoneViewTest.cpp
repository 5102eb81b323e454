/*
 * Drives the phone-binding page and the SMS check page by taps and typed text, then judges them by
 * the requests the service received, the toasts and the page stack. The fixture puts a logged-in
 * user on a settings page, so a test can watch both the page on top and the rows beneath it.
 * start() has to come first, because it loads the scenario and logs in before a page is pushed.
 * bind() then takes a page from the typed number to the notification that the bindings counter
 * records.
 */
#include "PostLoginTestSupport.h"

#include "platform/account/HVBindPhoneSmsView.h"
#include "platform/account/HVBindPhoneView.h"
#include "platform/core/HVCodeButton.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/usercenter/HVSettingView.h"

#include "os/ui/Application.h"
#include "os/ui/Label.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVBindPhoneViewTest : public PostLoginTest {
protected:
    void SetUp() override
    {
        PostLoginTest::SetUp();
        // The factory hands out style 0, titled "手机绑定". The back-tap test switches its page to
        // style 1 afterwards, which retitles it "手机换绑".
        HVPageRoute::install(HVPageName::BindPhone, [] {
            auto page = std::make_shared<HVBindPhoneView>();
            page->setStyle(0);
            return page;
        });
        HVNotification::registerNotification(HVNotification_BindMobile, this,
            [this](const foundation::Notification&) { ++bindings; });
    }
    void TearDown() override
    {
        // The observer's lambda holds this, so it has to go before the fixture is destroyed; a
        // later post would otherwise count into a dead object.
        HVNotification::unRegisterAllNotificationObserver(this);
        HVPageRoute::reset();
        PostLoginTest::TearDown();
    }

    // "u1" logged in (with the bound number given, or none) over a settings
    // page; the stand-in's SMS code is "123456".
    std::shared_ptr<HVSettingView> start(const std::string& mobile = std::string())
    {
        // The number is set on both sides, in the service's user here and in the local user record
        // after the login, so a page reading either one finds the same value. The edits must
        // precede loadScenario(), which is handed the finished setup.
        nlohmann::json setup = scenario();
        setup["login"]["smsCode"] = "123456";
        setup["login"]["users"][0]["mobile"] = mobile;
        service->loadScenario(setup);
        login(postLoginUser());
        if (const auto& user = HVGlobal::global().userInfo())
            user->mobile = mobile;
        auto settings = std::make_shared<HVSettingView>();
        controller->pushView(settings, false);
        settle(100ms);
        panel->layoutIfNeeded();
        return settings;
    }

    std::shared_ptr<HVBindPhoneView> openBindPage()
    {
        // Goes through the route rather than make_shared, so the page arrives with the style the
        // factory gives it.
        auto page = std::dynamic_pointer_cast<HVBindPhoneView>(HVPageRoute::makePage(HVPageName::BindPhone));
        controller->pushView(page, false);
        settle(100ms);
        panel->layoutIfNeeded();
        return page;
    }

    std::vector<std::string> rowNames(const HVSettingView& settings) const
    {
        // Reads the data source and not drawn cells, so a rebuild is visible even while another
        // page covers the settings.
        std::vector<std::string> names;
        for (const auto& row : settings.dataSource())
            names.push_back(row->name);
        return names;
    }

    // Types the number and the code the stand-in sent, then confirms.
    void bind(HVBindPhoneView& page, const std::string& number)
    {
        type(*page.phoneTextField(), number);
        ASSERT_TRUE(ui::Automation::tap(page.codeButton()));
        ASSERT_TRUE(waitForRequests("v1/Toolbox/send", 1));
        // The selected state marks a running countdown, which a refused send does not start, so
        // waiting for it proves that the service accepted the number before the code is typed.
        ASSERT_TRUE(settleUntil([&] { return page.codeButton().isSelected(); }));
        type(*page.codeTextField(), "123456");
        ASSERT_TRUE(ui::Automation::tap(*page.confirmButton()));
        ASSERT_TRUE(settleUntil([&] { return bindings > 0; }));
    }

    // Counts the bind notifications since the test began and is not reset in between. bind() waits
    // for a value above zero, so a second bind() in one test would not wait for its own
    // notification.
    size_t bindings = 0;
};

TEST_F(HVBindPhoneViewTest, TheNumberIsTestedBeforeTheCodeAndNothingIsSentOnARefusal)
{
    start();
    struct Row {
        const char* phone;
        const char* code;
        bool confirm; // else the code button
        const char* toast;
    };
    // Rows 1 and 2 both have a blank number, yet the toast names the number and not the code. Only
    // row 4, which has a number, gets as far as the code, where three digits are refused.
    const Row rows[] = {
        { "", "", true, "请填写您的手机号" },
        { "   ", "1234", true, "请填写您的手机号" },
        { "\t", "", false, "请填写您的手机号" },
        { "13900000001", "123", true, "请正确填写您的验证码" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.phone) + "|" + row.code);
        auto page = openBindPage();
        ASSERT_TRUE(page);
        type(*page->phoneTextField(), row.phone);
        type(*page->codeTextField(), row.code);
        if (row.confirm)
            ASSERT_TRUE(ui::Automation::tap(*page->confirmButton()));
        else
            ASSERT_TRUE(ui::Automation::tap(page->codeButton()));
        settle(100ms);
        // The whole list is compared, so a second toast for the same tap would fail too. The 3 s
        // wait after the pop gives this toast time to leave before the next row looks.
        EXPECT_EQ(panelToasts(), std::vector<std::string> { row.toast });
        controller->popViewAnimated(false);
        settle(3s);
    }
    // Gives a request that was sent late the time to arrive; without the wait an empty list would
    // prove little.
    settle(300ms);
    EXPECT_TRUE(requestsTo("v1/Toolbox/send").empty());
    EXPECT_TRUE(requestsTo("v1/Login/changeMobile").empty());
}

TEST_F(HVBindPhoneViewTest, AnSmsSuccessCountsDownTheMinuteAndFocusesTheCode)
{
    start();
    auto page = openBindPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleLabel()->text(), "手机绑定");
    HVCodeButton& button = page->codeButton();
    // The number goes out as typed; the platform's refusal starts no
    // countdown.
    type(*page->phoneTextField(), "1390000000a");
    ASSERT_TRUE(ui::Automation::tap(button));
    ASSERT_TRUE(settleUntil([&] { return toastShown("手机号格式错误"); }));
    // ordered_json compares its members in order, so this fixes the order of the parameters as
    // well as their values.
    EXPECT_EQ(parametersTo("v1/Toolbox/send")[0], (nlohmann::ordered_json { { "mobile", "1390000000a" }, { "event", "mobile" } }));
    EXPECT_FALSE(button.isSelected());
    settle(3s);

    type(*page->phoneTextField(), "13900000001");
    ASSERT_TRUE(ui::Automation::tap(button));
    ASSERT_TRUE(settleUntil([&] { return button.isSelected(); }));
    EXPECT_TRUE(toastShown("验证码已发送"));
    EXPECT_TRUE(page->codeTextField()->isFirstResponder());
    std::vector<std::string> seen { button.title(ui::ControlState::Selected) };
    // One title is taken at the start and one after each of 59 seconds, 60 in all: seen[0] is
    // "59秒", seen[1] is "58秒" and seen[59] is "00秒". The button is still selected at "00秒"; the
    // sixtieth second releases it and brings the normal title back.
    for (int second = 0; second < 59; ++second) {
        settle(1000ms);
        seen.push_back(button.title(ui::ControlState::Selected));
    }
    EXPECT_EQ(seen.front(), "59秒");
    EXPECT_EQ(seen[1], "58秒");
    EXPECT_EQ(seen.back(), "00秒");
    EXPECT_TRUE(button.isSelected());
    settle(1000ms);
    EXPECT_FALSE(button.isSelected());
    EXPECT_EQ(button.title(), "获取验证码");
}

TEST_F(HVBindPhoneViewTest, ABindStoresTheNumberRebuildsTheSettingsBelowAndClosesLater)
{
    auto settings = start();
    EXPECT_EQ(rowNames(*settings), (std::vector<std::string> { "手机绑定", "隐私与协议", "账号注销", "关于" }));
    ASSERT_TRUE(tapText("手机绑定"));
    settle(500ms);
    panel->layoutIfNeeded();
    auto page = topAs<HVBindPhoneView>();
    ASSERT_TRUE(page);
    bind(*page, "13900000001");
    EXPECT_EQ(HVGlobal::global().userInfo()->mobile, "13900000001");
    EXPECT_EQ(parametersTo("v1/Login/changeMobile")[0],
        (nlohmann::ordered_json { { "mobile", "13900000001" }, { "smsCode", "123456" }, { "userId", "u1" } }));
    // The rows below have changed while the binding page still shows.
    EXPECT_EQ(controller->topView(), page);
    // With a number bound, the first row turns from "手机绑定" into "登录密码"; the other three keep their
    // order.
    EXPECT_EQ(rowNames(*settings), (std::vector<std::string> { "登录密码", "隐私与协议", "账号注销", "关于" }));
    // The two waits bracket the delayed close: the page is still on top 1.2 s after the bind and
    // gone at 2 s. A changed delay must stay between these or both waits need adjusting.
    settle(1200ms);
    EXPECT_EQ(controller->topView(), page);
    settle(800ms);
    EXPECT_EQ(controller->topView(), settings);
    EXPECT_EQ(bindings, 1u);
}

TEST_F(HVBindPhoneViewTest, ABackTapBeforeTheDelayedCloseKeepsTheSettingsPage)
{
    auto settings = start();
    auto page = openBindPage();
    ASSERT_TRUE(page);
    // The style is changed after the page was pushed, so the title has to follow at once and not
    // only when the page is built.
    page->setStyle(1);
    EXPECT_EQ(page->titleLabel()->text(), "手机换绑");
    bind(*page, "13900000002");
    ASSERT_TRUE(ui::Automation::tap(*page->backButton()));
    // Runs well past the delayed close. The page has already left by the back button, so the close
    // must find nothing to pop; one pop too many would take the settings page and leave a single
    // view instead of two.
    settle(3s);
    EXPECT_EQ(controller->topView(), settings);
    EXPECT_EQ(controller->views().size(), 2u);
}

TEST_F(HVBindPhoneViewTest, TheSmsPageChecksTheMomentTheSixthDigitIsTypedThenOffersTheChange)
{
    start("13800138000");
    auto page = std::make_shared<HVBindPhoneSmsView>();
    controller->pushView(page, false);
    settle(100ms);
    panel->layoutIfNeeded();
    // The first three and last four digits stay: 13800138000 becomes 138, four stars, 8000.
    EXPECT_EQ(page->subTitleLabel()->text(), "换绑手机需要先验证旧手机138****8000\n请输入验证码");
    ASSERT_TRUE(tapText("获取验证码"));
    ASSERT_TRUE(settleUntil([&] { return page->codeButton()->isSelected(); }));
    EXPECT_EQ(parametersTo("v1/Toolbox/send")[0], (nlohmann::ordered_json { { "mobile", "13800138000" }, { "event", "mobile" } }));
    EXPECT_TRUE(page->codeView()->isFirstResponder());

    ui::Application& app = ui::Application::shared();
    // The digits go to the application and not to a view, so they reach the code view only because
    // it has the focus, as just checked. After five digits no check may have been sent; the sixth
    // sends it without a button tap.
    for (const char* digit : { "1", "2", "3", "4", "5" })
        ASSERT_TRUE(app.insertText(digit));
    settle(300ms);
    EXPECT_TRUE(requestsTo("v1/Login/changeMobileSmsCheck").empty());
    ASSERT_TRUE(app.insertText("6"));
    ASSERT_TRUE(waitForRequests("v1/Login/changeMobileSmsCheck", 1));
    EXPECT_EQ(parametersTo("v1/Login/changeMobileSmsCheck")[0],
        (nlohmann::ordered_json { { "mobile", "13800138000" }, { "smsCode", "123456" }, { "userId", "u1" } }));
    ASSERT_TRUE(settleUntil([&] { return topAs<HVBindPhoneView>() != nullptr; }));
    EXPECT_EQ(topAs<HVBindPhoneView>()->style(), 1);
    EXPECT_EQ(topAs<HVBindPhoneView>()->titleLabel()->text(), "手机换绑");
    // The SMS page stays below the binding page.
    const auto& views = controller->views();
    // Guards the index below: with fewer than two views, size() - 2 would wrap round to a huge
    // unsigned value.
    ASSERT_GE(views.size(), 2u);
    EXPECT_EQ(views[views.size() - 2], page);
}

TEST_F(HVBindPhoneViewTest, TheSmsPageSendsNothingWithoutABoundNumber)
{
    start();
    auto page = std::make_shared<HVBindPhoneSmsView>();
    controller->pushView(page, false);
    settle(100ms);
    panel->layoutIfNeeded();
    ASSERT_TRUE(tapText("获取验证码"));
    // Calls the check directly, past the typing, so the refusal for an empty number has to sit in
    // the method itself and not only in the code button.
    page->sendChangeMobileCheckWithSmsCode("123456");
    settle(300ms);
    EXPECT_TRUE(requestsTo("v1/Toolbox/send").empty());
    EXPECT_TRUE(requestsTo("v1/Login/changeMobileSmsCheck").empty());
    EXPECT_FALSE(page->codeButton()->isSelected());
}

} // namespace
