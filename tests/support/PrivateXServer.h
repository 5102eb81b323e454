#pragma once

// A private X server (Xvfb) for tests that run a program in a real window:
// they read the window's pixels back through the server and click, resize
// and close it as a person at the desktop would.

#include "support/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A picture read from the server: 8-bit RGBA (alpha 255), rows top first.
struct XPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// An Xvfb of its own, on a display number the server picks free itself (so
// tests running at once never share one), with one connection of the test's.
// Stopped when destroyed.
//
// Thread: the test's thread.
class PrivateXServer {
public:
    // Starts the server with a screen of that size; its messages go to the
    // log file. started() tells whether it came up.
    explicit PrivateXServer(const std::filesystem::path& logFile, int width = 1280, int height = 800);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool started() const { return m_connection != nullptr; }
    // ":N", the value of DISPLAY for the programs to run on it.
    const std::string& display() const { return m_display; }
    // Points this process's environment, which the programs it starts
    // inherit, at the server: DISPLAY names it, and WAYLAND_DISPLAY and
    // OSTREL_HEADLESS are unset. Put back as they were when the server goes.
    void exportDisplay();

    // A top-level window, as the server knows it.
    using WindowId = unsigned long;
    // The shown top-level window with that title, once there is one; nothing
    // when none shows within the bound.
    std::optional<WindowId> waitForWindow(const std::string& title, std::chrono::seconds bound = std::chrono::seconds(300));
    // Whether the window is still there.
    bool hasWindow(WindowId window);
    // The window's size in pixels; nothing when it is gone.
    std::optional<std::pair<int, int>> windowSize(WindowId window);

    // The window's pixels as the server shows them; nothing when it is gone.
    std::optional<XPicture> grab(WindowId window);
    // A left click at (x, y) of the window through the server's input: the
    // pointer moves there, the button goes down and, `hold` later, up.
    bool click(WindowId window, int x, int y, std::chrono::milliseconds hold = std::chrono::milliseconds(0));
    // Gives the window a new size, as a person dragging its corner does (or
    // maximising it); one that would reach past the screen is moved onto it.
    bool resize(WindowId window, int width, int height);
    // Asks the window to close, as a window manager's close button does.
    bool close(WindowId window);

private:
    std::unique_ptr<ChildProcess> m_server;
    // The variables exportDisplay changed, with their values before.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnvironment;
    std::string m_display;
    void* m_connection = nullptr;
};

} // namespace testsupport
