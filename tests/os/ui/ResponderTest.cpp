#include "os/foundation/Clock.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Animation.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Keyboard.h"
#include "os/ui/ScreenRenderer.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// One keyboard notification as an observer saw it.
struct KeyboardPost {
    std::string name;
    Rect begin;
    Rect end;
    double duration = 0;
};

// A portrait 375 × 667 screen, a window with two text fields and a text
// view, and a record of every keyboard notification. The keyboard is put
// back docked, hidden and at its default height afterwards.
class ResponderTest : public ::testing::Test {
protected:
    ResponderTest()
    {
        window->addSubview(first);
        window->addSubview(second);
        window->addSubview(notes);
        for (const char* name : {Keyboard::kWillShowNotification, Keyboard::kWillHideNotification,
                 Keyboard::kWillChangeFrameNotification, Keyboard::kDidChangeFrameNotification}) {
            m_tokens.push_back(foundation::NotificationCenter::defaultCenter().addObserver(name,
                [this](const foundation::Notification& note) {
                    posts.push_back({note.name, Keyboard::frameFromUserInfo(note.userInfo, Keyboard::kFrameBeginUserInfoKey),
                        Keyboard::frameFromUserInfo(note.userInfo, Keyboard::kFrameEndUserInfoKey),
                        note.userInfo.value(Keyboard::kAnimationDurationUserInfoKey, 0.0)});
                }));
        }
    }
    ~ResponderTest() override
    {
        if (View* responder = Application::shared().firstResponder())
            responder->resignFirstResponder();
        Keyboard::shared().setUndocked(false);
        Keyboard::shared().setHeight(0);
        for (const foundation::ObserverToken& token : m_tokens)
            foundation::NotificationCenter::defaultCenter().removeObserver(token);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const KeyboardPost& post : posts)
            result.push_back(post.name);
        return result;
    }

    test::ScreenScope screen{{375, 667}, 2};
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 375, 667});
    std::shared_ptr<TextField> first = std::make_shared<TextField>(Rect{10, 10, 200, 30});
    std::shared_ptr<TextField> second = std::make_shared<TextField>(Rect{10, 50, 200, 30});
    std::shared_ptr<TextView> notes = std::make_shared<TextView>(Rect{10, 90, 200, 100});
    std::vector<KeyboardPost> posts;

private:
    std::vector<foundation::ObserverToken> m_tokens;
};

const std::vector<std::string> kShow = {Keyboard::kWillShowNotification, Keyboard::kWillChangeFrameNotification,
    Keyboard::kDidChangeFrameNotification};
const std::vector<std::string> kHide = {Keyboard::kWillHideNotification, Keyboard::kWillChangeFrameNotification,
    Keyboard::kDidChangeFrameNotification};
const std::vector<std::string> kMove = {Keyboard::kWillChangeFrameNotification, Keyboard::kDidChangeFrameNotification};

