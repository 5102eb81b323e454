#pragma once

#include "os/ui/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;
class Window;

// One command of the edit menu: its title and what choosing it does.
struct MenuItem {
    std::string title;
    std::function<void()> action;
};

// The edit menu that floats over a view (copy, delete, …), in the manner of
// the platform's menu controller: the caller sets the items and the target
// rectangle, then shows it (usually a moment after a long press). The menu
// is a bar of item buttons in a window above every other window, placed just
// above the target rectangle (below it when there is no room above), as wide
// as its titles need and kept on the screen. Choosing an item hides the menu
// and then runs the item's action; a touch anywhere else only hides it.
// Hiding posts kWillHideMenuNotification and kDidHideMenuNotification on the
// default notification centre. The menu never takes the key window, so a
// text view keeps the keyboard while it shows. Main thread.
class MenuController {
public:
    static constexpr const char* kWillHideMenuNotification = "UIMenuControllerWillHideMenuNotification";
    static constexpr const char* kDidHideMenuNotification = "UIMenuControllerDidHideMenuNotification";
    static constexpr double kMenuHeight = 36;
    static constexpr double kItemPadding = 12;

    // The process's menu.
    static MenuController& shared();

    const std::vector<MenuItem>& menuItems() const { return m_items; }
    // Takes effect at the next show; items without a title are dropped.
    void setMenuItems(std::vector<MenuItem> items);
    // The rectangle (in the view's coordinates) the menu points at; the view
    // is held weakly. A menu shown after its view went away is not shown.
    void setTargetRect(const Rect& rect, const std::shared_ptr<View>& view);

    bool isMenuVisible() const;
    // Shows the menu with the current items at the target, or hides it. A
    // show without items or without a target view shows nothing. The
    // animated flag is kept for the callers; the menu appears at once.
    void setMenuVisible(bool visible, bool animated);

    // The menu's window while it shows; null otherwise. Tests and the
    // automation find the item buttons in it.
    std::shared_ptr<Window> menuWindow() const;

private:
    MenuController() = default;
    void show();
    void hide();
    void choose(size_t index);

    std::vector<MenuItem> m_items;
    Rect m_targetRect;
    std::weak_ptr<View> m_targetView;
    std::shared_ptr<Window> m_window;
    // The items the shown bar was made from.
    std::vector<MenuItem> m_shownItems;
};

} // namespace ui
