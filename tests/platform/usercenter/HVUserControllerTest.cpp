#include "PanelTestSupport.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVKeyboardRoomView.h"
#include "platform/core/HVViewFrame.h"

#include "os/ui/Keyboard.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

namespace {

using namespace std::chrono_literals;
using platformtest::PanelFixture;

class HVUserControllerTest : public PanelFixture {
protected:
    void TearDown() override
    {
        if (auto responder = ui::Application::shared().firstResponder())
            responder->resignFirstResponder();
        ui::Keyboard::shared().setHeight(0);
        PanelFixture::TearDown();
    }

    // A point on the panel's backdrop, above the portrait page and its strip.
    static constexpr ui::Point kBeside { 380, 40 };
};

// A tap beside the page closes the panel only in game and over a page that
// may close.
TEST_F(HVUserControllerTest, TapBesideThePageHidesThePanelOnlyInGame)
{
    struct Row {
        const char* name;
        HVLoginState state;
        bool staysOnShow;
        bool closes;
    };
    const Row rows[] = {
        { "in game", HVLoginStateInGame, false, true },
        { "verified, game not entered", HVLoginStateVerified, false, false },
        { "in game over a page that stays", HVLoginStateInGame, true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openPanel({ 390, 844 }, 2);
        HVGlobal::global().setLoginState(row.state);
        auto shown = page("page", row.staysOnShow);
        m_controller->setRootView(shown);
        tap(kBeside);
        EXPECT_EQ(m_panel->isHidden(), row.closes);
        EXPECT_EQ(m_ball->isHidden(), !row.closes);
        EXPECT_EQ(m_controller->topView(), shown) << "the stack stays for the next opening";
    }
}

TEST_F(HVUserControllerTest, TapOnThePageOrWithTheKeyboardUpKeepsThePanel)
{
    openPanel({ 390, 844 }, 2);
    HVGlobal::global().setLoginState(HVLoginStateInGame);
    auto shown = page("page");
    auto field = std::make_shared<ui::TextField>();
    field->setFrame({ 20, 20, 200, 40 });
    shown->addSubview(field);
    m_controller->setRootView(shown);

    tap({ hv_centerX(*shown), hv_centerY(*shown) });
    EXPECT_FALSE(m_panel->isHidden()) << "a tap on the page itself";

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(m_controller->keyboardShow());
    tap(kBeside);
    EXPECT_FALSE(m_panel->isHidden()) << "the first tap only dismisses the keyboard";
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(m_controller->keyboardShow());
    tap(kBeside);
    EXPECT_TRUE(m_panel->isHidden());
    EXPECT_FALSE(m_ball->isHidden());
}

// The panel rises so that the field's bottom meets the keyboard's top, by
// the keyboard's height at most, moving with the keyboard's duration.
TEST_F(HVUserControllerTest, KeyboardLiftsThePanelClearOfTheField)
{
    struct Row {
        const char* name;
        double bottomBelowKeyboardTop;
        double lift;
    };
    constexpr double kKeyboard = 300;
    const Row rows[] = {
        { "100 points under the keyboard", 100, -100 },
        { "above the keyboard", -10, 0 },
        { "reaching below the screen", kKeyboard + 20, -kKeyboard },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openPanel({ 390, 844 }, 2);
        ui::Keyboard::shared().setHeight(kKeyboard);
        auto shown = page("page");
        m_controller->setRootView(shown);
        auto field = std::make_shared<ui::TextField>();
        const double bottom = 844 - kKeyboard + row.bottomBelowKeyboardTop;
        field->setFrame({ 20, bottom - 40 - hv_top(*shown), 200, 40 });
        shown->addSubview(field);

        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(m_controller->objectView(), field);
        settle(100ms);
        const double midway = m_controller->view()->transform().ty;
        settle(200ms);
        EXPECT_NEAR(m_controller->view()->transform().ty, row.lift, 1e-6);
        if (row.lift != 0) {
            EXPECT_TRUE(midway < 0 && midway > row.lift) << "still moving at 0.1 s: " << midway;
        }

        field->resignFirstResponder();
        settle(300ms);
        EXPECT_TRUE(m_controller->view()->transform().isIdentity());
    }
}

// Each field the player moves to while the keyboard stays up lifts the panel
// for itself: from where the last lift left it, never adding to it.
TEST_F(HVUserControllerTest, EachFieldTakingTheKeyboardLiftsThePanelForItself)
{
    constexpr double kKeyboard = 300;
    openPanel({ 390, 844 }, 2);
    ui::Keyboard::shared().setHeight(kKeyboard);
    auto shown = page("page");
    m_controller->setRootView(shown);
    const double keyboardTop = 844 - kKeyboard;
    struct Row {
        const char* name;
        double bottomBelowKeyboardTop;
        double lift;
    };
    // In the order a player fills a form; the last goes back up.
    const Row rows[] = {
        { "above the keyboard", -60, 0 },
        { "50 points under it", 50, -50 },
        { "100 points under it", 100, -100 },
        { "back above the keyboard", -60, -100 },
    };
    std::vector<std::shared_ptr<ui::TextField>> fields;
    for (const Row& row : rows) {
        auto field = std::make_shared<ui::TextField>();
        field->setFrame({ 20, keyboardTop + row.bottomBelowKeyboardTop - 40 - hv_top(*shown), 200, 40 });
        shown->addSubview(field);
        fields.push_back(field);
    }
    double lift = 0;
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_TRUE(fields[i]->becomeFirstResponder());
        EXPECT_EQ(m_controller->objectView(), fields[i]);
        settle(100ms);
        const double midway = m_controller->view()->transform().ty;
        EXPECT_TRUE(midway <= std::max(lift, rows[i].lift) + 1e-6 && midway >= std::min(lift, rows[i].lift) - 1e-6)
            << "moves from " << lift << " to " << rows[i].lift << ", at 0.1 s: " << midway;
        settle(200ms);
        lift = m_controller->view()->transform().ty;
        EXPECT_NEAR(lift, rows[i].lift, 1e-6);
        const ui::Rect onScreen = fields[i]->convertRect(fields[i]->bounds(), nullptr);
        EXPECT_LE(onScreen.maxY(), keyboardTop + 1e-6) << "the whole field shows above the keys";
        EXPECT_GE(onScreen.minY(), 0);
    }
    fields.back()->resignFirstResponder();
    settle(300ms);
    EXPECT_TRUE(m_controller->view()->transform().isIdentity());
}

// A tall field (the feedback page's text view under its title) lifts the
// panel only as far as keeps the page's top on the screen, as long as the
// field's first lines show above the keyboard; a field that would not show
// then still rises until they do.
TEST_F(HVUserControllerTest, ATallFieldLiftsThePanelNoHigherThanKeepsThePageTopOnScreen)
{
    struct Row {
        const char* name;
        double fieldTopBelowPageTop;
        double height;
    };
    constexpr double kKeyboard = 162;
    constexpr double kSafeTop = 0;
    const Row rows[] = {
        { "a text view under the title", 70, 220 },
        { "a text view whose top the keyboard would hide", 300, 80 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openPanel({ 812, 375 }, 24, { kSafeTop, 44, 21, 44 });
        ui::Keyboard::shared().setHeight(kKeyboard);
        auto shown = page("page");
        m_controller->setRootView(shown);
        auto field = std::make_shared<ui::TextView>();
        field->setFrame({ 20, row.fieldTopBelowPageTop, 200, row.height });
        shown->addSubview(field);
        const double keyboardTop = 375 - kKeyboard;
        const double pageTop = shown->superview()->convertRect(shown->frame(), m_controller->view().get()).minY();
        ASSERT_GT(pageTop + row.fieldTopBelowPageTop + row.height, keyboardTop) << "the field must reach under the keyboard";

        ASSERT_TRUE(field->becomeFirstResponder());
        settle(300ms);
        const double lift = m_controller->view()->transform().ty;
        const double fieldTop = pageTop + row.fieldTopBelowPageTop + lift;
        EXPECT_LE(fieldTop + std::min(row.height, 44.0), keyboardTop + 1e-6) << "the field's first lines show";
        if (pageTop + row.fieldTopBelowPageTop + 44 <= keyboardTop) {
            EXPECT_GE(pageTop + lift, kSafeTop - 1e-6) << "the page's top stays on the screen";
        }
        EXPECT_GE(lift, -kKeyboard);

        field->resignFirstResponder();
        settle(300ms);
    }
}

// On a page as high as the screen, a one-line field whose foot the keys would
// cover shows whole (the form's last password field); a text view there
// only needs its first lines above the keys, so the page's top stays.
TEST_F(HVUserControllerTest, AOneLineFieldShowsWholeWhereATextViewShowsItsFirstLines)
{
    struct Row {
        const char* name;
        bool oneLine;
        double lift;
    };
    constexpr double kKeyboard = 162;
    const Row rows[] = {
        { "a text field", true, -6 },
        { "a text view", false, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openPanel({ 812, 375 }, 24, { 0, 44, 21, 44 });
        ui::Keyboard::shared().setHeight(kKeyboard);
        auto shown = page("page");
        m_controller->setRootView(shown);
        const double pageTop = shown->superview()->convertRect(shown->frame(), m_controller->view().get()).minY();
        // 50 points high, its foot 6 points under the keyboard's top.
        const ui::Rect frame { 50, 375 - kKeyboard + 6 - 50 - pageTop, 260, 50 };
        std::shared_ptr<ui::View> field;
        if (row.oneLine)
            field = std::make_shared<ui::TextField>(frame);
        else
            field = std::make_shared<ui::TextView>(frame);
        shown->addSubview(field);

        ASSERT_TRUE(field->becomeFirstResponder());
        settle(300ms);
        EXPECT_NEAR(m_controller->view()->transform().ty, row.lift, 1e-6);
        field->resignFirstResponder();
        settle(300ms);
    }
}

// A view that makes the keyboard's room itself (the chat screen) keeps the
// panel down for its fields, however deep they lie; the same field in a
// plain page lifts it.
TEST_F(HVUserControllerTest, AFieldInAViewThatMakesItsOwnRoomDoesNotLiftThePanel)
{
    for (const bool ownRoom : { true, false }) {
        SCOPED_TRACE(ownRoom ? "in a room-making view" : "in a plain page");
        openPanel({ 390, 844 }, 2);
        ui::Keyboard::shared().setHeight(300);
        auto shown = page("page");
        m_controller->setRootView(shown);
        std::shared_ptr<ui::View> holder
            = ownRoom ? std::make_shared<HVKeyboardRoomView>(shown->bounds()) : std::make_shared<ui::View>(shown->bounds());
        shown->addSubview(holder);
        auto inner = std::make_shared<ui::View>(holder->bounds());
        holder->addSubview(inner);
        auto field = std::make_shared<ui::TextView>();
        field->setFrame({ 20, 844 - 60 - hv_top(*shown), 200, 40 });
        inner->addSubview(field);

        ASSERT_TRUE(field->becomeFirstResponder());
        settle(300ms);
        EXPECT_EQ(m_controller->view()->transform().isIdentity(), ownRoom);
        field->resignFirstResponder();
        settle(300ms);
        EXPECT_TRUE(m_controller->view()->transform().isIdentity());
    }
}

TEST_F(HVUserControllerTest, AFieldThatLeftThePanelDoesNotLiftIt)
{
    openPanel({ 390, 844 }, 2);
    ui::Keyboard::shared().setHeight(300);
    auto shown = page("page");
    m_controller->setRootView(shown);
    auto field = std::make_shared<ui::TextField>();
    field->setFrame({ 20, 500, 200, 40 });
    shown->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->resignFirstResponder();
    settle(300ms);

    // The field moves to the game's window, under the keyboard, and takes the
    // keyboard there: the panel holds no field under the keyboard.
    field->setFrame({ 20, 700, 200, 40 });
    m_game->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(m_controller->keyboardShow());
    settle(300ms);
    EXPECT_TRUE(m_controller->view()->transform().isIdentity());
    field->resignFirstResponder();

    // With the panel hidden the keyboard is none of its business.
    m_panel->setHidden(true);
    shown->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(m_controller->keyboardShow());
}

} // namespace