TEST_F(ResponderTest, SecondFieldTakesOverAndTheKeyboardFollowsTheEditing)
{
    std::vector<std::string> events;
    first->setDidBeginEditingHandler([&](TextField&) { events.push_back("first begins"); });
    first->setDidEndEditingHandler([&](TextField&) { events.push_back("first ends"); });
    second->setDidBeginEditingHandler([&](TextField&) { events.push_back("second begins"); });
    second->setDidEndEditingHandler([&](TextField&) { events.push_back("second ends"); });

    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(first->isEditing());
    EXPECT_EQ(Application::shared().firstResponder(), first.get());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    ASSERT_EQ(names(), kShow);
    // It rises from just below the screen to its bottom, across its width.
    const Rect docked = Keyboard::shared().frame();
    EXPECT_EQ(docked.width(), 375);
    EXPECT_GT(docked.height(), 150);
    EXPECT_EQ(docked.maxY(), 667);
    for (const KeyboardPost& post : posts) {
        EXPECT_EQ(post.begin, docked.offsetBy(0, docked.height())) << post.name;
        EXPECT_EQ(post.end, docked) << post.name;
        EXPECT_EQ(post.duration, Keyboard::kAnimationDuration);
    }

    // The same kind of keyboard stays up and unmoved, and shows again for
    // the new field, so views keeping the field in sight move for it.
    posts.clear();
    ASSERT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_TRUE(second->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    ASSERT_EQ(names(), std::vector<std::string>{Keyboard::kWillShowNotification});
    EXPECT_EQ(posts.back().begin, docked);
    EXPECT_EQ(posts.back().end, docked);
    EXPECT_EQ(posts.back().duration, Keyboard::kAnimationDuration);
    EXPECT_EQ(events, (std::vector<std::string>{"first begins", "first ends", "second begins"}));
    // The same field changing nothing is no new showing.
    posts.clear();
    second->setKeyboardType(KeyboardType::Default);
    second->setInputAccessoryView(nullptr);
    EXPECT_TRUE(posts.empty());

    // Another kind changes the frame and announces it as a new showing.
    posts.clear();
    second->setKeyboardType(KeyboardType::NumberPad);
    ASSERT_EQ(names(), kShow);
    EXPECT_EQ(posts.back().begin, docked);
    EXPECT_NE(posts.back().end, docked);
    EXPECT_EQ(posts.back().end.maxY(), 667);

    // The last one resigning takes the keyboard below the screen.
    posts.clear();
    EXPECT_TRUE(second->resignFirstResponder());
    EXPECT_EQ(Application::shared().firstResponder(), nullptr);
    EXPECT_FALSE(Keyboard::shared().isVisible());
    ASSERT_EQ(names(), kHide);
    EXPECT_EQ(posts.back().end.minY(), 667);
    EXPECT_EQ(Keyboard::shared().frame(), posts.back().end);
    EXPECT_EQ(events.back(), "second ends");
    // Resigning again is no change.
    EXPECT_TRUE(second->resignFirstResponder());
    EXPECT_EQ(posts.size(), 3u);
}

TEST_F(ResponderTest, AccessoryBarRidesOnTheKeysAndCountsInTheFrame)
{
    auto bar = std::make_shared<View>(Rect{0, 0, 375, 44});
    first->setInputAccessoryView(bar);
    ASSERT_TRUE(second->becomeFirstResponder());
    const Rect keys = Keyboard::shared().frame();

    posts.clear();
    ASSERT_TRUE(first->becomeFirstResponder());
    // Same kind of keyboard, but the bar joins it: the frame grows upwards,
    // shown for the new field once.
    const Rect withBar = Keyboard::shared().frame();
    EXPECT_EQ(withBar, (Rect{keys.minX(), keys.minY() - 44, keys.width(), keys.height() + 44}));
    ASSERT_EQ(names(), kShow);
    EXPECT_EQ(posts.back().begin, keys);
    EXPECT_EQ(posts.back().end, withBar);
    // The same field losing its bar only moves the frame.
    posts.clear();
    first->setInputAccessoryView(nullptr);
    ASSERT_EQ(names(), kMove);
    EXPECT_EQ(posts.back().end, keys);
    posts.clear();
    first->setInputAccessoryView(bar);
    ASSERT_EQ(names(), kMove);
    // The bar is shown in the keyboard's window, above every other, on top
    // of the keys' picture, which is drawn where the frame says the keys are.
    Window* host = bar->window();
    ASSERT_NE(host, nullptr);
    const size_t windows = Application::shared().windows().size();
    EXPECT_FALSE(host->isHidden());
    EXPECT_EQ(host->frame(), withBar);
    EXPECT_EQ(bar->frame(), (Rect{0, 0, 375, 44}));
    EXPECT_EQ(Application::shared().windows().back().get(), host);
    const RgbaBuffer screen = ScreenRenderer::renderScreen(375, 667, 1);
    const auto pixelAt = [&](double x, double y) {
        const uint8_t* p = &screen.bytes[(static_cast<size_t>(y) * 375 + static_cast<size_t>(x)) * 4];
        return std::vector<int> { p[0], p[1], p[2], p[3] };
    };
    // The keyboard's grey between the keys, from the bar's foot to the
    // screen's bottom.
    EXPECT_EQ(pixelAt(2, keys.minY() + 2), (std::vector<int> { 209, 212, 217, 255 }));
    EXPECT_EQ(pixelAt(2, 665), (std::vector<int> { 209, 212, 217, 255 }));
    // The bar takes its touches and the keyboard's window the ones on the
    // keys, which are typed on the host; their captions are a picture that
    // no search finds.
    EXPECT_EQ(host->hitTest({ 10, 10 }, nullptr), bar.get());
    EXPECT_EQ(host->hitTest({ 10, 44 + 20 }, nullptr), host);
    for (const char* caption : { "q", "删除", "空格" })
        EXPECT_EQ(Automation::find({ ViewQuery::By::Text, caption }), nullptr) << caption;

    // Leaving the field takes the bar away with the keyboard.
    EXPECT_TRUE(first->resignFirstResponder());
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_EQ(Keyboard::shared().inputAccessoryView(), nullptr);
    // Its window is gone from the list, so it cannot pass for the frontmost.
    EXPECT_EQ(Application::shared().windows().size(), windows - 1);
}

TEST_F(ResponderTest, TouchesOnTheKeyboardNeverReachTheViewsItCovers)
{
    // A button at the screen's foot, where the keyboard rises, and a field
    // with a bar over the keys.
    int taps = 0;
    auto button = std::make_shared<Button>(Rect{10, 600, 200, 40});
    button->addTouchUpInsideAction([&](Button&) { ++taps; });
    window->addSubview(button);
    window->makeKeyAndVisible();
    int barTaps = 0;
    auto barButton = std::make_shared<Button>(Rect{0, 0, 375, 44});
    barButton->addTouchUpInsideAction([&](Button&) { ++barTaps; });
    first->setInputAccessoryView(barButton);
    ASSERT_TRUE(Automation::tap(*button));
    EXPECT_EQ(taps, 1);

    ASSERT_TRUE(first->becomeFirstResponder());
    const Rect keyboard = Keyboard::shared().frame();
    ASSERT_LT(keyboard.minY() + 44, button->frame().minY());
    // A tap on the keys reaches nothing; the field keeps the keyboard.
    ASSERT_TRUE(Automation::tap(*button));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(first->isFirstResponder());
    // The bar's own controls still take theirs.
    ASSERT_TRUE(Automation::tap(*barButton));
    EXPECT_EQ(barTaps, 1);

    // Down again, the button is the player's to tap.
    ASSERT_TRUE(first->resignFirstResponder());
    ASSERT_TRUE(Automation::tap(*button));
    EXPECT_EQ(taps, 2);
}

TEST_F(ResponderTest, LeavingTheTreeOrBeingDestroyedResigns)
{
    bool ended = false;
    first->setDidEndEditingHandler([&](TextField&) { ended = true; });
    ASSERT_TRUE(first->becomeFirstResponder());
    first->removeFromSuperview();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());

    // A field inside a container that leaves the window resigns too.
    auto container = std::make_shared<View>(Rect{0, 300, 375, 100});
    window->addSubview(container);
    container->addSubview(second);
    ASSERT_TRUE(second->becomeFirstResponder());
    container->removeFromSuperview();
    EXPECT_FALSE(second->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());

    // Destroying the first responder leaves no dangling responder behind.
    ASSERT_TRUE(notes->becomeFirstResponder());
    notes->removeFromSuperview();
    ASSERT_TRUE(notes->becomeFirstResponder()) << "a view outside any window may take the role";
    ASSERT_TRUE(Keyboard::shared().isVisible());
    posts.clear();
    notes.reset();
    EXPECT_EQ(Application::shared().firstResponder(), nullptr);
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(names(), kHide);
    EXPECT_FALSE(Application::shared().insertText("lost"));
}

