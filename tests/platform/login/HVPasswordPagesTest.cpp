#include "RegisterPageTestSupport.h"

#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVUserInfo.h"
#include "platform/login/HVAccountLoginView.h"
#include "platform/core/HVCodeButton.h"
#include "platform/login/HVForgetPasswordSmsView.h"
#include "platform/login/HVForgetPasswordView.h"
#include "platform/login/HVResetPasswordView.h"

#include "os/ui/Label.h"

#include <gtest/gtest.h>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVPasswordPagesTest : public RegisterPageTest {
protected:
    // The code of the account login through the API client: 200 when the
    // stand-in takes the name and password.
    int accountLogin(const std::string& name, const std::string& password)
    {
        // Zero means that no answer has come yet, which is why a failed request is turned into -1
        // and not left at zero. The callbacks write to this local by reference, so the function
        // waits for one of them before it returns.
        int code = 0;
        HVNetworkHelper::requestAccountLoginWithParameters({ { "userName", name }, { "passWord", password } },
            [&](bool, int replyCode, const std::string&, const nlohmann::json&, const nlohmann::json&) { code = replyCode; },
            [&](const HVError&) { code = -1; });
        EXPECT_TRUE(waitFor([&] { return code != 0; }));
        return code;
    }

    // Step 1 filled and "下一步" tapped, after an SMS code was asked for.
    std::shared_ptr<HVForgetPasswordSmsView> checkCode(const std::string& phone, const std::string& code)
    {
        // The code button turning selected is the sign that the request for a code succeeded, so
        // the code is typed only after that. The page is returned without waiting for the reply to
        // the check; callers wait for step 2 themselves.
        auto page = open<HVForgetPasswordSmsView>();
        typeInto(*page->phoneTextField(), phone);
        tap(page->codeButton());
        EXPECT_TRUE(waitFor([&] { return page->codeButton().isSelected(); }));
        typeInto(*page->codeTextField(), code);
        tap(*page->nextButton());
        return page;
    }

    void setPassword(const std::shared_ptr<HVForgetPasswordView>& page, const std::string& password,
        const std::string& confirmation)
    {
        typeInto(*page->passwordTextField(), password);
        typeInto(*page->confirmPasswordTextField(), confirmation);
        tap(*page->submitButton());
    }
};

TEST_F(HVPasswordPagesTest, StepOneRefusesABlankNumberAndAShortCode)
{
    auto page = open<HVForgetPasswordSmsView>();
    // The flag says which button the row taps. The two word the same complaint differently: the
    // code button's warning for a blank number has no exclamation mark, the next button's has one.
    struct Row {
        const char* phone;
        const char* code;
        bool codeButton;
        const char* warning;
    };
    const Row rows[] = {
        { "", "", true, "请填写您的手机号" },
        { "  ", "", true, "请填写您的手机号" },
        { "  ", "2468", false, "请填写您的手机号！" },
        { "13800000002", "246", false, "请填写您的验证码！" },
        // Three characters are too few however many bytes they take.
        { "13800000002", "验证码", false, "请填写您的验证码！" },
    };
    for (const Row& row : rows) {
        typeInto(*page->phoneTextField(), row.phone);
        typeInto(*page->codeTextField(), row.code);
        // Both branches need one common type, hence the cast of the code button to a plain view.
        tap(row.codeButton ? static_cast<const ui::View&>(page->codeButton()) : *page->nextButton());
        EXPECT_EQ(lastToast(), row.warning) << "'" << row.phone << "' '" << row.code << "'";
    }
    // Four blanks are a code to this page: the server judges them.
    typeInto(*page->codeTextField(), "    ");
    tap(*page->nextButton());
    ASSERT_TRUE(waitForRequests("v1/Login/changeSmsCheck", 1));
    // The number was left in the field by the last row of the table. Being the first request
    // recorded, this one also shows that the refused rows sent no check.
    EXPECT_EQ(requestsTo("v1/Login/changeSmsCheck")[0]["parameters"],
        (nlohmann::ordered_json { { "mobile", "13800000002" }, { "smsCode", "    " } }));
    EXPECT_TRUE(requestsTo("v1/Toolbox/send").empty());
    ASSERT_TRUE(waitFor([&] { return toastShown("验证码错误"); }));
}

