/*
 * Starts an Xvfb process, opens an Xlib connection to it, and uses that one connection to find,
 * photograph, click, resize and close the windows of other programs. The constructor either leaves
 * a connection or a null one, and the window calls check for null before talking to the server.
 * waitForWindow gives the id that the other calls take; they ask the server about it afresh each
 * time, since the program may destroy its window at any moment. Calls that change something end in
 * XSync, so the server has processed the requests on return, though the program may not have
 * reacted yet.
 */
#include "support/PrivateXServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace testsupport {
namespace {

// The header keeps the connection as void*, so its users need not include Xlib.
Display* connection(void* handle)
{
    return static_cast<Display*>(handle);
}

// A request that failed answers with an error the test reads as "nothing",
// not with the end of the test program, Xlib's default.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME; a window with neither, or
// one already gone, gives an empty string.
std::string windowTitle(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so at most 4096 bytes are read. A missing property still
    // returns Success, with null data, hence the second test.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success
        && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// The shown window with that title among `window` and its descendants.
Window findShown(Display* display, Window window, const std::string& title)
{
    // IsViewable also requires every ancestor to be mapped. A window with the right title that is
    // not yet viewable does not end the search: its children are still looked at.
    XWindowAttributes attributes;
    if (windowTitle(display, window) == title && XGetWindowAttributes(display, window, &attributes)
        && attributes.map_state == IsViewable)
        return window;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Fails when the window vanished during the walk; that branch then counts as having no match.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = findShown(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

// The value of a pixel's channel whose bits `mask` selects, as 8 bits.
uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    // Mask 0xf800 gives shift 11 and maximum 31, so a channel value of 16 becomes 16 * 255 / 31 =
    // 131 and 31 becomes 255.
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

} // namespace

PrivateXServer::PrivateXServer(const std::filesystem::path& logFile, int width, int height)
{
    // The server writes the display number it took to descriptor 1, the
    // child's pipe.
    m_server = std::make_unique<ChildProcess>(std::vector<std::string> { "/usr/bin/Xvfb", "-displayfd", "1", "-screen",
                                                  "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                                                  "-nolisten", "tcp", "-noreset" },
        logFile);
    if (!m_server->started())
        return;
    const std::string number = m_server->readLine();
    // Anything but a plain number leaves the connection null, so started() is false.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return;
    m_display = ":" + number;
    // The handler is process-wide, and is set before the first request can fail.
    XSetErrorHandler(ignoreErrors);
    m_connection = XOpenDisplay(m_display.c_str());
}

void PrivateXServer::exportDisplay()
{
    const std::pair<const char*, const char*> changes[]
        = { { "DISPLAY", m_display.c_str() }, { "WAYLAND_DISPLAY", nullptr }, { "OSTREL_HEADLESS", nullptr } };
    for (const auto& [name, value] : changes) {
        // The old value is copied before setenv or unsetenv, which may invalidate the pointer
        // getenv returned.
        const char* old = std::getenv(name);
        m_savedEnvironment.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name, value, 1) : unsetenv(name);
    }
}

PrivateXServer::~PrivateXServer()
{
    for (const auto& [name, value] : m_savedEnvironment)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    // Closed while the server still runs: Xlib ends the process when it finds its connection
    // broken.
    if (m_connection)
        XCloseDisplay(connection(m_connection));
    // Stopped as a signal asks, the server removes its lock and socket.
    if (m_server && m_server->pid() > 0)
        m_server->stopWith(SIGTERM);
}

std::optional<PrivateXServer::WindowId> PrivateXServer::waitForWindow(const std::string& title, std::chrono::seconds bound)
{
    if (!m_connection)
        return std::nullopt;
    Display* display = connection(m_connection);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Looks before checking the time, so even a zero bound gets one search.
    do {
        if (const Window found = findShown(display, DefaultRootWindow(display), title))
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool PrivateXServer::hasWindow(WindowId window)
{
    // A window that is hidden but not destroyed still counts.
    XWindowAttributes attributes;
    return m_connection && XGetWindowAttributes(connection(m_connection), window, &attributes);
}

std::optional<std::pair<int, int>> PrivateXServer::windowSize(WindowId window)
{
    XWindowAttributes attributes;
    if (!m_connection || !XGetWindowAttributes(connection(m_connection), window, &attributes))
        return std::nullopt;
    return std::make_pair(attributes.width, attributes.height);
}

std::optional<XPicture> PrivateXServer::grab(WindowId window)
{
    const auto size = windowSize(window);
    if (!size)
        return std::nullopt;
    Display* display = connection(m_connection);
    // The window may shrink, hide or vanish after its size was read; the request then fails and
    // gives null.
    XImage* image = XGetImage(display, window, 0, 0, size->first, size->second, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    XPicture picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.rgba.reserve(static_cast<size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.rgba.insert(picture.rgba.end(),
                { channel(pixel, image->red_mask), channel(pixel, image->green_mask), channel(pixel, image->blue_mask), 255 });
        }
    }
    XDestroyImage(image);
    return picture;
}

bool PrivateXServer::click(WindowId window, int x, int y, std::chrono::milliseconds hold)
{
    if (!hasWindow(window))
        return false;
    Display* display = connection(m_connection);
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // XTest moves the pointer in screen coordinates: for a window at (100, 50), a click at (10,
    // 20) goes to (110, 70). The button events then reach whichever window is on top there.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, 0);
    XTestFakeButtonEvent(display, Button1, True, 0);
    if (hold.count() > 0) {
        // The press reaches the program before the release is sent.
        XSync(display, False);
        std::this_thread::sleep_for(hold);
    }
    XTestFakeButtonEvent(display, Button1, False, 0);
    XSync(display, False);
    return true;
}

bool PrivateXServer::resize(WindowId window, int width, int height)
{
    if (!hasWindow(window))
        return false;
    Display* display = connection(m_connection);
    // A window grown past the screen's edge is moved back onto it, as a
    // window manager keeps it (and the server reads back only what shows).
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // On a 1280x800 screen, a window at (100, 100) resized to 1280x700 moves to (0, 100). One
    // larger than the screen starts at 0, as the outer max wins over a negative position.
    if (x + width > screenWidth || y + height > screenHeight) {
        XMoveResizeWindow(display, window, std::max(0, std::min(x, screenWidth - width)),
            std::max(0, std::min(y, screenHeight - height)), static_cast<unsigned>(width), static_cast<unsigned>(height));
    } else {
        XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    XSync(display, False);
    return true;
}

bool PrivateXServer::close(WindowId window)
{
    if (!hasWindow(window))
        return false;
    Display* display = connection(m_connection);
    // Only a request: the program decides when, or whether, to destroy the window, so true means
    // the message was sent. hasWindow tells when it is gone.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return true;
}

} // namespace testsupport