TEST_F(ResponderTest, APanelAnimatedWithTheWillShowInfoEndsAboveTheKeyboard)
{
    using namespace std::chrono_literals;
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    auto panel = std::make_shared<View>(Rect{0, 567, 375, 100});
    window->addSubview(panel);
    nlohmann::json curve;
    const foundation::ObserverToken token = foundation::NotificationCenter::defaultCenter().addObserver(
        Keyboard::kWillShowNotification, [&](const foundation::Notification& note) {
            curve = note.userInfo.value(Keyboard::kAnimationCurveUserInfoKey, nlohmann::json());
            const Rect end = Keyboard::frameFromUserInfo(note.userInfo, Keyboard::kFrameEndUserInfoKey);
            const double duration = note.userInfo.value(Keyboard::kAnimationDurationUserInfoKey, 0.0);
            animate(duration, [&] { panel->setFrame(panel->frame().offsetBy(0, end.minY() - panel->frame().maxY())); },
                {}, Keyboard::animationCurveFromUserInfo(note.userInfo));
        });

    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_EQ(posts.front().name, Keyboard::kWillShowNotification);
    EXPECT_EQ(curve, Keyboard::kAnimationCurve);
    const Rect keyboard = Keyboard::shared().frame();
    clock.advance(100ms);
    foundation::RunLoop::main().runOnce(0ms);
    EXPECT_GT(panel->frame().maxY(), keyboard.minY()) << "still on its way up";
    EXPECT_LT(panel->frame().maxY(), 667);
    clock.advance(200ms);
    foundation::RunLoop::main().runOnce(0ms);
    EXPECT_EQ(panel->frame().maxY(), keyboard.minY());

    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    foundation::setClock(nullptr);
}

