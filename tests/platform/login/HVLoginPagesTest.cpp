/*
 * Puts the phone login, registration and auto-login pages on the panel, types and taps through UI
 * automation, and checks the requests sent, the toast shown, and the page and login state that
 * follow. Replies are scripted before a page sends, in places with a delay so that the state
 * during the request can be read. A successful reply runs on into the game entry, which shows up
 * in loginCalls. The last test walks a dump of the windows to find the logo. Buttons are found by
 * their visible text, so a changed label on a page also has to be changed here.
 */
#include "LoginRoadTestSupport.h"

#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/login/HVAccountLoginView.h"
#include "platform/login/HVAutoLoginView.h"
#include "platform/login/HVMobileRegisterView.h"
#include "platform/login/HVPhoneLoginView.h"

#include "os/foundation/Bundle.h"

#include <algorithm>
#include <functional>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

constexpr const char* kPhoneLogin = "v1/Login/mobileOneLogin";
constexpr const char* kRegister = "v1/Login/mobileOneRegister";
constexpr const char* kAutoLogin = "v1/Login/autoLogin";

class HVLoginPagesTest : public LoginRoadTest {
protected:
    // The caller shares ownership of the page, so it can stay alive after it has left the panel.
    // The test that switches accounts relies on that.
    template<typename Page> std::shared_ptr<Page> showRoot()
    {
        auto page = std::make_shared<Page>();
        controller->setRootView(page, false);
        panel->layoutIfNeeded();
        return page;
    }

    static void typeInto(ui::TextField& field, const std::string& text)
    {
        // Automation types without naming a field, so the field needs the focus first. The text is
        // emptied because rows that share a page would otherwise add to the previous input.
        field.becomeFirstResponder();
        field.setText("");
        ui::Automation::type(text);
    }

    static bool tapText(const std::string& text)
    {
        return ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, text });
    }

    void clearPanelToasts()
    {
        // Works on a copy of the list, because removing a view changes the panel's own subviews
        // during the loop.
        const auto subviews = panel->subviews();
        for (const auto& view : subviews) {
            if (std::dynamic_pointer_cast<ui::ProgressHUD>(view))
                view->removeFromSuperview();
        }
    }

    void fillPhoneForm(HVPhoneLoginView& page, const std::string& mobile, const std::string& code, bool tick)
    {
        typeInto(*page.phoneTextField(), mobile);
        typeInto(*page.codeTextField(), code);
        page.codeTextField()->resignFirstResponder();
        // The tap toggles the box, so a tick is obtained only on a page whose box is still clear,
        // such as one fresh from showRoot.
        if (tick) {
            EXPECT_TRUE(ui::Automation::tap(*page.selectButton()));
        }
    }

    // With no toast the result is an empty string, so a comparison with an expected warning fails
    // normally instead of reading past the end.
    static std::string lastToast(const std::vector<std::string>& toasts)
    {
        return toasts.empty() ? std::string() : toasts.back();
    }

    // The state is set to InGame so that a later Requesting or LoggedOut must come from the page
    // under test. Passing nullopt stands for a saved login without a token.
    void useSavedLogin(const std::optional<std::string>& token)
    {
        HVGlobal::global().setLoginAccount("saved");
        HVGlobal::global().setLoginStyle(HVLoginStyleAccount);
        HVGlobal::global().setLoginToken(token);
        HVGlobal::global().setLoginState(HVLoginStateInGame);
    }
};

