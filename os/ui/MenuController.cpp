/*
 * Builds a fresh window with a bar of buttons each time the menu is shown, and lets go of it when
 * the menu hides. Callers set items and target first, then ask for visibility; a button leads
 * through choose() to hide() and the item's action, and an outside touch leads straight to hide().
 * Holding m_window is what marks the menu as shown, so the rest of the code goes by
 * isMenuVisible().
 */
#include "os/ui/MenuController.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Button.h"
#include "os/ui/Font.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Above alerts, as the platform's edit menu is.
constexpr double kMenuWindowLevel = kWindowLevelAlert + 10;
constexpr double kMenuFontSize = 14;
constexpr double kMenuArrowGap = 6;

// The menu's full-screen window: a touch outside the bar hides the menu and
// goes no further.
class MenuWindowView final : public Window {
public:
    explicit MenuWindowView(const Rect& frame)
        : Window(frame)
    {
    }

    std::function<void()> onOutsideTouch;

    void touchesEnded(const TouchSet&, const Event*) override
    {
        if (onOutsideTouch)
            onOutsideTouch();
    }
};

} // namespace

MenuController& MenuController::shared()
{
    static MenuController menu;
    return menu;
}

void MenuController::setMenuItems(std::vector<MenuItem> items)
{
    // Filtering here keeps the indexes that show() hands to the buttons in step with the list that
    // choose() reads.
    std::erase_if(items, [](const MenuItem& item) { return item.title.empty(); });
    m_items = std::move(items);
}

void MenuController::setTargetRect(const Rect& rect, const std::shared_ptr<View>& view)
{
    m_targetRect = rect;
    m_targetView = view;
}

bool MenuController::isMenuVisible() const
{
    return m_window && !m_window->isHidden();
}

std::shared_ptr<Window> MenuController::menuWindow() const
{
    return isMenuVisible() ? m_window : nullptr;
}

void MenuController::setMenuVisible(bool visible, bool)
{
    if (visible)
        show();
    else
        hide();
}

void MenuController::show()
{
    // The strong reference keeps the target alive until its rectangle has been converted.
    std::shared_ptr<View> target = m_targetView.lock();
    if (m_items.empty() || !target || !target->window())
        return;
    // A menu already up is taken down first, which posts both hide notifications before the new
    // one appears.
    if (isMenuVisible())
        hide();
    const Rect screen = Screen::mainScreen().bounds();
    auto window = std::make_shared<MenuWindowView>(screen);
    window->setWindowLevel(kMenuWindowLevel);
    window->onOutsideTouch = [this] { hide(); };

    auto bar = std::make_shared<View>();
    bar->setBackgroundColor(Color::rgba(0.13, 0.13, 0.13, 0.95));
    bar->setCornerRadius(6);
    bar->setClipsToBounds(true);
    const Font font = Font::systemFont(kMenuFontSize);
    double x = 0;
    for (size_t index = 0; index < m_items.size(); ++index) {
        auto button = std::make_shared<Button>();
        button->setTitle(m_items[index].title);
        button->setTitleFont(font);
        button->setTitleColor(Color::whiteColor());
        // A title 30.4 wide gives a button of 31 + 24 = 55.
        const double width = std::ceil(button->sizeThatFits({ screen.width(), kMenuHeight }).width) + 2 * kItemPadding;
        button->setFrame({ x, 0, width, kMenuHeight });
        button->addTouchUpInsideAction([this, index](Button&) { choose(index); });
        bar->addSubview(button);
        x += width;
    }
    // Above the target, else below it, kept inside the screen.
    const Rect aim = target->convertRect(m_targetRect, window.get());
    const double width = std::min(x, screen.width());
    // For a target whose top is at 100, the bar starts at 100 - 6 - 36 = 58. A top at 30 would
    // give -12, above a screen that starts at 0, so the bar goes 6 below the target's bottom edge
    // instead.
    double top = aim.minY() - kMenuArrowGap - kMenuHeight;
    if (top < screen.minY())
        top = std::min(aim.maxY() + kMenuArrowGap, screen.maxY() - kMenuHeight);
    // The bar is no wider than the screen, which keeps the upper limit from falling below the
    // lower one, as std::clamp requires.
    const double left = std::clamp(aim.midX() - width / 2, screen.minX(), screen.maxX() - width);
    bar->setFrame({ left, top, width, kMenuHeight });
    window->addSubview(bar);

    // The buttons carry indexes, so the list they were made from is kept: setMenuItems may replace
    // m_items while this bar is up.
    m_shownItems = m_items;
    m_window = window;
    window->setHidden(false);
}

void MenuController::hide()
{
    if (!isMenuVisible())
        return;
    foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
    // Posted while the menu still counts as visible; by the second notification isMenuVisible() is
    // false.
    center.post(kWillHideMenuNotification);
    // The window is let go on the next turn of the run loop: the touch that
    // hid the menu is still being delivered through it.
    std::shared_ptr<Window> window = std::move(m_window);
    window->setHidden(true);
    foundation::dispatchMainAsync([window] {});
    center.post(kDidHideMenuNotification);
}

void MenuController::choose(size_t index)
{
    if (index >= m_shownItems.size())
        return;
    // Copied before hide(), whose observers may show the menu again and overwrite m_shownItems.
    // The action runs last, so it finds the menu gone and can show a new one.
    std::function<void()> action = m_shownItems[index].action;
    hide();
    if (action)
        action();
}

} // namespace ui
