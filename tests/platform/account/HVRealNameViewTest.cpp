#include "PostLoginTestSupport.h"

#include "platform/account/HVRealNameView.h"
#include "platform/account/HVSelectAccountView.h"

#include "os/ui/Application.h"
#include "os/ui/Keyboard.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVRealNameViewTest : public PostLoginTest {
protected:
    // The form as the login's gate: a user of that real-name type who has
    // not passed the check.
    std::shared_ptr<HVRealNameView> gate(const std::string& realType)
    {
        auto data = postLoginUser(false);
        data["realType"] = realType;
        login(data);
        return rootAs<HVRealNameView>();
    }

    // A logged-in player who has not passed the check, the panel shown on a
    // page of its own (as the user page opens the form); that page, or null
    // when the login did not complete.
    std::shared_ptr<HVBaseView> unverifiedOnAPage()
    {
        login(userData());
        if (!waitFor([&] { return loginCalls.size() == 1; }))
            return nullptr;
        HVGlobal::global().userInfo()->isrealname = false;
        panel->setHidden(false);
        auto page = std::make_shared<HVBaseView>();
        controller->setRootView(page, false);
        return page;
    }

    void fill(HVRealNameView& form, const std::string& name, const std::string& idCard)
    {
        type(*form.realNameTextField(), name);
        type(*form.cardNumberTextField(), idCard);
    }

    // A touch down and up at a window point.
    static void touch(ui::Point point)
    {
        static int64_t id = 7000;
        ui::Application::shared().sendTouch(++id, ui::TouchPhase::Began, point, 0);
        ui::Application::shared().sendTouch(id, ui::TouchPhase::Ended, point, 0);
    }

    // Taps the notice's policy link where it is drawn.
    static bool tapPolicyLink(const ui::TextView& notice)
    {
        const ui::Rect bounds = notice.bounds();
        for (double y = 1; y < bounds.height(); y += 2) {
            for (double x = 1; x < bounds.width(); x += 2) {
                const ui::TextLink* link = notice.linkAtPoint({ x, y });
                if (!link || link->url != "privacy://")
                    continue;
                // Only where the link shows: the keyboard takes touches on its keys.
                const ui::Point onScreen = notice.window()->convertToSuperview(notice.convertPoint({ x, y }, nullptr));
                if (ui::Keyboard::shared().isVisible() && ui::Keyboard::shared().frame().containsPoint(onScreen))
                    continue;
                touch(onScreen);
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<HVRealNamePrivaceView> shownPolicyCard() const
    {
        for (const auto& view : ui::Automation::findAll(ui::ViewQuery { ui::ViewQuery::By::Class, "HVRealNamePrivaceView" }))
            return std::dynamic_pointer_cast<HVRealNamePrivaceView>(view);
        return nullptr;
    }
};

TEST_F(HVRealNameViewTest, BlankFieldsAreRefusedInOrderAndNothingIsSent)
{
    auto form = gate("0");
    ASSERT_TRUE(form);
    struct Case {
        const char* name;
        const char* idCard;
        const char* warning;
    };
    const Case cases[] = {
        { "", "", "请填写真实姓名！" },
        { " \t ", "110101199001011234", "请填写真实姓名！" },
        { "张三", "", "请填写身份证号！" },
        { "张三", "\t  ", "请填写身份证号！" },
    };
    for (const Case& c : cases) {
        fill(*form, c.name, c.idCard);
        ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
        settle(50ms);
        EXPECT_TRUE(toastShown(c.warning)) << c.name << "|" << c.idCard;
        settle(2s);
    }
    EXPECT_TRUE(requestsTo("v1/RealName/check").empty());
}

TEST_F(HVRealNameViewTest, ThePassedGateReportsPlayOnceAndGoesOnToTheAltAccounts)
{
    auto form = gate("1");
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->backButton()->isHidden()) << "the gate must be passed";
    fill(*form, " 张 三\t", "\t110101199001011234 ");
    ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
    // The passed check marks the record and starts the 1.5 s wait.
    ASSERT_TRUE(settleUntil([&] { return HVGlobal::global().userInfo()->isrealname; }));
    // A second tap while the form waits to move on sends nothing.
    ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
    settle(1000ms);
    EXPECT_TRUE(rootAs<HVRealNameView>());
    settle(600ms);

    const auto checks = parametersTo("v1/RealName/check");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0], (nlohmann::ordered_json { { "userId", "u1" }, { "gameId", "123" }, { "realName", "张 三" },
                             { "idCard", "110101199001011234" } }));
    ASSERT_TRUE(waitFor([&] { return !requestsTo("v1/RealName/login").empty(); }));
    EXPECT_EQ(requestsTo("v1/RealName/login").size(), 1u);
    // Without a default alt account the selection page follows.
    ASSERT_TRUE(settleUntil([&] { return rootAs<HVSelectAccountView>() != nullptr; }));
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateVerified);
    EXPECT_EQ(controller->views().size(), 1u);
}

