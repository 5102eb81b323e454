#include "RegisterPageTestSupport.h"

#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/login/HVAccountLoginView.h"
#include "platform/login/HVForgetPasswordSmsView.h"
#include "platform/login/HVMobileRegisterView.h"
#include "platform/login/HVPasswordMenuCell.h"
#include "platform/login/HVPhoneLoginView.h"
#include "platform/login/HVPhoneRegisterView.h"
#include "platform/usercenter/HVBackWebView.h"

#include "os/foundation/Bundle.h"
#include "os/ui/Application.h"
#include "os/ui/Label.h"
#include "os/ui/TextView.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

constexpr const char* kAccountLogin = "v1/Login/accountLogin";

// The account page pushed above the phone login page, as "密码登录" opens it,
// with the stand-in's user "ann" (13800000002, "ann-old-pw").
class HVAccountLoginViewTest : public RegisterPageTest {
protected:
    // Replaces the root with a new phone page on each call, so a test may call it repeatedly and
    // start from a stack of two. A phone page kept from before the call is then no longer the root
    // and has to be fetched again. Callers assert the result, which is null when the tap did not
    // bring up an account page.
    std::shared_ptr<HVAccountLoginView> openFromPhoneLogin()
    {
        controller->setRootView(std::make_shared<HVPhoneLoginView>());
        settle(1s);
        panel->layoutIfNeeded();
        EXPECT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "密码登录" }));
        settle(1s);
        panel->layoutIfNeeded();
        return topAs<HVAccountLoginView>();
    }

    // The agree argument is the wanted state of the tick, not a tap: the box is touched only when
    // it differs. A page reused over several rows can therefore go from ticked back to unticked.
    void fill(HVAccountLoginView& page, const std::string& account, const std::string& password, bool agree)
    {
        typeInto(*page.accountTextField(), account);
        typeInto(*page.passWordTextField(), password);
        if (agree != page.selectButton()->isSelected())
            tap(*page.selectButton());
    }

    // Taps the link of the agreement line as a player would.
    void tapLink(const ui::TextView& line, const std::string& url)
    {
        // Searches the line on a grid, 2 points apart downwards and 1 across, since a link's place
        // depends on how the text wraps. Both loop conditions look at onLink, so the first hit
        // ends the whole search.
        std::optional<ui::Point> onLink;
        for (double y = 1; y < line.bounds().height() && !onLink; y += 2) {
            for (double x = 0; x < line.bounds().width() && !onLink; x += 1) {
                const auto link = line.linkAtPoint(ui::Point(x, y));
                if (link && link->url == url)
                    onLink = ui::Point(x, y);
            }
        }
        // A failed ASSERT leaves only this helper. The test is marked as failed but carries on in
        // the caller, where the check for the opened page then stops it.
        ASSERT_TRUE(onLink) << url;
        // Touches are sent in screen coordinates, while linkAtPoint works in those of the text
        // view, so the hit has to be converted first. Both phases use the same point, which makes
        // the touch a tap and not a drag.
        const ui::Point screen = line.convertPoint(*onLink, nullptr);
        ui::Application::shared().sendTouch(77002, ui::TouchPhase::Began, screen, 0);
        ui::Application::shared().sendTouch(77002, ui::TouchPhase::Ended, screen, 0);
    }

    std::vector<std::string> menuRows() const
    {
        std::vector<std::string> rows;
        for (const auto& view : ui::Automation::findAll({ ui::ViewQuery::By::Class, "HVPasswordMenuCell" }))
            rows.push_back(static_cast<HVPasswordMenuCell&>(*view).textLabel()->text());
        // Sorting makes the comparison independent of the order in which the cells are found, so
        // expected lists are written in alphabetical order.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    void openMenu(HVAccountLoginView& page)
    {
        // The menu is laid out before the collection view inside it, so that the cells exist when
        // menuRows or a tap by text looks for them.
        tap(*page.arrowButton());
        settle(100ms);
        page.menuView()->layoutIfNeeded();
        page.menuView()->collectionView()->layoutIfNeeded();
    }
};