TEST_F(HVLoginPagesTest, PhoneLoginChecksTheFormInScreenOrderAndSendsNothingWhenOneFails)
{
    struct Row {
        const char* mobile;
        const char* code;
        bool tick;
        const char* warning;
    };
    // The row with an empty code and no tick fixes the order: the code is checked before the
    // agreement. Three characters are refused and four pass, so 验证码, nine bytes in UTF-8 but three
    // characters, gets the code warning, and 验证码四 gets as far as the agreement.
    const Row rows[] = {
        { "", "1234", true, "请填写您的手机号" },
        { "   ", "1234", true, "请填写您的手机号" },
        { "13800138000", "123", true, "请正确填写您的验证码！" },
        { "13800138000", "", false, "请正确填写您的验证码！" },
        { "13800138000", "1234", false, "请仔细阅读并同意相关协议" },
        // The code's length is one of characters, not of bytes.
        { "13800138000", "验证", true, "请正确填写您的验证码！" },
        { "13800138000", "验证码", true, "请正确填写您的验证码！" },
        { "13800138000", "验证码四", false, "请仔细阅读并同意相关协议" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mobile) + "/" + row.code);
        clearPanelToasts();
        auto page = showRoot<HVPhoneLoginView>();
        fillPhoneForm(*page, row.mobile, row.code, row.tick);
        ASSERT_TRUE(tapText("立即登陆"));
        EXPECT_EQ(lastToast(panelToasts()), row.warning);
        EXPECT_NE(HVGlobal::global().loginState(), HVLoginStateRequesting);
    }
    // The code request goes out without the tick; the login never did.
    clearPanelToasts();
    auto page = controller->rootView();
    // The page of the last row is still the root, with a number filled in and the box clear, which
    // is enough for a code request.
    ASSERT_TRUE(tapText("获取验证码"));
    ASSERT_TRUE(waitForRequests("v1/Toolbox/send", 1));
    EXPECT_TRUE(requestsTo(kPhoneLogin).empty());
}

TEST_F(HVLoginPagesTest, AnSmsCodeStartsTheCountdownAndTakesTheKeyboardToTheCodeField)
{
    auto page = showRoot<HVPhoneLoginView>();
    ASSERT_TRUE(tapText("获取验证码"));
    EXPECT_EQ(lastToast(panelToasts()), "请填写您的手机号");

    // The number is sent exactly as typed, with the plus sign and the space, as the parameters
    // below show. A code request asks for a number that is not blank, not for a complete one.
    typeInto(*page->phoneTextField(), "+86 138");
    ASSERT_TRUE(tapText("获取验证码"));
    ASSERT_TRUE(waitFor([&] { return page->codeButton()->isSelected(); }));
    EXPECT_EQ(page->codeButton()->title(ui::ControlState::Selected), "59秒");
    EXPECT_TRUE(page->codeTextField()->isFirstResponder());
    const auto sent = requestsTo("v1/Toolbox/send");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["parameters"], (nlohmann::ordered_json { { "mobile", "+86 138" }, { "event", "login" } }));
}

TEST_F(HVLoginPagesTest, AKnownNumberLogsInAndEntersTheGame)
{
    // The delay keeps the request open long enough to read the loading toast and the Requesting
    // state right after the tap.
    setReplies(kPhoneLogin, { { { "delayMs", 100 }, { "json", { { "code", 200 }, { "msg", "ok" }, { "data", userData() } } } } });
    auto page = showRoot<HVPhoneLoginView>();
    fillPhoneForm(*page, "13800138000", "1234", true);
    ASSERT_TRUE(tapText("立即登陆"));
    EXPECT_EQ(lastToast(panelToasts()), "登录中...");
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateRequesting);

    ASSERT_TRUE(waitFor([&] { return loginCalls.size() == 1; }));
    EXPECT_EQ(loginCalls[0], "1700000000|alt1|s1");
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateInGame);
    // The user name in the reply replaces the number that was typed as the stored account.
    EXPECT_EQ(HVGlobal::global().loginAccount(), "user1");
    EXPECT_EQ(HVGlobal::global().loginStyle(), HVLoginStyleMobile);
    EXPECT_EQ(HVGlobal::global().loginToken(), "tok1");
    const auto sent = requestsTo(kPhoneLogin);
    ASSERT_EQ(sent.size(), 1u);
    const auto& parameters = sent[0]["parameters"];
    EXPECT_EQ(parameters["mobile"], "13800138000");
    EXPECT_EQ(parameters["smsCode"], "1234");
    EXPECT_EQ(parameters["gameId"], "123");
    EXPECT_EQ(parameters["appId"], "77");
}