TEST(KeyboardUserInfo, TheCurveIsLinearOnlyWhenItSaysSo)
{
    struct Row {
        nlohmann::json info;
        AnimationCurve expected;
    };
    const Row rows[] = {
        {{{Keyboard::kAnimationCurveUserInfoKey, Keyboard::kAnimationCurve}}, AnimationCurve::EaseInOut},
        {{{Keyboard::kAnimationCurveUserInfoKey, 3}}, AnimationCurve::Linear},
        {{{Keyboard::kAnimationCurveUserInfoKey, "3"}}, AnimationCurve::EaseInOut},
        {nlohmann::json::object(), AnimationCurve::EaseInOut},
        {nlohmann::json::array(), AnimationCurve::EaseInOut},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Keyboard::animationCurveFromUserInfo(row.info), row.expected) << row.info.dump();
}

TEST_F(ResponderTest, EndEditingResignsOnlyAFieldInsideThePage)
{
    auto page = std::make_shared<View>(Rect{0, 300, 375, 200});
    auto inner = std::make_shared<View>(Rect{0, 0, 375, 100});
    window->addSubview(page);
    page->addSubview(inner);
    inner->addSubview(second);

    // A field outside the page keeps editing.
    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(page->endEditing(EndEditingMode::Force));
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());

    // One nested inside it stops, and the keyboard goes down.
    bool ended = false;
    second->setDidEndEditingHandler([&](TextField&) { ended = true; });
    ASSERT_TRUE(second->becomeFirstResponder());
    posts.clear();
    EXPECT_TRUE(page->endEditing(EndEditingMode::Ask));
    EXPECT_TRUE(ended);
    EXPECT_EQ(Application::shared().firstResponder(), nullptr);
    EXPECT_EQ(names(), kHide);

    // The field itself may end its own editing.
    ASSERT_TRUE(notes->becomeFirstResponder());
    EXPECT_TRUE(notes->endEditing());
    EXPECT_FALSE(notes->isFirstResponder());
}

// A view that takes the role but not text.
class FocusView : public View {
public:
    bool canBecomeFirstResponder() const override { return true; }
};