TEST_F(HVAccountLoginViewTest, TheFirstBrokenRuleWarnsAndNothingIsSent)
{
    struct Row {
        const char* account;
        const char* password;
        bool agree;
        const char* warning;
    };
    // The order of the rows follows the order of the checks. The first row breaks all three rules
    // and must still give only the account warning; the second has an account and a tick, leaving
    // the password as the fault; the third unticks the box again.
    const Row rows[] = {
        { "", "", false, "请填写您的账号！" },
        { "ann", "", true, "请填写您的密码！" },
        { "ann", "ann-old-pw", false, "请仔细阅读并同意相关协议" },
    };
    auto page = openFromPhoneLogin();
    ASSERT_TRUE(page);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.warning);
        // Puts the state back to a known value, so the check after the tap shows that a refused
        // form does not move it to requesting.
        HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
        fill(*page, row.account, row.password, row.agree);
        tap(*page->loginButton());
        settle(100ms);
        // Compares the whole list of toasts, so a second one would fail the row. That is also why
        // the row ends with a long settle: a toast still showing would be counted against the next
        // row.
        EXPECT_EQ(panelToasts(), (std::vector<std::string> { row.warning })) << "no loading HUD follows";
        EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
        settle(2s);
    }
    // Gives a request sent by mistake time to arrive before the list is found empty.
    settle(500ms);
    EXPECT_TRUE(requestsTo(kAccountLogin).empty());
}

TEST_F(HVAccountLoginViewTest, ANameOrTheBoundNumberLogsInSavesTheTypedPasswordAndEntersWithStyleOne)
{
    for (const char* account : { "ann", "13800000002" }) {
        SCOPED_TRACE(account);
        auto page = openFromPhoneLogin();
        ASSERT_TRUE(page);
        // Requests add up over both passes, so each pass compares with the count taken before its
        // own tap: 0 becomes 1, then 1 becomes 2.
        const size_t sent = requestsTo(kAccountLogin).size();
        fill(*page, account, "ann-old-pw", true);
        tap(*page->loginButton());
        // Checked before the reply is awaited, as the state must already be requesting while the
        // login is under way.
        EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateRequesting);
        ASSERT_TRUE(waitFor([&] { return HVGlobal::global().loginStyle() == HVLoginStyleAccount; }));

        const auto requests = requestsTo(kAccountLogin);
        ASSERT_EQ(requests.size(), sent + 1);
        const auto& parameters = requests.back()["parameters"];
        EXPECT_EQ(parameters["userName"], account);
        EXPECT_EQ(parameters["passWord"], "ann-old-pw");
        EXPECT_EQ(parameters["deviceType"], "iOS");
        EXPECT_EQ(parameters["gameId"], "123");
        EXPECT_TRUE(parameters.contains("imei") && parameters.contains("cpsName") && parameters.contains("appId"));
        // The password is saved under the name as typed. In the second pass the key is therefore
        // the phone number, although the login account becomes "ann".
        EXPECT_EQ(HVKeychainHelper::passwordForAccount(account), "ann-old-pw");
        EXPECT_EQ(HVGlobal::global().loginAccount(), "ann") << "the reply's user name wins";
        ASSERT_TRUE(HVGlobal::global().userInfo());
        EXPECT_EQ(HVGlobal::global().userInfo()->userId, "502");
        settle(1s);
        // The wait above ends when the style is the account one. Left in place, the value from the
        // first pass would end the second pass's wait before its reply had come.
        HVGlobal::global().setLoginStyle(HVLoginStyleNone);
    }
}

TEST_F(HVAccountLoginViewTest, AWrongPasswordShowsTheServersMessageAndKeepsTheForm)
{
    auto page = openFromPhoneLogin();
    ASSERT_TRUE(page);
    fill(*page, "ann", "wrong-pw", true);
    tap(*page->loginButton());
    ASSERT_TRUE(waitFor([&] { return toastShown("账号或密码错误"); }));
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
    EXPECT_EQ(page->accountTextField()->text(), "ann");
    EXPECT_EQ(page->passWordTextField()->text(), "wrong-pw");
    EXPECT_TRUE(page->selectButton()->isSelected());
    // Neither the password nor the account name may be saved by a failed login, so the menu has
    // nothing new to offer afterwards.
    EXPECT_FALSE(HVKeychainHelper::passwordForAccount("ann"));
    EXPECT_TRUE(HVKeychainHelper::accountsForPassword().empty());
    EXPECT_EQ(controller->topView(), page);

    // The player may try again at once.
    settle(2s);
    // Only the password is typed again; the account and the tick are still those of the failed
    // attempt, which is what keeping the form means for the player.
    typeInto(*page->passWordTextField(), "ann-old-pw");
    tap(*page->loginButton());
    ASSERT_TRUE(waitFor([&] { return HVGlobal::global().loginStyle() == HVLoginStyleAccount; }));
    // One request for the wrong password and one for the right one.
    EXPECT_EQ(requestsTo(kAccountLogin).size(), 2u);
}

