#include "RegisterPageTestSupport.h"

#include "platform/core/HVNetworkHelper.h"
#include "platform/login/HVAccountRegisterView.h"
#include "platform/core/HVCodeButton.h"
#include "platform/login/HVForgetPasswordSmsView.h"
#include "platform/login/HVPhoneLoginView.h"
#include "platform/login/HVPhoneRegisterView.h"
#include "platform/usercenter/HVBackWebView.h"

#include "os/ui/Application.h"
#include "os/ui/ImageView.h"
#include "os/ui/TextView.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// Covers the phone form, which needs a number, a code, a password and a tick, and the links that
// lead to and from it.
class HVPhoneRegisterViewTest : public RegisterPageTest {
protected:
    // Fills the form; the tick is tapped when `agree`.
    void fill(const std::shared_ptr<HVPhoneRegisterView>& page, const std::string& phone, const std::string& code,
        const std::string& password, bool agree)
    {
        typeInto(*page->phoneTextField(), phone);
        typeInto(*page->codeTextField(), code);
        typeInto(*page->passwordTextField(), password);
        // Taps only when the tick differs from the wanted state, so the helper can be called again
        // on the same page without toggling it by accident.
        if (agree != page->selectButton()->isSelected())
            tap(*page->selectButton());
    }
    void askForCode(const std::shared_ptr<HVPhoneRegisterView>& page, const std::string& phone)
    {
        typeInto(*page->phoneTextField(), phone);
        tap(page->codeButton());
    }
};

TEST_F(HVPhoneRegisterViewTest, TheCodeButtonNeedsANumberAndAsksForARegisterCode)
{
    auto page = open<HVPhoneRegisterView>();
    for (const char* phone : { "", "   " }) {
        askForCode(page, phone);
        EXPECT_TRUE(toastShown("请填写您的手机号")) << "'" << phone << "'";
    }
    askForCode(page, "13900000007");
    ASSERT_TRUE(waitFor([&] { return page->codeButton().isSelected(); }));
    const auto sent = requestsTo("v1/Toolbox/send");
    // The two blank attempts come before this one, so any request of theirs would be counted here.
    ASSERT_EQ(sent.size(), 1u) << "blank numbers send nothing";
    EXPECT_EQ(sent[0]["parameters"], (nlohmann::ordered_json { { "mobile", "13900000007" }, { "event", "register" } }));
    // The selected title holds the countdown, and the button stays blocked while it shows.
    EXPECT_EQ(page->codeButton().title(ui::ControlState::Selected), "59秒");
    EXPECT_FALSE(page->codeButton().isUserInteractionEnabled());
    EXPECT_TRUE(toastShown("验证码已发送"));
    EXPECT_TRUE(page->codeTextField()->isFirstResponder());

    // A refused number leaves the button as it was.
    auto second = open<HVPhoneRegisterView>();
    // A newly opened page has a code button of its own, untouched by the countdown running on the
    // first page.
    askForCode(second, "12345");
    ASSERT_TRUE(waitFor([&] { return toastShown("手机号格式错误"); }));
    EXPECT_FALSE(second->codeButton().isSelected());
    EXPECT_TRUE(second->codeButton().isUserInteractionEnabled());
}