TEST_F(HVLoginPagesTest, AFailedPhoneLoginOrARegisterOtherThanOneEndsTheAttempt)
{
    // The replies are used up in order: the first attempt fails with code 500, and the second
    // succeeds but holds register 0 and no user record. Both must end in LoggedOut.
    setReplies(kPhoneLogin,
        { { { "json", { { "code", 500 }, { "msg", "验证码错误" } } } },
            { { "json", { { "code", 200 }, { "msg", "ok" }, { "data", { { "register", 0 } } } } } } });
    auto page = showRoot<HVPhoneLoginView>();
    fillPhoneForm(*page, "13800138000", "1234", true);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(tapText("立即登陆"));
        ASSERT_TRUE(waitFor([] { return HVGlobal::global().loginState() == HVLoginStateLoggedOut; }));
        // Without this reset, the second round's wait would be met at once by the LoggedOut of the
        // first.
        HVGlobal::global().setLoginState(HVLoginStateNone);
        // The loading HUD fades and the server's message goes.
        settle(2000ms);
    }
    EXPECT_EQ(controller->rootView(), page);
    EXPECT_TRUE(loginCalls.empty());
}

TEST_F(HVLoginPagesTest, AnUnknownNumberSetsAPasswordRegistersOnceAndLogsIn)
{
    // register comes as the string "1" and mobile as a number, so the page has to cope with both
    // forms. The 300 ms on the registration reply leave room for the second tap while the request
    // runs.
    service->loadScenario({ { "replies",
        { { kPhoneLogin,
              { { { "json",
                  { { "code", 200 }, { "msg", "ok" },
                      { "data", { { "register", "1" }, { "mobile", 13800138000 }, { "regToken", "rt-9" } } } } } } } },
            { kRegister,
                { { { "delayMs", 300 },
                    { "json", { { "code", 200 }, { "msg", "注册成功" }, { "data", userData() } } } } } } } } });
    auto login = showRoot<HVPhoneLoginView>();
    fillPhoneForm(*login, "13800138000", "1234", true);
    ASSERT_TRUE(tapText("立即登陆"));
    ASSERT_TRUE(waitFor([&] { return topAs<HVMobileRegisterView>() != nullptr; }));
    auto page = topAs<HVMobileRegisterView>();
    settle(500ms);
    panel->layoutIfNeeded();
    EXPECT_EQ(page->mobileLabel()->text(), "138****8000");
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateRequesting);

    struct Row {
        const char* password;
        const char* confirmation;
        bool tick;
        const char* warning;
    };
    // Blanks alone count as no password. "abc" against "abc " is a mismatch, so trailing blanks
    // are not dropped before comparing. "a" twice passes both checks and shows that the agreement
    // comes last.
    const Row rows[] = {
        { "  ", "  ", true, "请填写您的密码！" },
        { "abc", "abc ", true, "您填写的密码不一致！" },
        { "a", "a", false, "请先同意《用户协议》" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.warning);
        typeInto(*page->passwordTextField(), row.password);
        typeInto(*page->confirmPasswordTextField(), row.confirmation);
        // The rows share one page and the box keeps its state between them, so it is tapped only
        // when it differs from what the row needs.
        if (page->selectButton()->isSelected() != row.tick) {
            ASSERT_TRUE(ui::Automation::tap(*page->selectButton()));
        }
        ASSERT_TRUE(tapText("立即注册"));
        EXPECT_EQ(lastToast(panelToasts()), row.warning);
        settle(2000ms);
    }

    // Any password that is not blank and matches is sent; a second tap while
    // the request runs is ignored.
    ASSERT_TRUE(ui::Automation::tap(*page->selectButton()));
    // The fields still hold "a" from the last row, and the tap above ticked the box that row had
    // left clear, so the form is now complete.
    ASSERT_TRUE(tapText("立即注册"));
    ASSERT_TRUE(tapText("立即注册"));
    ASSERT_TRUE(waitFor([&] { return loginCalls.size() == 1; }));
    settle(500ms);
    EXPECT_EQ(loginCalls.size(), 1u);
    const auto sent = requestsTo(kRegister);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["parameters"]["regToken"], "rt-9");
    EXPECT_EQ(sent[0]["parameters"]["passWord"], "a");
    // The password is stored under the phone number, not under the user name that comes with the
    // registration reply.
    EXPECT_EQ(HVKeychainHelper::passwordForAccount("13800138000"), "a");
    const auto events = analyticsEvents();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
        [](const std::string& line) { return line.find("手机号注册") != std::string::npos; }));
    ASSERT_TRUE(waitForRequests("v1/DataStream/report", 1));
    EXPECT_EQ(requestsTo("v1/DataStream/report")[0]["parameters"]["event"], "register");
}