TEST_F(HVAccountLoginViewTest, TheMenuListsTheSavedAccountsAfreshAndAChoiceFillsBothFields)
{
    auto page = openFromPhoneLogin();
    ASSERT_TRUE(page);
    // Saved after the page was opened, so the menu can show it only by reading the keychain when
    // it opens. The text typed next must be replaced by the saved password when the row is chosen.
    ASSERT_TRUE(HVKeychainHelper::setPassword("pw-a", "alice"));
    typeInto(*page->passWordTextField(), "typed");

    openMenu(*page);
    EXPECT_FALSE(page->menuView()->isHidden());
    EXPECT_TRUE(page->arrowButton()->isSelected());
    // The last subview is drawn in front, so it covers the fields and receives the taps.
    EXPECT_EQ(page->subviews().back(), page->menuView()) << "the menu lies above the fields";
    EXPECT_EQ(menuRows(), (std::vector<std::string> { "alice" }));
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "alice" }));
    EXPECT_TRUE(page->menuView()->isHidden());
    EXPECT_FALSE(page->arrowButton()->isSelected());
    EXPECT_EQ(page->accountTextField()->text(), "alice");
    EXPECT_EQ(page->passWordTextField()->text(), "pw-a");
    EXPECT_FALSE(page->selectButton()->isSelected()) << "the tick is left alone";

    // A password saved since shows at the next opening. One gone from the
    // keychain after the menu opened leaves the password field empty.
    ASSERT_TRUE(HVKeychainHelper::setPassword("pw-b", "bob"));
    openMenu(*page);
    EXPECT_EQ(menuRows(), (std::vector<std::string> { "alice", "bob" }));
    // Deleted while the menu is open: the row for "bob" is still there to tap, but its password is
    // looked up only at that tap and is no longer found.
    ASSERT_TRUE(HVKeychainHelper::deletePasswordForAccount("bob"));
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "bob" }));
    EXPECT_EQ(page->accountTextField()->text(), "bob");
    EXPECT_EQ(page->passWordTextField()->text(), "");

    // The close arrow hides the menu and unselects the drop-down arrow.
    openMenu(*page);
    EXPECT_EQ(menuRows(), (std::vector<std::string> { "alice" }));
    tap(*page->menuView()->closeButton());
    EXPECT_TRUE(page->menuView()->isHidden());
    EXPECT_FALSE(page->arrowButton()->isSelected());
    // Closing is not a choice: "bob" stays from the choice before, although "alice" is the only
    // row left.
    EXPECT_EQ(page->accountTextField()->text(), "bob");
}

TEST_F(HVAccountLoginViewTest, TheEyeShowsThePasswordWhileSelected)
{
    // The bundle the build draws has the pictures of both eyes and of the
    // drop-down arrow.
    const platformtest::BuiltBundle bundle;
    auto page = openFromPhoneLogin();
    ASSERT_TRUE(page);
    for (const auto state : { ui::ControlState::Normal, ui::ControlState::Selected }) {
        EXPECT_TRUE(page->secureButton()->image(state));
        EXPECT_TRUE(page->arrowButton()->image(state));
    }
    // The password starts out hidden. Selected stands for visible, so the two flags are opposites
    // after each tap.
    EXPECT_TRUE(page->passWordTextField()->isSecureTextEntry());
    tap(*page->secureButton());
    EXPECT_TRUE(page->secureButton()->isSelected());
    EXPECT_FALSE(page->passWordTextField()->isSecureTextEntry());
    tap(*page->secureButton());
    EXPECT_TRUE(page->passWordTextField()->isSecureTextEntry());
}

