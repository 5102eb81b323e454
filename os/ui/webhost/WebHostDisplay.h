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

// The display draws every window at one whole scale: the screen's, rounded
// down (at least 1). Call it before a page's engine view is made, which
// reads the scale only then. All the app's views share one screen, so a
// later call changes nothing unless the screen does. Returns the scale the
// display draws at. After gtk_init.
int useDeviceScale(double screenScale);

// Whether the engine's bubblewrap sandbox can start on this machine (it needs
// unprivileged user namespaces, which containers often lack).
bool sandboxCanRun();

} // namespace webhost