TEST_F(HVPhoneRegisterViewTest, TheFirstBrokenRuleWarnsAndNothingIsSent)
{
    auto page = open<HVPhoneRegisterView>();
    struct Row {
        const char* phone;
        const char* code;
        const char* password;
        bool agree;
        const char* warning;
    };
    // The first row breaks every rule at once and gets only the warning about the number, and
    // later rows mend one rule at a time. A row that ends at the agreement warning has passed the
    // checks of number, code and password. Bytes would mislead here too: the three characters of
    // "验证码" take nine bytes, yet they are refused as a code that needs four.
    const Row rows[] = {
        { "", "12", "123", false, "请填写您的手机号！" },
        { "13900000007", "246", "123", false, "请填写您的的验证码！" },
        { "13900000007", "2468", "12345", false, "请正确填写您的密码！" },
        { "13900000007", "2468", "12345678901234567", true, "请正确填写您的密码！" },
        { "13900000007", "2468", "123456", false, "请先同意《用户协议》" },
        { "13900000007", "2468", "1234567890123456", false, "请先同意《用户协议》" },
        // Lengths are counted in characters, not in bytes: five Chinese
        // characters are too few, six and sixteen are enough.
        { "13900000007", "2468", "密码密码密", false, "请正确填写您的密码！" },
        { "13900000007", "2468", "密码密码密码", false, "请先同意《用户协议》" },
        { "13900000007", "2468", "密码密码密码密码密码密码密码密码", false, "请先同意《用户协议》" },
        { "13900000007", "2468", "密码密码密码密码密码密码密码密码密", false, "请正确填写您的密码！" },
        { "13900000007", "验证码", "123456", false, "请填写您的的验证码！" },
        { "13900000007", "验证码四", "123456", false, "请先同意《用户协议》" },
    };
    for (const Row& row : rows) {
        fill(page, row.phone, row.code, row.password, row.agree);
        tap(*page->registerButton());
        EXPECT_EQ(lastToast(), row.warning) << row.phone << " " << row.password;
        // A local refusal must not touch the login state, unlike a refusal by the server, which
        // leaves it logged out.
        EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateNone);
    }
    // Gives a request sent by mistake time to arrive before the list is found empty.
    settle(100ms);
    EXPECT_TRUE(requestsTo("v1/Login/mobileRegister").empty());
}

TEST_F(HVPhoneRegisterViewTest, ARegistrationSavesThePasswordAndLogsInAsAPhoneRegistration)
{
    auto page = open<HVPhoneRegisterView>();
    askForCode(page, "13900000007");
    ASSERT_TRUE(waitFor([&] { return page->codeButton().isSelected(); }));
    fill(page, "13900000007", "2468", "pw123456", true);
    tap(*page->registerButton());
    EXPECT_TRUE(toastShown("注册中..."));
    // State, toast and button change with the tap itself, before the server has answered.
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateRequesting);
    EXPECT_FALSE(page->registerButton()->isUserInteractionEnabled());
    // A successful registration goes straight on to a login without another tap, so the test waits
    // for the login callback.
    ASSERT_TRUE(waitFor([&] { return loginCalls.size() == 1; }));
    EXPECT_EQ(loginCalls[0], "1700000000|alt9001|sign-9001");

    const auto sent = requestsTo("v1/Login/mobileRegister");
    ASSERT_EQ(sent.size(), 1u);
    const auto& parameters = sent[0]["parameters"];
    // Names are gathered in the order they were sent, so the comparison fails on a reordered
    // parameter as well as on a missing or extra one.
    std::vector<std::string> keys;
    for (const auto& [key, value] : parameters.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "mobile", "passWord", "smsCode", "deviceType", "gameId", "imei", "cpsName", "appId" }));
    EXPECT_EQ(parameters["passWord"], "pw123456");
    EXPECT_EQ(parameters["gameId"], "123");
    EXPECT_EQ(parameters["appId"], "77");

    EXPECT_EQ(HVKeychainHelper::passwordForAccount("13900000007"), "pw123456");
    EXPECT_EQ(HVGlobal::global().loginStyle(), HVLoginStyleMobile);
    // The phone number serves as the account name, both for the saved password and for the login.
    EXPECT_EQ(HVGlobal::global().loginAccount(), "13900000007");
    EXPECT_TRUE(analyticsHas("register", "registerType=手机号注册"));
    EXPECT_TRUE(page->registerButton()->isUserInteractionEnabled());
}

TEST_F(HVPhoneRegisterViewTest, ARefusalLeavesStateOneAndTheButtonUsable)
{
    auto page = open<HVPhoneRegisterView>();
    askForCode(page, "13800000002");
    // A code is granted even for a number that is already registered; the refusal comes only with
    // the registration itself.
    ASSERT_TRUE(waitFor([&] { return page->codeButton().isSelected(); }));
    fill(page, "13800000002", "2468", "pw123456", true);
    tap(*page->registerButton());
    // The tap blocks the button, so the wait ends when the refusal has been handled.
    ASSERT_TRUE(waitFor([&] { return page->registerButton()->isUserInteractionEnabled(); }));
    EXPECT_TRUE(toastShown("该手机号已注册"));
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
    // The password is saved only after a success, so a refused attempt leaves no entry behind.
    EXPECT_FALSE(HVKeychainHelper::passwordForAccount("13800000002"));
    EXPECT_EQ(controller->topView(), page);
}