TEST_F(HVPasswordPagesTest, EachTokenPushesAStepTwoThatSendsItAndTheAccountPageReplacesTheStackLater)
{
    loadAccounts({ { "v1/Login/changeSmsCheck", { { { "json", { { "code", 200 }, { "msg", "ok" }, { "data", { { "changeToken", "c" } } } } } } } },
        { "v1/Login/changePasswordSms", { { { "json", { { "code", 200 }, { "msg", "密码已重置" }, { "data", nlohmann::json::object() } } } } } } });
    // A saved password and a known login state are planted here so that the end of the test can
    // show that the reset changes neither.
    HVKeychainHelper::setPassword("kept", "13800000002");
    HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
    auto stepOne = checkCode("13800000002", "2468");
    EXPECT_EQ(requestsTo("v1/Toolbox/send")[0]["parameters"]["event"], "change");
    ASSERT_TRUE(waitFor([&] { return topAs<HVForgetPasswordView>() != nullptr; }));
    auto first = topAs<HVForgetPasswordView>();
    // The token from the scripted reply must reach the second page, because that page sends it
    // back in place of a phone number.
    EXPECT_EQ(first->changeToken(), "c");

    // Going back and checking again pushes another step 2.
    tap(*first->backButton());
    // Lets the move back finish before the button on the page below is tapped.
    settle(1s);
    tap(*stepOne->nextButton());
    ASSERT_TRUE(waitFor([&] { return topAs<HVForgetPasswordView>() != nullptr; }));
    auto stepTwo = topAs<HVForgetPasswordView>();
    // Holding on to the first page keeps its address from being reused, so different pointers
    // really mean a new page.
    EXPECT_NE(stepTwo, first);
    settle(1s);

    setPassword(stepTwo, " ", " ");
    EXPECT_EQ(lastToast(), "请填写您的密码！");
    setPassword(stepTwo, "x", "y");
    EXPECT_EQ(lastToast(), "您填写的密码不一致！");
    setPassword(stepTwo, "x", "x");
    ASSERT_TRUE(waitFor([&] { return toastShown("密码已重置"); }));
    const auto sent = requestsTo("v1/Login/changePasswordSms");
    // A single request also proves that the blank password and the mismatched pair before it were
    // stopped on the page.
    ASSERT_EQ(sent.size(), 1u) << "no length rule on this page: one character is sent";
    EXPECT_EQ(sent[0]["parameters"], (nlohmann::ordered_json { { "changeToken", "c" }, { "passWord", "x" } }));

    // The page is still on top 1.4 s after the toast is seen and gone 0.2 s later, so the change
    // falls between 1.4 and 1.6 s. Altering the delay in the page means altering both waits.
    settle(1400ms);
    EXPECT_EQ(controller->topView(), stepTwo);
    settle(200ms);
    // A single remaining view shows that the stack was replaced; pushing the login page would have
    // left the earlier pages below it.
    ASSERT_EQ(controller->views().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<HVAccountLoginView>(controller->topView()));
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
    EXPECT_EQ(HVKeychainHelper::passwordForAccount("13800000002"), "kept");
}

TEST_F(HVPasswordPagesTest, GoingBackBeforeTheDelayLeavesTheStackAlone)
{
    loadAccounts({ { "v1/Login/changeSmsCheck", { { { "json", { { "code", 200 }, { "msg", "ok" }, { "data", { { "changeToken", "c" } } } } } } } },
        { "v1/Login/changePasswordSms", { { { "json", { { "code", 200 }, { "msg", "密码已重置" }, { "data", nlohmann::json::object() } } } } } } });
    auto stepOne = checkCode("13800000002", "2468");
    ASSERT_TRUE(waitFor([&] { return topAs<HVForgetPasswordView>() != nullptr; }));
    settle(1s);
    auto stepTwo = topAs<HVForgetPasswordView>();
    setPassword(stepTwo, "newpass1", "newpass1");
    ASSERT_TRUE(waitFor([&] { return toastShown("密码已重置"); }));
    // The tap comes right after the toast, while the page change is still pending. The 2 s wait
    // then runs past the moment when it would have happened.
    tap(*stepTwo->backButton());
    settle(2s);
    // The root and step 1 remain. Had the delayed change still run, one account login page would
    // be left instead.
    ASSERT_EQ(controller->views().size(), 2u);
    EXPECT_EQ(controller->topView(), stepOne);
}

