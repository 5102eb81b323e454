#pragma once

#include "os/ui/Automation.h"
#include "os/ui/Keyboard.h"
#include "os/ui/View.h"
#include "os/ui/Window.h"

namespace testsupport {

// Whether the keyboard is up over the middle of the view, where a tap on
// the view would land: the keys take that touch, as a phone's do.
inline bool keyboardCovers(const ui::View& view)
{
    const ui::Window* window = view.window();
    if (!window || !ui::Keyboard::shared().isVisible())
        return false;
    const ui::Rect bounds = view.bounds();
    const ui::Point onScreen = window->convertToSuperview(view.convertPoint({ bounds.midX(), bounds.midY() }, nullptr));
    return ui::Keyboard::shared().frame().containsPoint(onScreen);
}

// Presses the return key while the keyboard lies over the view, as a player
// puts the keys away to reach the button they hide. A one-line field ends
// its editing on return unless its page says otherwise.
inline void putKeyboardAwayFrom(const ui::View& view)
{
    if (keyboardCovers(view))
        ui::Automation::type("\n");
}

} // namespace testsupport
