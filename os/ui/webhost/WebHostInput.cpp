// Input for a page: the app's touches become pointer clicks and scroll
// steps, its typed text becomes key presses, all delivered to the offscreen
// view as the window system's events would be.

#include "os/ui/webhost/WebHostPage.h"


#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>

namespace webhost {
namespace {

// Beyond this distance (in points) a touch is a scroll, not a tap.
constexpr double kTapSlop = 10;

GdkDevice* pointerDevice()
{
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

GdkDevice* keyboardDevice()
{
    return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
}

void deliver(GtkWidget* widget, GdkEvent* event)
{
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

} // namespace

void Page::touch(const std::string& phase, double x, double y)
{
    if (phase == "began") {
        m_touchX = x;
        m_touchY = y;
        m_touchMoved = false;
        return;
    }
    if (phase == "moved") {
        if (!m_touchMoved && std::hypot(x - m_touchX, y - m_touchY) < kTapSlop)
            return;
        // A finger moving up shows what is below: the content scrolls the
        // other way from the finger.
        scrollBy(m_touchX - x, m_touchY - y, x, y);
        m_touchMoved = true;
        m_touchX = x;
        m_touchY = y;
        return;
    }
    if (phase == "ended" && !m_touchMoved)
        clickAt(x, y);
    m_touchMoved = false;
}

void Page::clickAt(double x, double y)
{
    GtkWidget* widget = GTK_WIDGET(m_view);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window)
        return;
    gtk_widget_grab_focus(widget);
    // The widget lays out in points times the page's zoom.
    const double px = x * m_zoom;
    const double py = y * m_zoom;
    GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
    motion->motion.window = GDK_WINDOW(g_object_ref(window));
    motion->motion.x = px;
    motion->motion.y = py;
    motion->motion.time = GDK_CURRENT_TIME;
    gdk_event_set_device(motion, pointerDevice());
    deliver(widget, motion);
    for (GdkEventType type : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
        GdkEvent* button = gdk_event_new(type);
        button->button.window = GDK_WINDOW(g_object_ref(window));
        button->button.x = px;
        button->button.y = py;
        button->button.button = 1;
        button->button.time = GDK_CURRENT_TIME;
        if (type == GDK_BUTTON_RELEASE)
            button->button.state = GDK_BUTTON1_MASK;
        gdk_event_set_device(button, pointerDevice());
        deliver(widget, button);
    }
    refreshFrame();
}

void Page::scrollBy(double dx, double dy, double x, double y)
{
    GtkWidget* widget = GTK_WIDGET(m_view);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window)
        return;
    GdkEvent* scroll = gdk_event_new(GDK_SCROLL);
    scroll->scroll.window = GDK_WINDOW(g_object_ref(window));
    scroll->scroll.direction = GDK_SCROLL_SMOOTH;
    scroll->scroll.x = x * m_zoom;
    scroll->scroll.y = y * m_zoom;
    // A smooth-scroll unit is a line step of the engine, about 40 of the
    // page's pixels.
    scroll->scroll.delta_x = dx * m_zoom / 40.0;
    scroll->scroll.delta_y = dy * m_zoom / 40.0;
    scroll->scroll.time = GDK_CURRENT_TIME;
    gdk_event_set_device(scroll, pointerDevice());
    deliver(widget, scroll);
}

void Page::sendKey(unsigned keyval)
{
    GtkWidget* widget = GTK_WIDGET(m_view);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window)
        return;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 hardware = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count)
        && count > 0)
        hardware = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.keyval = keyval;
        event->key.hardware_keycode = hardware;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, keyboardDevice());
        deliver(widget, event);
    }
}

void Page::text(const std::string& utf8)
{
    const char* cursor = utf8.c_str();
    while (*cursor) {
        const gunichar character = g_utf8_get_char_validated(cursor, -1);
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2))
            break;
        sendKey(character == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(character));
        cursor = g_utf8_next_char(cursor);
    }
    refreshFrame();
}

void Page::key(const std::string& name)
{
    if (name == "backspace")
        sendKey(GDK_KEY_BackSpace);
    else if (name == "return")
        sendKey(GDK_KEY_Return);
    refreshFrame();
}

} // namespace webhost