TEST_F(HVPasswordPagesTest, AResetThroughTheStandInTakesTheNewPasswordAtTheNextAccountLogin)
{
    checkCode("13800000002", "2468");
    ASSERT_TRUE(waitFor([&] { return topAs<HVForgetPasswordView>() != nullptr; }));
    settle(1s);
    auto stepTwo = topAs<HVForgetPasswordView>();
    EXPECT_EQ(stepTwo->changeToken().size(), 32u);
    setPassword(stepTwo, "brand-new", "brand-new");
    ASSERT_TRUE(waitFor([&] { return toastShown("密码修改成功"); }));
    EXPECT_EQ(accountLogin("13800000002", "ann-old-pw"), 400);
    EXPECT_EQ(accountLogin("ann", "brand-new"), 200);
}

// Adds a signed-in user to the password tests, because the reset page takes the mobile number and
// the user id from the global user info and not from a field.
class HVResetPasswordViewTest : public HVPasswordPagesTest {
protected:
    void SetUp() override
    {
        HVPasswordPagesTest::SetUp();
        setUser("502", "13800000002");
    }
    // Installs a whole new user object. Tests call it before opening a page, so the page starts
    // from the new number.
    static void setUser(const std::string& id, const std::string& mobile)
    {
        auto user = std::make_shared<HVUserInfo>();
        user->userId = id;
        user->mobile = mobile;
        HVGlobal::global().setUserInfo(user);
    }
    // The page as the settings page opens it: pushed above that page.
    std::shared_ptr<HVResetPasswordView> openPage() { return open<HVResetPasswordView>(); }

    void change(const std::shared_ptr<HVResetPasswordView>& page, const std::string& code, const std::string& password,
        const std::string& confirmation)
    {
        typeInto(*page->codeTextField(), code);
        typeInto(*page->passwordTextField(), password);
        typeInto(*page->confirmPasswordTextField(), confirmation);
        tap(*page->confirmButton());
    }
};

TEST_F(HVResetPasswordViewTest, TheLabelMasksAMobileNumberAndTheCodeGoesToTheStoredOne)
{
    // Eleven digits keep the first three and the last four, so 13800138000 becomes 138****8000.
    // The five-digit number is shown whole, and an empty one leaves just the leading text.
    const std::pair<const char*, const char*> labels[] = {
        { "13800138000", "验证码将发送至：138****8000" },
        { "12345", "验证码将发送至：12345" },
        { "", "验证码将发送至：" },
    };
    for (const auto& [mobile, text] : labels) {
        setUser("502", mobile);
        EXPECT_EQ(openPage()->mobileLabel()->text(), text);
    }
    // Without a number the code button only warns.
    tap(openPage()->codeButton());
    // The last pass of the loop stored an empty number, and that is what this page was opened
    // with.
    EXPECT_EQ(lastToast(), "未获取到手机号！");

    setUser("502", "13800138000");
    auto page = openPage();
    tap(page->codeButton());
    ASSERT_TRUE(waitFor([&] { return page->codeButton().isSelected(); }));
    const auto sent = requestsTo("v1/Toolbox/send");
    // Exactly one request, so the tap without a number sent nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["parameters"], (nlohmann::ordered_json { { "mobile", "13800138000" }, { "event", "change" } }));
    EXPECT_TRUE(page->codeTextField()->isFirstResponder());
}