TEST_F(HVAccountLoginViewTest, TheLinksOpenRegistrationTheForgottenPasswordAndGoBackToThePhonePage)
{
    // Each check is a function because the page it looks for exists only after the link has been
    // tapped.
    const std::pair<const char*, std::function<bool()>> links[] = {
        { "注册账号", [&] { return topAs<HVPhoneRegisterView>() != nullptr; } },
        { "忘记密码", [&] { return topAs<HVForgetPasswordSmsView>() != nullptr; } },
    };
    auto page = openFromPhoneLogin();
    ASSERT_TRUE(page);
    auto phonePage = rootAs<HVPhoneLoginView>();
    for (const auto& [title, opened] : links) {
        panel->layoutIfNeeded();
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, title })) << title;
        settle(1s);
        EXPECT_TRUE(opened()) << title;
        controller->popViewAnimated(false);
        settle(1s);
        // Compares pointers, so the very same account page must come back and not a new one of the
        // same type.
        EXPECT_EQ(controller->topView(), page);
    }
    panel->layoutIfNeeded();
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "验证码登录" }));
    settle(1s);
    EXPECT_EQ(controller->topView(), phonePage);
    // A stack of one shows that the link went back to the existing phone page and did not push
    // another above the account page.
    EXPECT_EQ(controller->views().size(), 1u);

    // Back on a pushed page pops it; on a root page (after a password reset)
    // back and "验证码登录" make a new phone page the root.
    page = openFromPhoneLogin();
    ASSERT_TRUE(page);
    // The call above made a new root, so the pointer from the first half of the test would no
    // longer match.
    phonePage = rootAs<HVPhoneLoginView>();
    tap(*page->backButton());
    settle(1s);
    EXPECT_EQ(controller->topView(), phonePage);
    EXPECT_EQ(controller->views().size(), 1u);
    for (const char* how : { "back", "验证码登录" }) {
        SCOPED_TRACE(how);
        auto root = std::make_shared<HVAccountLoginView>();
        // With the account page as root there is nothing below it to pop to. The stack must stay
        // at one view while its type changes to the phone page.
        controller->setRootView(root, false);
        settle(1s);
        panel->layoutIfNeeded();
        if (std::string(how) == "back")
            tap(*root->backButton());
        else
            ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "验证码登录" }));
        settle(1s);
        ASSERT_EQ(controller->views().size(), 1u);
        EXPECT_TRUE(rootAs<HVPhoneLoginView>());
    }
}

TEST_F(HVAccountLoginViewTest, AnAgreementLinkOpensTheStandInsPageWithItsTitle)
{
    // The phone login page and the account page share the three links.
    auto page = openFromPhoneLogin();
    ASSERT_TRUE(page);
    auto phonePage = rootAs<HVPhoneLoginView>();
    // The row of the phone page has to come last, because reaching it pops the account page that
    // the first two rows need.
    const std::tuple<std::shared_ptr<ui::TextView>, const char*, const char*, const char*> rows[] = {
        { page->textView(), "user://", "v1/Agreement/index?type=userPrivacy", "用户隐私协议" },
        { page->textView(), "thirdList://", "v1/Agreement/index?type=thirdInfo", "第三方信息共享清单" },
        { phonePage->textView(), "child://", "v1/Agreement/index?type=childPrivacy", "儿童隐私保护指引" },
    };
    for (const auto& [line, url, path, title] : rows) {
        SCOPED_TRACE(url);
        if (line == phonePage->textView()) {
            controller->popViewAnimated(false);
            settle(1s);
        }
        panel->layoutIfNeeded();
        // Remembered for each row, since the page under the web view is the account page for two
        // rows and the phone page for the last.
        const auto below = controller->topView();
        tapLink(*line, url);
        settle(1s);
        auto web = topAs<HVBackWebView>();
        ASSERT_TRUE(web);
        // The title is waited for and not read at once, as it is set only after the page has been
        // opened. The game ID is joined with an ampersand because the path already has a query,
        // giving for example type=userPrivacy&gameId=123.
        ASSERT_TRUE(waitFor([&] { return web->titleLabel()->text() == title; }));
        EXPECT_EQ(web->webView()->webView()->url(), HVNetworkHelper::baseUrl() + path + "&gameId=123");
        tap(*web->backButton());
        settle(1s);
        EXPECT_EQ(controller->topView(), below);
    }

    // The set-password page's line opens the registration agreement.
    auto setPassword = std::make_shared<HVMobileRegisterView>();
    setPassword->setMobile("13800008000");
    controller->pushView(setPassword, false);
    settle(1s);
    panel->layoutIfNeeded();
    tapLink(*setPassword->textView(), "register://");
    settle(1s);
    auto web = topAs<HVBackWebView>();
    ASSERT_TRUE(web);
    ASSERT_TRUE(waitFor([&] { return web->titleLabel()->text() == "用户注册协议"; }));
}

} // namespace
