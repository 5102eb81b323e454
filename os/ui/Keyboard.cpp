#include "os/ui/Keyboard.h"

#include "os/foundation/NotificationCenter.h"
#include "os/ui/KeyboardKeysView.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Docked heights of the phone keyboards, in points: the letter keyboards
// (with their suggestion bar) and the digit pads differ a little, and every
// kind is flatter on a landscape screen.
constexpr double kLetterHeightPortrait = 216;
constexpr double kLetterHeightLandscape = 162;
constexpr double kPadHeightPortrait = 224;
constexpr double kPadHeightLandscape = 170;

// A floating keyboard: a narrow panel centred on the screen, lifted above
// its bottom edge.
constexpr double kUndockedWidth = 320;
constexpr double kUndockedHeightFactor = 0.8;
constexpr double kUndockedLift = 60;

bool isPad(KeyboardType type)
{
    return type == KeyboardType::NumberPad || type == KeyboardType::DecimalPad || type == KeyboardType::PhonePad;
}

// Announces a move from begin to end: the show or hide notification when
// there is one, then the frame change (instant, so "did" follows "will").
void postMove(const Rect& begin, const Rect& end, const char* announcement)
{
    const nlohmann::json info = {
        {Keyboard::kFrameBeginUserInfoKey, Keyboard::userInfoFromFrame(begin)},
        {Keyboard::kFrameEndUserInfoKey, Keyboard::userInfoFromFrame(end)},
        {Keyboard::kAnimationDurationUserInfoKey, Keyboard::kAnimationDuration},
        {Keyboard::kAnimationCurveUserInfoKey, Keyboard::kAnimationCurve},
    };
    foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
    if (announcement)
        center.post(announcement, info);
    center.post(Keyboard::kWillChangeFrameNotification, info);
    center.post(Keyboard::kDidChangeFrameNotification, info);
}

} // namespace

// The keyboard's own window: the client's accessory bar on top of the keys'
// picture. Only the bar takes touches; the keys are typed on the host, so a
// touch on their picture goes on to the windows below.
class KeyboardWindow final : public Window {
public:
    KeyboardWindow()
    {
        // Above every other window, as the system's keyboard is.
        setWindowLevel(Keyboard::kWindowLevel);
    }

    bool pointInside(Point point, const Event* event) const override
    {
        return point.y < m_barHeight && Window::pointInside(point, event);
    }

    // Lays the bar (or none) over the keys of that kind, in a window whose
    // frame `whole` covers both.
    void place(const Rect& whole, const std::shared_ptr<View>& bar, KeyboardType type)
    {
        if (!m_keys) {
            m_keys = std::make_shared<KeyboardKeysView>();
            addSubview(m_keys);
        }
        m_barHeight = bar ? bar->frame().size.height : 0;
        setFrame(whole);
        if (bar) {
            if (bar->superview() != this)
                addSubview(bar);
            bar->setFrame({ 0, 0, whole.size.width, m_barHeight });
        }
        m_keys->setKeyboardType(type);
        m_keys->setFrame({ 0, m_barHeight, whole.size.width, std::max(0.0, whole.size.height - m_barHeight) });
        setHidden(false);
    }

private:
    std::shared_ptr<KeyboardKeysView> m_keys;
    double m_barHeight = 0;
};

Keyboard& Keyboard::shared()
{
    static Keyboard keyboard;
    return keyboard;
}

Rect Keyboard::frame() const
{
    Rect keys = frameFor(m_visible);
    if (m_visible && m_accessoryView) {
        // The accessory bar sits on the keys and moves with them.
        const double bar = m_accessoryView->frame().size.height;
        keys.origin.y -= bar;
        keys.size.height += bar;
    }
    return keys;
}