TEST_F(HVResetPasswordViewTest, TheFirstBrokenRuleWarnsAndNothingIsSent)
{
    auto page = openPage();
    struct Row {
        const char* code;
        const char* password;
        const char* confirmation;
        const char* warning;
    };
    // The password rule allows 6 to 16 characters, so 5 and 17 fail. In UTF-8 the five Chinese
    // characters take 15 bytes and would pass a byte count, while six take 18 and would fail it.
    // The accepted lengths come with a confirmation that differs in its last character, so the
    // mismatch warning proves that the length check was passed.
    const Row rows[] = {
        { " ", "pw123456", "pw123456", "请填写您的验证码！" },
        { "1", "12345", "12345", "请输入6~16位新密码!" },
        { "1", "12345678901234567", "12345678901234567", "请输入6~16位新密码!" },
        { "1", "123456", "123457", "您填写的密码不一致！" },
        // Lengths in characters, not bytes: five Chinese characters are too
        // few; six and sixteen pass on to the comparison.
        { "1", "新密码新密", "新密码新密", "请输入6~16位新密码!" },
        { "1", "新密码新密码", "新密码新密吗", "您填写的密码不一致！" },
        { "1", "新密码新密码新密码新密码新密码新", "新密码新密码新密码新密码新密码吗", "您填写的密码不一致！" },
    };
    for (const Row& row : rows) {
        change(page, row.code, row.password, row.confirmation);
        EXPECT_EQ(lastToast(), row.warning) << row.code << " " << row.password;
    }
    // A one-character code and a 16-character password go to the server.
    change(page, "1", "1234567890123456", "1234567890123456");
    ASSERT_TRUE(waitForRequests("v1/Login/changePassword", 1));
    // This is the first request recorded, so none of the rows above sent one. The user id comes
    // from the stored user.
    EXPECT_EQ(requestsTo("v1/Login/changePassword")[0]["parameters"],
        (nlohmann::ordered_json { { "smsCode", "1" }, { "passWord", "1234567890123456" }, { "userId", "502" } }));
    // The button is blocked while the request runs, so its being usable again means that the
    // answer has arrived.
    ASSERT_TRUE(waitFor([&] { return page->confirmButton()->isUserInteractionEnabled(); }));
    EXPECT_EQ(page->passwordTextField()->text(), "1234567890123456") << "a refusal keeps the fields";
    // Longer than the pause after a success, so a page that closed itself by mistake would be gone
    // by now.
    settle(2s);
    EXPECT_EQ(controller->topView(), page);
}

TEST_F(HVResetPasswordViewTest, ASuccessPopsAfterTheToastAndKeepsTheLogin)
{
    HVGlobal::global().setLoginState(HVLoginStateInGame);
    HVKeychainHelper::setPassword("ann-old-pw", "ann");
    const auto settings = std::make_shared<HVBaseView>();
    // The test sets its own root, so it can name the exact page that must be on top after the pop.
    controller->setRootView(settings);
    auto page = std::make_shared<HVResetPasswordView>();
    controller->pushView(page, true);
    settle(1s);
    panel->layoutIfNeeded();

    tap(page->codeButton());
    ASSERT_TRUE(waitFor([&] { return page->codeButton().isSelected(); }));
    change(page, "2468", "changed-pw", "changed-pw");
    // Checked straight after the tap, before the reply can end the waiting state.
    EXPECT_TRUE(toastShown("修改中..."));
    EXPECT_FALSE(page->confirmButton()->isUserInteractionEnabled());
    ASSERT_TRUE(waitFor([&] { return toastShown("密码修改成功"); }));
    EXPECT_TRUE(page->confirmButton()->isUserInteractionEnabled());
    // Still on top after 1.4 s and popped by 1.6 s, the same window as on the forgotten-password
    // page.
    settle(1400ms);
    EXPECT_EQ(controller->topView(), page);
    settle(200ms);
    EXPECT_EQ(controller->topView(), settings);
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateInGame);
    // Only the server learns the new password; the copy saved in the keychain keeps the old one.
    EXPECT_EQ(HVKeychainHelper::passwordForAccount("ann"), "ann-old-pw");
    EXPECT_EQ(accountLogin("ann", "changed-pw"), 200);
}

TEST_F(HVResetPasswordViewTest, ABackTapBeforeTheDelayMeansNoSecondPop)
{
    const auto below = std::make_shared<HVBaseView>();
    controller->setRootView(std::make_shared<HVBaseView>());
    controller->pushView(below, false);
    auto page = std::make_shared<HVResetPasswordView>();
    controller->pushView(page, true);
    settle(1s);
    panel->layoutIfNeeded();
    tap(page->codeButton());
    ASSERT_TRUE(waitFor([&] { return page->codeButton().isSelected(); }));
    change(page, "2468", "changed-pw", "changed-pw");
    ASSERT_TRUE(waitFor([&] { return toastShown("密码修改成功"); }));
    tap(*page->backButton());
    settle(2s);
    // Three pages were stacked and the back tap removed one. With two pages below, a late second
    // pop would show, as it would leave only the root.
    ASSERT_EQ(controller->views().size(), 2u);
    EXPECT_EQ(controller->topView(), below);
}

} // namespace
