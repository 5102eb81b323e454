#pragma once

#include "os/ui/Window.h"

#include <cstdint>

// The base of the touch tools' windows that the manager holds: the point
// auto-clicker's and the recorder's. Main thread.
class HVTouchToolWindow : public ui::Window {
public:
    using ui::Window::Window;

    // The tool's state; the recorder's are 0 idle, 1 recording, 2 recorded,
    // 3 replaying. A tool without states answers 0.
    virtual int64_t state() const { return 0; }
};