TEST_F(HVPhoneRegisterViewTest, ASecondTapWhileTheRegistrationRunsSendsNothing)
{
    // A reply held back for a minute keeps the registration pending for the whole test.
    loadAccounts({ { "v1/Login/mobileRegister", { { { "delayMs", 60000 } } } } });
    auto page = open<HVPhoneRegisterView>();
    fill(page, "13900000007", "2468", "pw123456", true);
    tap(*page->registerButton());
    ASSERT_TRUE(waitForRequests("v1/Login/mobileRegister", 1));
    EXPECT_FALSE(page->registerButton()->isUserInteractionEnabled());
    tap(*page->registerButton());
    // A request sent after the second tap arrives after any it had sent.
    HVNetworkHelper::requestSmsCodeWithParameters({ { "mobile", "13900000008" }, { "event", "register" } });
    ASSERT_TRUE(waitForRequests("v1/Toolbox/send", 1));
    EXPECT_EQ(requestsTo("v1/Login/mobileRegister").size(), 1u);
    // Still requesting, which confirms that the second tap was made while the first registration
    // was under way.
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateRequesting);
}

TEST_F(HVPhoneRegisterViewTest, TheLinksLeadToTheAccountRegistrationAndTheAgreement)
{
    auto page = open<HVPhoneRegisterView>();
    // Typed only to be found again at the end: the text must survive the trips to both linked
    // pages.
    typeInto(*page->phoneTextField(), "139");
    tap(*page->accountButton());
    settle(1s);
    ASSERT_TRUE(topAs<HVAccountRegisterView>());
    tap(*topAs<HVAccountRegisterView>()->backButton());
    settle(1s);
    EXPECT_EQ(controller->topView(), page);

    // A tap on the link opens the registration agreement above the page.
    const auto& line = *page->textView();
    std::optional<ui::Point> onLink;
    // Walks along the middle of the line one unit at a time and stops at the first point on the
    // link, so the test does not depend on the font or the width of the text.
    for (double x = 0; x < line.bounds().width() && !onLink; x += 1) {
        const ui::Point point(x, line.bounds().height() / 2);
        if (line.linkAtPoint(point))
            onLink = point;
    }
    ASSERT_TRUE(onLink);
    EXPECT_EQ(line.linkAtPoint(*onLink)->url, "register://");
    const ui::Point screen = line.convertPoint(*onLink, nullptr);
    // A touch that begins and ends at one point, under the same id, makes a tap. It is sent
    // through the application so that the link is hit by its position on the screen.
    ui::Application::shared().sendTouch(77001, ui::TouchPhase::Began, screen, 0);
    ui::Application::shared().sendTouch(77001, ui::TouchPhase::Ended, screen, 0);
    settle(1s);
    auto web = topAs<HVBackWebView>();
    ASSERT_TRUE(web);
    tap(*web->backButton());
    settle(1s);
    EXPECT_EQ(controller->topView(), page);
    EXPECT_EQ(page->phoneTextField()->text(), "139");
}

TEST_F(HVPhoneRegisterViewTest, ThePhoneLoginLinksOpenTheRegistrationAndTheForgottenPassword)
{
    controller->setRootView(std::make_shared<HVPhoneLoginView>());
    settle(1s);
    // Each title is paired with a test for the page it must open, evaluated only after the tap.
    const std::pair<const char*, std::function<bool()>> links[] = {
        { "注册账号", [&] { return topAs<HVPhoneRegisterView>() != nullptr; } },
        { "忘记密码", [&] { return topAs<HVForgetPasswordSmsView>() != nullptr; } },
    };
    for (const auto& [title, opened] : links) {
        panel->layoutIfNeeded();
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, title })) << title;
        settle(1s);
        EXPECT_TRUE(opened()) << title;
        // Returns to the login page, where the next link has to be found.
        controller->popViewAnimated(false);
        settle(1s);
    }
}

