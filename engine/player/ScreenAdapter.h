#pragma once

#include "os/ui/Geometry.h"

namespace ostrel {

// Works out the part of the main screen the game view may cover: the whole
// screen, less the cut-out's inset on its side when the screen has one and
// cut-out handling is off. With cut-out handling on, the game covers the
// whole screen and the system information reports the cut-out instead.
//
// Thread: main thread only.
class ScreenAdapter {
public:
    // Starts with the main screen's bounds.
    ScreenAdapter();

    // Computes the safe rect for the current orientation and the first
    // window's insets (the screen's when there is no window yet) and records
    // the screen facts the system information reads. Returns whether the
    // stored safe rect changed.
    bool updateSafeArea(bool useNotch);

    const ui::Rect& safeRect() const { return m_safeRect; }

private:
    ui::Rect m_safeRect;
};

} // namespace ostrel