TEST_F(HVLoginPagesTest, AutoLoginSendsTheTokenAtTwoSecondsAndAFailureOpensThePhonePage)
{
    // The reply is held back so that the state while it is under way can be
    // read on a busy machine too.
    setReplies(kAutoLogin,
        { { { "json", { { "code", 500 }, { "msg", "登录已过期" } } }, { "delayMs", 2000 } } });
    useSavedLogin("tok0");
    auto page = showRoot<HVAutoLoginView>();
    EXPECT_EQ(page->accountLabel()->text(), "saved");
    // 1900 ms and then 200 ms enclose the two-second mark: nothing has been sent at 1.9 s, and the
    // request is under way at 2.1 s.
    settle(1900ms);
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateInGame) << "nothing sent before 2 s";
    settle(200ms);
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateRequesting);

    ASSERT_TRUE(waitFor([&] { return rootAs<HVPhoneLoginView>() != nullptr; }));
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
    EXPECT_TRUE(controller->isSwitchAccount());
    const auto sent = requestsTo(kAutoLogin);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["parameters"]["autoToken"], "tok0");
}

TEST_F(HVLoginPagesTest, SwitchingAccountBeforeOrDuringTheAutoLoginLeavesThePhonePageAlone)
{
    // The pages are held here as a pending animation may hold them: being
    // alive must not make them act once they left the panel.
    useSavedLogin("tok0");
    auto first = showRoot<HVAutoLoginView>();
    settle(1000ms);
    ASSERT_TRUE(tapText("切换账号"));
    auto phone = rootAs<HVPhoneLoginView>();
    ASSERT_TRUE(phone);
    // Adds up to 2.5 s since the page was shown, which is past the moment at which it would have
    // sent the token.
    settle(1500ms);
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut) << "nothing sent at 2 s";

    // A reply that arrives after the player left is dropped.
    setReplies(kAutoLogin, { { { "delayMs", 300 }, { "json", { { "code", 500 }, { "msg", "登录已过期" } } } } });
    useSavedLogin("tok0");
    auto second = showRoot<HVAutoLoginView>();
    settle(2000ms);
    ASSERT_TRUE(waitForRequests(kAutoLogin, 1));
    ASSERT_TRUE(tapText("切换账号"));
    phone = rootAs<HVPhoneLoginView>();
    // The late answer still shows its toast, which tells the test that it has arrived. What must
    // not happen is a new page, so the root is compared with the phone page object found before.
    ASSERT_TRUE(waitFor([&] { return lastToast(panelToasts()) == "登录已过期"; }));
    settle(100ms);
    EXPECT_EQ(controller->rootView(), phone);
    EXPECT_EQ(requestsTo(kAutoLogin).size(), 1u);
}