// Covers the account form, which confirms the password in a second field and marks the name as
// free or taken.
class HVAccountRegisterViewTest : public RegisterPageTest {
protected:
    void fill(const std::shared_ptr<HVAccountRegisterView>& page, const std::string& name, const std::string& password,
        const std::string& confirmation, bool agree)
    {
        typeInto(*page->accountTextField(), name);
        typeInto(*page->passwordTextField(), password);
        typeInto(*page->confirmPasswordTextField(), confirmation);
        if (agree != page->selectButton()->isSelected())
            tap(*page->selectButton());
    }
    // The mark at the name field's right: "account_vaild", "account_invaild",
    // "" for the empty spacer, "hidden" when none shows.
    static std::string mark(const HVAccountRegisterView& page)
    {
        const auto& field = *page.accountTextField();
        if (field.rightViewMode() == ui::TextFieldViewMode::Never || !field.rightView())
            return "hidden";
        const auto& subviews = field.rightView()->subviews();
        return subviews.empty() ? "" : subviews.front()->accessibilityIdentifier();
    }
    // Ends editing of the name field the way a player does: by moving on.
    void typeName(const std::shared_ptr<HVAccountRegisterView>& page, const std::string& name)
    {
        typeInto(*page->accountTextField(), name);
        tap(*page->passwordTextField());
    }
};

TEST_F(HVAccountRegisterViewTest, TheNameIsCheckedHalfASecondAfterEditingEndsWithTheLatestText)
{
    auto page = open<HVAccountRegisterView>();
    // A new page starts with the spacer, which is a different state from the hidden mark of an
    // emptied field.
    EXPECT_EQ(mark(*page), "");
    typeName(page, "abcdef");
    settle(300ms);
    typeName(page, "taken1");
    // The first ending is now about 750 ms old, past its half second, but the second is only 450
    // ms old. No request at this point means that the second ending cancelled the first check; the
    // next 100 ms carry the second one past its time.
    settle(450ms);
    EXPECT_TRUE(requestsTo("v1/Login/checkUser").empty()) << "the later ending moved the check on";
    settle(100ms);
    ASSERT_TRUE(waitFor([&] { return mark(*page) == "account_invaild"; }));
    auto sent = requestsTo("v1/Login/checkUser");
    // A single request, and it is for "taken1", so "abcdef" was never asked about.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["parameters"]["userName"], "taken1");
    EXPECT_EQ(sent[0]["parameters"]["type"], "account");
    EXPECT_TRUE(toastShown("该账号已被注册"));

    // The check sends the text as typed, and a name the local rule refuses.
    typeName(page, " 1ab ");
    settle(600ms);
    ASSERT_TRUE(waitFor([&] { return mark(*page) == "account_vaild"; }));
    sent = requestsTo("v1/Login/checkUser");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["parameters"]["userName"], " 1ab ");

    // An emptied field hides the mark and asks nothing; a registration sent
    // afterwards shows that no check went before it.
    typeName(page, "");
    settle(600ms);
    EXPECT_EQ(mark(*page), "hidden");
    // Moving on from the name field to the password ends its editing, so filling the form starts a
    // third check, which is given time to go out before the button is tapped.
    fill(page, "abc123", "pw123456", "pw123456", true);
    settle(600ms);
    ASSERT_TRUE(waitForRequests("v1/Login/checkUser", 3));
    tap(*page->registerButton());
    ASSERT_TRUE(waitForRequests("v1/Login/accountRegister", 1));
    // The third request is for "abc123". Had the emptied field asked too, there would be four,
    // with the empty name in third place.
    EXPECT_EQ(requestsTo("v1/Login/checkUser").size(), 3u);
    EXPECT_EQ(requestsTo("v1/Login/checkUser")[2]["parameters"]["userName"], "abc123");
    // The login the registration starts ends here, not in a later test.
    ASSERT_TRUE(waitFor([&] { return loginCalls.size() == 1; }));
    EXPECT_EQ(loginCalls[0], "1700000000|alt9001|sign-9001");
}