TEST_F(ResponderTest, KeyboardInputGoesOnlyToATextFirstResponder)
{
    auto plain = std::make_shared<View>(Rect{0, 0, 10, 10});
    EXPECT_FALSE(plain->becomeFirstResponder());
    EXPECT_TRUE(plain->resignFirstResponder()) << "a view that never held the role no longer holds it";
    EXPECT_FALSE(Application::shared().insertText("x"));
    EXPECT_FALSE(Application::shared().deleteBackward());
    EXPECT_FALSE(Application::shared().setMarkedText("x"));

    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(Application::shared().insertText("ab"));
    EXPECT_TRUE(Application::shared().deleteBackward());
    EXPECT_TRUE(Application::shared().setMarkedText("c"));
    EXPECT_EQ(first->text(), "ac");
    EXPECT_EQ(second->text(), "");

    // A view that takes no text makes the keyboard go and gets none.
    auto focus = std::make_shared<FocusView>();
    window->addSubview(focus);
    posts.clear();
    ASSERT_TRUE(focus->becomeFirstResponder());
    EXPECT_EQ(first->text(), "ac");
    EXPECT_FALSE(first->hasMarkedText()) << "resigning keeps the composition as typed text";
    EXPECT_EQ(names(), kHide);
    EXPECT_FALSE(Application::shared().insertText("x"));
    EXPECT_EQ(first->text(), "ac");
}

TEST_F(ResponderTest, UndockedAndResizedKeyboardsMoveWhileShown)
{
    Keyboard& keyboard = Keyboard::shared();
    keyboard.setUndocked(true);
    EXPECT_TRUE(posts.empty()) << "a hidden keyboard moves silently";
    ASSERT_TRUE(notes->becomeFirstResponder());
    ASSERT_EQ(names(), kShow);
    const Rect floating = keyboard.frame();
    EXPECT_GT(floating.minX(), 0);
    EXPECT_LT(floating.maxX(), 375);
    EXPECT_LT(floating.maxY(), 667);
    EXPECT_EQ(floating.midX(), 187.5);

    posts.clear();
    keyboard.setUndocked(false);
    ASSERT_EQ(names(), kMove);
    EXPECT_EQ(posts[0].begin, floating);
    EXPECT_EQ(posts[0].end, keyboard.frame());
    EXPECT_EQ(keyboard.frame().maxY(), 667);
    EXPECT_EQ(keyboard.frame().width(), 375);

    posts.clear();
    keyboard.setHeight(300);
    ASSERT_EQ(names(), kMove);
    EXPECT_EQ(posts[0].end, (Rect{0, 367, 375, 300}));
    keyboard.setHeight(0);
    EXPECT_NE(keyboard.frame().height(), 300);

    // A landscape screen gets a flatter keyboard.
    const double portraitHeight = keyboard.frame().height();
    test::ScreenScope landscape{{667, 375}, 2};
    EXPECT_LT(keyboard.frame().height(), portraitHeight);
    EXPECT_EQ(keyboard.frame().maxY(), 375);
}

TEST(KeyboardUserInfo, FramesRoundTripAndMalformedEntriesReadAsZero)
{
    const Rect frame{0, 451, 375, 216};
    const nlohmann::json info = {{Keyboard::kFrameEndUserInfoKey, Keyboard::userInfoFromFrame(frame)}};
    EXPECT_EQ(Keyboard::frameFromUserInfo(info, Keyboard::kFrameEndUserInfoKey), frame);

    const std::vector<nlohmann::json> malformed = {
        nullptr,
        nlohmann::json::array({1, 2, 3, 4}),
        {{Keyboard::kFrameBeginUserInfoKey, Keyboard::userInfoFromFrame(frame)}},
        {{Keyboard::kFrameEndUserInfoKey, "0 451 375 216"}},
        {{Keyboard::kFrameEndUserInfoKey, {{"x", 0}, {"y", 451}, {"width", 375}}}},
        {{Keyboard::kFrameEndUserInfoKey, {{"x", 0}, {"y", "451"}, {"width", 375}, {"height", 216}}}},
    };
    for (const nlohmann::json& entry : malformed)
        EXPECT_EQ(Keyboard::frameFromUserInfo(entry, Keyboard::kFrameEndUserInfoKey), Rect{}) << entry.dump();
}

} // namespace
} // namespace ui
