/*
 * Settles the X display, the window scale and the sandbox check for the web host. open() keeps an
 * existing DISPLAY or starts Xvfb and points DISPLAY at it; the destructor ends and reaps that
 * child. useDeviceScale() needs GDK's default display, so it comes after open().
 */
#include "os/ui/webhost/WebHostDisplay.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace webhost {

Display::~Display()
{
    if (m_server > 0) {
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
    }
}

bool Display::open()
{
    const char* existing = std::getenv("DISPLAY");
    if (existing && *existing && !std::getenv("OSTREL_WEBHOST_OWN_DISPLAY"))
        return true;
    // Both ends close on exec; the child's dup() does not inherit that flag, so Xvfb keeps that
    // copy.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    m_server = fork();
    if (m_server < 0)
        return false;
    if (m_server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Xvfb writes the display number it took to this descriptor.
        const int writeFd = dup(pipeFds[1]);
        const std::string fdText = std::to_string(writeFd);
        const int devNull = ::open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1920x1920x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Without this close, read() would never see the end of the pipe when Xvfb fails to start.
    close(pipeFds[1]);
    std::string number;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (number.empty())
        return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

int useDeviceScale(double screenScale)
{
    GdkDisplay* display = gdk_display_get_default();
    // GDK scales by whole numbers: 2.75 becomes 2 and 0.5 becomes 1.
    const int whole = std::max(1, static_cast<int>(std::floor(screenScale)));
    if (display && GDK_IS_X11_DISPLAY(display)
        && gdk_window_get_scale_factor(gdk_get_default_root_window()) != whole)
        gdk_x11_display_set_window_scale(display, whole);
    return gdk_window_get_scale_factor(gdk_get_default_root_window());
}

// Tries `true` inside bwrap; a missing bwrap exits with 127 and gives false.
bool sandboxCanRun()
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execlp("bwrap", "bwrap", "--unshare-all", "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "true",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace webhost
