#pragma once

#include "os/ui/View.h"

// A view that makes room for the keyboard inside itself (the chat screen
// shortens its message list and raises its input bar). The panel does not
// rise for a text field inside such a view: moving both would take the
// field, and what the player types about, off the top of the screen. Main
// thread.
class HVKeyboardRoomView : public ui::View {
public:
    using ui::View::View;
};
