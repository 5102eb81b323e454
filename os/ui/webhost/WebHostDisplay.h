#pragma once

#include <sys/types.h>

namespace webhost {

// GTK needs an X display even to draw offscreen. The app's $DISPLAY is used
// when it has one; otherwise a private Xvfb is started on a free display
// number (chosen by Xvfb itself) and ended with this object.
class Display {
public:
    Display() = default;
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Sets $DISPLAY for GTK; false when none can be had.
    bool open();

private:
    pid_t m_server = -1;
};

// Whether the engine's bubblewrap sandbox can start on this machine (it needs
// unprivileged user namespaces, which containers often lack).
bool sandboxCanRun();

} // namespace webhost
