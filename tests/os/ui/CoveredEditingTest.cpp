#include "os/foundation/Clock.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Keyboard.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/TextField.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// The shipped landscape screen with a page holding a focused field near its
// bottom, as a form does once the player has tapped into it.
class CoveredEditingTest : public ::testing::Test {
protected:
    CoveredEditingTest()
    {
        window->addSubview(page);
        page->addSubview(field);
        window->makeKeyAndVisible();
    }
    ~CoveredEditingTest() override
    {
        if (View* responder = Application::shared().firstResponder())
            responder->resignFirstResponder();
        window->setHidden(true);
    }

    test::ScreenScope screen { { 812, 375 }, 2 };
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect { 0, 0, 812, 375 });
    std::shared_ptr<View> page = std::make_shared<View>(Rect { 0, 0, 812, 375 });
    std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect { 100, 250, 300, 40 });
};

// What is put over the field decides: a view that takes the touches at its
// middle ends the editing (and the keyboard falls); one beside it, behind
// it, hidden, letting touches through, or a toast leaves it in use.
TEST_F(CoveredEditingTest, AViewPutOverTheFieldEndsItsEditing)
{
    struct Case {
        const char* name;
        std::function<void(Window& window, View& page)> cover;
        bool ends;
    };
    const Case cases[] = {
        { "a page pushed over the whole page",
            [](Window&, View& page) { page.addSubview(std::make_shared<View>(page.bounds())); }, true },
        { "a card in the window over the field",
            [](Window& window, View&) { window.addSubview(std::make_shared<View>(Rect { 50, 200, 400, 120 })); }, true },
        { "a view beside the field",
            [](Window&, View& page) { page.addSubview(std::make_shared<View>(Rect { 450, 0, 362, 375 })); }, false },
        { "a view put behind the page",
            [](Window& window, View&) { window.insertSubview(std::make_shared<View>(window.bounds()), 0); }, false },
        { "a hidden view",
            [](Window&, View& page) {
                auto view = std::make_shared<View>(page.bounds());
                view->setHidden(true);
                page.addSubview(view);
            },
            false },
        { "a view that lets touches through",
            [](Window&, View& page) {
                auto view = std::make_shared<View>(page.bounds());
                view->setUserInteractionEnabled(false);
                page.addSubview(view);
            },
            false },
        { "a text toast",
            [](Window& window, View&) {
                auto hud = ProgressHUD::showHUDAddedTo(window, false);
                hud->setMode(ProgressHUDMode::Text);
                hud->setLabelText("请填写真实姓名！");
            },
            false },
        { "a spinner",
            [](Window& window, View&) { ProgressHUD::showHUDAddedTo(window, false); }, false },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (View* parent : { static_cast<View*>(window.get()), page.get() }) {
            const std::vector<std::shared_ptr<View>> subviews = parent->subviews();
            for (const std::shared_ptr<View>& subview : subviews)
                subview->removeFromSuperview();
        }
        page->addSubview(field);
        window->addSubview(page);
        ASSERT_TRUE(field->becomeFirstResponder());
        ASSERT_TRUE(Keyboard::shared().isVisible());
        row.cover(*window, *page);
        EXPECT_EQ(field->isFirstResponder(), !row.ends);
        EXPECT_EQ(Keyboard::shared().isVisible(), !row.ends);
    }
}