Rect Keyboard::frameFor(bool visible) const
{
    const Rect screen = Screen::mainScreen().bounds();
    const bool landscape = screen.width() > screen.height();
    double height = m_height;
    if (height <= 0) {
        if (isPad(m_type))
            height = landscape ? kPadHeightLandscape : kPadHeightPortrait;
        else
            height = landscape ? kLetterHeightLandscape : kLetterHeightPortrait;
    }
    if (!m_undocked) {
        const double y = visible ? screen.maxY() - height : screen.maxY();
        return {screen.minX(), y, screen.width(), height};
    }
    // Narrower than the screen even on the smallest one, so that it never
    // touches the side edges.
    const double width = std::min(kUndockedWidth, screen.width() * 0.8);
    height = std::round(height * kUndockedHeightFactor);
    const double x = screen.minX() + (screen.width() - width) / 2;
    const double lifted = std::max(screen.minY(), screen.maxY() - height - kUndockedLift);
    return {x, visible ? lifted : screen.maxY(), width, height};
}

void Keyboard::show(KeyboardType type, std::shared_ptr<View> inputAccessoryView)
{
    const Rect begin = frame();
    const bool accessoryChanged = inputAccessoryView != m_accessoryView;
    if (accessoryChanged && m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(inputAccessoryView);
    const bool wasVisible = m_visible;
    moveTo(true, type);
    placeWindow();
    // Same kind, another bar: the frame changed all the same.
    if (wasVisible && accessoryChanged && begin != frame())
        postMove(begin, frame(), nullptr);
}

void Keyboard::hide()
{
    moveTo(false, m_type);
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView.reset();
    placeWindow();
}

void Keyboard::placeWindow()
{
    if (!m_visible) {
        // Released, not only hidden: a window stays in the application's
        // list while it lives, and this one would be the frontmost.
        if (m_window)
            m_window->setHidden(true);
        m_window.reset();
        return;
    }
    if (!m_window)
        m_window = std::make_shared<KeyboardWindow>();
    m_window->place(frame(), m_accessoryView, m_type);
}

void Keyboard::setUndocked(bool undocked)
{
    if (undocked == m_undocked)
        return;
    const Rect begin = frame();
    m_undocked = undocked;
    if (!m_visible)
        return;
    placeWindow();
    // Same state, new frame: only the frame notifications.
    postMove(begin, frame(), nullptr);
}

void Keyboard::setHeight(double height)
{
    if (!std::isfinite(height) || height < 0)
        height = 0;
    if (height == m_height)
        return;
    const Rect begin = frame();
    m_height = height;
    const Rect end = frame();
    if (!m_visible)
        return;
    placeWindow();
    if (begin != end)
        postMove(begin, end, nullptr);
}

void Keyboard::moveTo(bool visible, KeyboardType type)
{
    const Rect begin = frame();
    const bool appears = visible && !m_visible;
    const bool goes = !visible && m_visible;
    m_visible = visible;
    // A falling keyboard keeps its kind, so it falls in the frame it had.
    if (visible)
        m_type = type;
    const Rect end = frame();
    if (!appears && !goes && begin == end)
        return;
    // A visible keyboard that changes its kind shows again in its new frame.
    postMove(begin, end, visible ? kWillShowNotification : kWillHideNotification);
}

Rect Keyboard::frameFromUserInfo(const nlohmann::json& userInfo, const char* key)
{
    if (!userInfo.is_object() || !key)
        return {};
    const auto entry = userInfo.find(key);
    if (entry == userInfo.end() || !entry->is_object())
        return {};
    double values[4] = {};
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto value = entry->find(names[i]);
        if (value == entry->end() || !value->is_number())
            return {};
        values[i] = value->get<double>();
        if (!std::isfinite(values[i]))
            return {};
    }
    return {values[0], values[1], values[2], values[3]};
}

AnimationCurve Keyboard::animationCurveFromUserInfo(const nlohmann::json& userInfo)
{
    constexpr int kLinear = 3;
    if (!userInfo.is_object())
        return AnimationCurve::EaseInOut;
    const auto entry = userInfo.find(kAnimationCurveUserInfoKey);
    const bool linear = entry != userInfo.end() && entry->is_number_integer() && entry->get<int>() == kLinear;
    return linear ? AnimationCurve::Linear : AnimationCurve::EaseInOut;
}

nlohmann::json Keyboard::userInfoFromFrame(const Rect& frame)
{
    return {{"x", frame.minX()}, {"y", frame.minY()}, {"width", frame.width()}, {"height", frame.height()}};
}

} // namespace ui