TEST_F(HVAccountRegisterViewTest, TheFirstBrokenRuleWarnsAndNothingIsSent)
{
    auto page = open<HVAccountRegisterView>();
    struct Row {
        const char* name;
        const char* password;
        const char* confirmation;
        const char* warning;
    };
    const char* kName = "请输入账号名(字母开头，6~12位字母或数字)！";
    // The tick stays off throughout, so the agreement warning marks a row that passed the other
    // checks. The names fail for a leading digit, for five letters and for thirteen. The row "
    // abc_12 " passes the name rule in spite of its outer blanks, and 16 characters pass as a
    // password where 17 do not.
    const Row rows[] = {
        { "1abcde", "pw123456", "pw123456", kName },
        { "abcde", "pw123456", "pw123456", kName },
        { "abcdefghijklm", "pw123456", "pw123456", kName },
        { "abc_12", "12345", "12345", "请输入6~16位登录密码！" },
        { "abc_12", "12345678901234567", "12345678901234567", "请输入6~16位登录密码！" },
        { "abc_12", "pw123456", "pw123457", "您填写的密码不一致！" },
        { " abc_12 ", "1234567890123456", "1234567890123456", "请先阅读并同意《用户注册协议》" },
        // Six Chinese characters are a name of the right length but not of
        // the allowed letters.
        { "张三李四王五", "pw123456", "pw123456", kName },
        // Password lengths are counted in characters, not in bytes.
        { "abc_12", "密码密码密", "密码密码密", "请输入6~16位登录密码！" },
        { "abc_12", "密码密码密码密码密码密码密码密码密", "密码密码密码密码密码密码密码密码密", "请输入6~16位登录密码！" },
        { "abc_12", "密码密码密码", "密码密码密码", "请先阅读并同意《用户注册协议》" },
        { "abc_12", "密码密码密码密码密码密码密码密码", "密码密码密码密码密码密码密码密码", "请先阅读并同意《用户注册协议》" },
    };
    for (const Row& row : rows) {
        fill(page, row.name, row.password, row.confirmation, false);
        tap(*page->registerButton());
        EXPECT_EQ(lastToast(), row.warning) << row.name << " " << row.password;
    }
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateNone);
    // The edit endings' name checks arrive; no registration went with them.
    settle(600ms);
    ASSERT_TRUE(waitForRequests("v1/Login/checkUser", 1));
    EXPECT_TRUE(requestsTo("v1/Login/accountRegister").empty());
}

TEST_F(HVAccountRegisterViewTest, ARegistrationSendsTheTrimmedNameAndLogsInAsAnAccountRegistration)
{
    auto page = open<HVAccountRegisterView>();
    // The blanks around the name are there to be trimmed, while the one inside the password has to
    // arrive unchanged.
    fill(page, " abc123 ", "pw 12345", "pw 12345", true);
    tap(*page->registerButton());
    EXPECT_TRUE(toastShown("注册中..."));
    EXPECT_FALSE(page->registerButton()->isUserInteractionEnabled());
    ASSERT_TRUE(waitFor([&] { return loginCalls.size() == 1; }));
    EXPECT_EQ(loginCalls[0], "1700000000|alt9001|sign-9001");

    const auto sent = requestsTo("v1/Login/accountRegister");
    ASSERT_EQ(sent.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : sent[0]["parameters"].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "userName", "passWord", "deviceType", "gameId", "imei", "cpsName", "appId" }));
    EXPECT_EQ(sent[0]["parameters"]["userName"], "abc123");
    EXPECT_EQ(sent[0]["parameters"]["passWord"], "pw 12345");
    EXPECT_EQ(HVKeychainHelper::passwordForAccount("abc123"), "pw 12345");
    // The trimmed name is the keychain key too; an entry under the typed text would not match the
    // account that was registered.
    EXPECT_FALSE(HVKeychainHelper::passwordForAccount(" abc123 "));
    EXPECT_EQ(HVGlobal::global().loginStyle(), HVLoginStyleAccount);
    EXPECT_EQ(HVGlobal::global().loginAccount(), "abc123");
    // The analytics value differs from the one for a phone registration, so the two kinds can be
    // told apart.
    EXPECT_TRUE(analyticsHas("register", "registerType=普通注册"));
}

TEST_F(HVAccountRegisterViewTest, ARefusalLeavesStateOneAndTheButtonUsable)
{
    auto page = open<HVAccountRegisterView>();
    fill(page, "taken1", "pw123456", "pw123456", true);
    tap(*page->registerButton());
    ASSERT_TRUE(waitFor([&] { return page->registerButton()->isUserInteractionEnabled(); }));
    // The state has moved from none to logged out, which shows that the refusal came from the
    // server and not from a check on the page.
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
    EXPECT_FALSE(HVKeychainHelper::passwordForAccount("taken1"));
    EXPECT_EQ(controller->topView(), page);
}

} // namespace