// A popup shown over the focused field ends the editing first, so the
// keyboard is down and the card rests where it belongs, its button free.
TEST_F(CoveredEditingTest, APopupOverTheFieldEndsItsEditingAndRestsCentred)
{
    auto card = std::make_shared<View>();
    auto popup = std::make_shared<PopupPresenter>(card, Size { 300, 240 });
    popup->setFollowsKeyboard(true);
    ASSERT_TRUE(field->becomeFirstResponder());
    popup->showInView(*window);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(popup->restingFrame({ 812, 375 }, 375), (Rect { 256, 67.5, 300, 240 }));
    EXPECT_EQ(card->frame().maxY(), 307.5);

    // A field of the card itself may take the keyboard afterwards.
    auto own = std::make_shared<TextField>(Rect { 10, 10, 200, 30 });
    card->addSubview(own);
    EXPECT_TRUE(own->becomeFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    popup->dismiss();
}

class PageController : public ViewController {
public:
    std::shared_ptr<TextField> own = std::make_shared<TextField>(Rect { 10, 10, 200, 30 });

protected:
    void viewWillAppear(bool) override
    {
        view()->addSubview(own);
        own->becomeFirstResponder();
    }
};

// A controller presented over the focused field ends its editing; one that
// focuses a field of its own as it appears keeps the keyboard for it.
TEST_F(CoveredEditingTest, PresentingAControllerEndsTheEditingUnderIt)
{
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    root->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());

    auto plain = std::make_shared<ViewController>();
    ASSERT_TRUE(root->presentViewController(plain, false));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    root->dismissViewController(false);

    ASSERT_TRUE(field->becomeFirstResponder());
    auto editing = std::make_shared<PageController>();
    ASSERT_TRUE(root->presentViewController(editing, false));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(editing->own->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    root->dismissViewController(false);
}

// A toast shown while the keyboard is up keeps its box above the keyboard's
// top, and goes back to the middle once the keyboard falls.
TEST_F(CoveredEditingTest, AToastShownWhileEditingStaysAboveTheKeyboard)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    const double keyboardTop = Keyboard::shared().frame().minY();
    ASSERT_LT(keyboardTop, 375);
    auto hud = ProgressHUD::showHUDAddedTo(*window, false);
    hud->setMode(ProgressHUDMode::Text);
    hud->setLabelText("感谢您的反馈");
    window->layoutIfNeeded();
    const View* bezel = hud->subviews().front().get();
    const Rect shown = bezel->convertRect(bezel->bounds(), nullptr);
    EXPECT_GE(shown.minY(), 0);
    EXPECT_LE(shown.maxY(), keyboardTop);
    EXPECT_TRUE(field->isFirstResponder());

    field->resignFirstResponder();
    window->layoutIfNeeded();
    const Rect centred = bezel->convertRect(bezel->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(centred.midY(), 187.5);
}

// A toast shown while the player types into a popup that follows the
// keyboard (an add alert: title, field, 取消/确定) lies beside the popup, in
// the part the keyboard leaves free, whatever window holds the toast and
// however long its text; with a field alone it keeps off the field.
TEST_F(CoveredEditingTest, AToastShownWhileEditingKeepsOffTheFieldAndItsPopup)
{
    struct Case {
        const char* name;
        double popupWidth;
        const char* text;
        bool toastInOwnWindow;
        bool onPopup;
    };
    const Case cases[] = {
        { "the add alert, toast in its window", 280, "小号名需2～6位中文字符！", false, true },
        { "the plan alert, toast in a window above", 300, "请输入方案名称", true, true },
        { "a wide card and a long text", 420, "这是一条很长很长的提示文字，需要在旁边换行才能放下", false, true },
        { "a field alone", 0, "请填写真实姓名！", false, false },
    };
    // The popups move with the keyboard on the run loop's clock.
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = std::make_shared<View>();
        auto title = std::make_shared<Label>(Rect { 0, 10, c.popupWidth, 20 });
        title->setText("增加小号");
        auto input = std::make_shared<TextField>(Rect { 20, 45, c.popupWidth - 40, 36 });
        auto cancel = std::make_shared<Button>(Rect { 0, 100, c.popupWidth / 2, 40 });
        auto confirm = std::make_shared<Button>(Rect { c.popupWidth / 2, 100, c.popupWidth / 2, 40 });
        for (const auto& element : std::vector<std::shared_ptr<View>> { title, input, cancel, confirm })
            content->addSubview(element);
        auto popup = std::make_shared<PopupPresenter>(content, Size { c.popupWidth, 140 });
        popup->setFollowsKeyboard(true);
        if (c.onPopup) {
            popup->showInView(*window);
            ASSERT_TRUE(input->becomeFirstResponder());
        } else {
            // In the middle of what the keyboard leaves free, where a toast
            // would go.
            field->setFrame(Rect { 256, 70, 300, 40 });
            ASSERT_TRUE(field->becomeFirstResponder());
        }
        Automation::advance(clock, std::chrono::milliseconds(600));
        const double keyboardTop = Keyboard::shared().frame().minY();
        ASSERT_LT(keyboardTop, 375);

        auto above = std::make_shared<Window>(Rect { 0, 0, 812, 375 });
        above->setWindowLevel(window->windowLevel() + 30);
        if (c.toastInOwnWindow)
            above->setHidden(false);
        auto hud = ProgressHUD::showHUDAddedTo(c.toastInOwnWindow ? *above : *window, false);
        hud->setMode(ProgressHUDMode::Text);
        hud->setLabelText(c.text);
        (c.toastInOwnWindow ? *above : *window).layoutIfNeeded();
        const View* bezel = hud->subviews().front().get();
        const Rect toast = bezel->convertRect(bezel->bounds(), nullptr);
        const View& edited = c.onPopup ? *content : static_cast<const View&>(*field);
        const Rect kept = edited.convertRect(edited.bounds(), nullptr);
        EXPECT_FALSE(toast.intersects(kept)) << "toast " << toast.minX() << "," << toast.minY() << " " << toast.width()
                                             << "x" << toast.height();
        EXPECT_GE(toast.minX(), 0);
        EXPECT_LE(toast.maxX(), 812);
        EXPECT_GE(toast.minY(), 0);
        EXPECT_LE(toast.maxY(), keyboardTop);
        EXPECT_TRUE((c.onPopup ? static_cast<View&>(*input) : static_cast<View&>(*field)).isFirstResponder());

        hud->removeFromSuperview();
        above->setHidden(true);
        if (View* responder = Application::shared().firstResponder())
            responder->resignFirstResponder();
        popup->dismiss();
        Automation::advance(clock, std::chrono::milliseconds(600));
    }
    foundation::setClock(nullptr);
}

} // namespace
} // namespace ui