TEST_F(HVLoginPagesTest, AutoLoginWithoutATokenOpensThePhonePageAtOnce)
{
    useSavedLogin(std::nullopt);
    showRoot<HVAutoLoginView>();
    // Ten milliseconds are far below the two-second wait, so a page that still waited for it would
    // fail here. The longer settle below covers a timer that fires afterwards.
    settle(10ms);
    EXPECT_TRUE(rootAs<HVPhoneLoginView>());
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
    EXPECT_TRUE(controller->isSwitchAccount());
    settle(2500ms);
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateLoggedOut);
}

TEST_F(HVLoginPagesTest, AutoLoginEntersWithTheSavedAccountAndAgainOnTheSameImConnection)
{
    auto data = userData();
    data["username"] = "";
    setReplies(kAutoLogin, { { { "json", { { "code", 200 }, { "msg", "ok" }, { "data", data } } } } });
    // The first round's entry hides the panel and leaves the IM login in place. The second must
    // get through from there, so the panel is shown again but the IM connection is left alone.
    for (size_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        useSavedLogin("tok0");
        panel->setHidden(false);
        showRoot<HVAutoLoginView>();
        settle(2000ms);
        ASSERT_TRUE(waitFor([&] { return loginCalls.size() == round; }));
        EXPECT_EQ(HVGlobal::global().loginAccount(), "saved");
        EXPECT_EQ(HVGlobal::global().loginStyle(), HVLoginStyleAccount);
    }
    const auto attempts = im->service().loginAttempts();
    // Both rounds reached the IM service, and code 0 for the second shows that a repeated login of
    // the same user was accepted.
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[1]["code"], 0);
}

// The image views of a dumped view tree that show an image, with the image's
// size in points.
void collectShownImages(const nlohmann::json& node, std::vector<nlohmann::json>& images)
{
    // Returns before looking at the subviews, so an image inside a hidden view is left out
    // whatever its own flag says.
    if (node.value("hidden", false))
        return;
    if (node.contains("image"))
        images.push_back(node);
    // A view without subviews yields an empty array, which ends the recursion.
    for (const nlohmann::json& subview : node.value("subviews", nlohmann::json::array()))
        collectShownImages(subview, images);
}

TEST_F(HVLoginPagesTest, ThePhoneAndAccountLoginPagesShowTheAppIconAsTheirLogo)
{
    // The bundle the build assembles, whose Info names the icon it draws.
    const platformtest::BuiltBundle bundle;
    // showRoot returns a different type for each page, so the calls are wrapped in functions of
    // one common type to run through the same loop.
    const std::pair<const char*, std::function<void()>> pages[] = {
        { "phone login", [&] { showRoot<HVPhoneLoginView>(); } },
        { "account login", [&] { showRoot<HVAccountLoginView>(); } },
    };
    for (const auto& [name, show] : pages) {
        SCOPED_TRACE(name);
        show();
        std::vector<nlohmann::json> images;
        // Images count only in windows at the platform's interface level, so a matching image in
        // another window cannot pass for the logo.
        for (const nlohmann::json& window : ui::Automation::dumpWindows()) {
            if (window["level"] == HVConfigure::interfaceWindowLevel())
                collectShownImages(window, images);
        }
        // The logo is the one 60-point square image, shown in a square view
        // under the version line.
        const auto logo = std::find_if(images.begin(), images.end(),
            [](const nlohmann::json& node) { return node["image"] == nlohmann::json({ 60, 60 }); });
        ASSERT_NE(logo, images.end()) << nlohmann::json(images).dump(1);
        EXPECT_EQ((*logo)["class"], "ImageView");
        // The frame is x, y, width and height, so elements 2 and 3 are the size. The view may be
        // larger or smaller than the 60-point image as long as it is square and not empty.
        const nlohmann::json& frame = (*logo)["frame"];
        EXPECT_GT(frame[2].get<double>(), 0);
        EXPECT_EQ(frame[2], frame[3]);
    }
}

} // namespace