TEST_F(HVRealNameViewTest, OnlyTypeOneReportsPlayAndARefusalKeepsTheForm)
{
    const nlohmann::json refusal = { { "v1/RealName/check",
        { { { "json", { { "code", 400 }, { "msg", "身份信息有误" }, { "data", nlohmann::json::object() } } } } } } };
    service->loadScenario(scenario(refusal));
    auto form = gate("3");
    ASSERT_TRUE(form);
    fill(*form, "张三", "123");
    ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
    ASSERT_TRUE(settleUntil([&] { return toastShown("身份信息有误"); }));
    settle(2s);
    EXPECT_TRUE(rootAs<HVRealNameView>());
    EXPECT_FALSE(HVGlobal::global().userInfo()->isrealname);

    // The button takes taps again; the second check passes, and type "3"
    // sends no play report.
    service->loadScenario(scenario());
    fill(*form, "张三", "110101199001011234");
    ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
    ASSERT_TRUE(settleUntil([&] { return rootAs<HVSelectAccountView>() != nullptr; }));
    EXPECT_EQ(requestsTo("v1/RealName/check").size(), 2u);
    EXPECT_TRUE(requestsTo("v1/RealName/login").empty());
}

TEST_F(HVRealNameViewTest, AFormOfTheUserPagePopsItselfOnlyWhileOnTop)
{
    auto below = unverifiedOnAPage();
    ASSERT_TRUE(below);

    for (const bool backInBetween : { false, true }) {
        auto form = std::make_shared<HVRealNameView>();
        controller->pushView(form, false);
        settle(500ms);
        panel->layoutIfNeeded();
        fill(*form, "张三", "110101199001011234");
        ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
        ASSERT_TRUE(settleUntil([&] { return toastShown("认证成功"); }));
        if (backInBetween) {
            // The player goes back and on to another page before the
            // delayed step: it leaves that page where it is.
            controller->popViewAnimated(false);
            auto other = std::make_shared<HVBaseView>();
            controller->pushView(other, false);
            settle(2s);
            EXPECT_EQ(controller->topView(), other);
            EXPECT_EQ(controller->views().size(), 2u);
        } else {
            settle(2s);
            EXPECT_EQ(controller->topView(), below);
        }
    }
}

// Opened from the user page the form is no must: its back button shows and
// takes the player back to the page below, nothing sent.
TEST_F(HVRealNameViewTest, AFormOfTheUserPageIsLeftByItsBackButton)
{
    auto below = unverifiedOnAPage();
    ASSERT_TRUE(below);
    auto form = std::make_shared<HVRealNameView>();
    controller->pushView(form, false);
    settle(500ms);
    panel->layoutIfNeeded();

    ASSERT_FALSE(form->backButton()->isHidden());
    ASSERT_TRUE(ui::Automation::tap(*form->backButton()));
    settle(1s);
    EXPECT_EQ(controller->topView(), below);
    EXPECT_TRUE(requestsTo("v1/RealName/check").empty());
}

// The card opens over the form while the ID field is being edited: the
// editing ends, so the keyboard does not lie over the card's only button.
TEST_F(HVRealNameViewTest, ThePolicyLinkOpensTheCardWhichOnlyItsButtonCloses)
{
    auto form = gate("0");
    ASSERT_TRUE(form);
    // A short keyboard (a phone's with a small font), so the link shows above
    // its keys while the field is edited.
    ui::Keyboard::shared().setHeight(120);
    ASSERT_TRUE(form->cardNumberTextField()->becomeFirstResponder());
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    const bool tapped = tapPolicyLink(*form->textView());
    ui::Keyboard::shared().setHeight(0);
    ASSERT_TRUE(tapped);
    settle(500ms);
    auto card = shownPolicyCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->window(), panel.get());
    EXPECT_FALSE(form->cardNumberTextField()->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    // A tap on the dimmed area beside the card leaves it.
    touch({ 5, 5 });
    settle(500ms);
    EXPECT_TRUE(shownPolicyCard());
    panel->layoutIfNeeded();
    EXPECT_GT(card->confirmButton()->frame().width(), 0);
    ASSERT_TRUE(ui::Automation::tap(*card->confirmButton()));
    settle(500ms);
    EXPECT_FALSE(shownPolicyCard());
    EXPECT_TRUE(rootAs<HVRealNameView>());
}

} // namespace
