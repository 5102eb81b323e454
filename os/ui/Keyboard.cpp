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

nlohmann::json moveInfo(const Rect& begin, const Rect& end)
{
    return {
        {Keyboard::kFrameBeginUserInfoKey, Keyboard::userInfoFromFrame(begin)},
        {Keyboard::kFrameEndUserInfoKey, Keyboard::userInfoFromFrame(end)},
        {Keyboard::kAnimationDurationUserInfoKey, Keyboard::kAnimationDuration},
        {Keyboard::kAnimationCurveUserInfoKey, Keyboard::kAnimationCurve},
    };
}

// Announces a move from begin to end: the show or hide notification when
// there is one, then the frame change (instant, so "did" follows "will").
void postMove(const Rect& begin, const Rect& end, const char* announcement)
{
    const nlohmann::json info = moveInfo(begin, end);
    foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
    if (announcement)
        center.post(announcement, info);
    center.post(Keyboard::kWillChangeFrameNotification, info);
    center.post(Keyboard::kDidChangeFrameNotification, info);
}

// The keyboard, up already, shows for another field in the same frame: only
// the show notification, begin and end both that frame.
void postShowAgain(const Rect& frame)
{
    foundation::NotificationCenter::defaultCenter().post(Keyboard::kWillShowNotification, moveInfo(frame, frame));
}

} // namespace

// The keyboard's own window: the client's accessory bar on top of the keys'
// picture. Like a phone's keyboard it takes every touch on its frame: the
// bar's controls act on theirs, and a touch on the keys (typed on the host)
// does nothing, never reaching the views the keyboard covers.
class KeyboardWindow final : public Window {
public:
    KeyboardWindow()
    {
        // Above every other window, as the system's keyboard is.
        setWindowLevel(Keyboard::kWindowLevel);
    }

    // Lays the bar (or none) over the keys of that kind, in a window whose
    // frame `whole` covers both.
    void place(const Rect& whole, const std::shared_ptr<View>& bar, KeyboardType type)
    {
        if (!m_keys) {
            m_keys = std::make_shared<KeyboardKeysView>();
            addSubview(m_keys);
        }
        const double barHeight = bar ? bar->frame().size.height : 0;
        setFrame(whole);
        if (bar) {
            if (bar->superview() != this)
                addSubview(bar);
            bar->setFrame({ 0, 0, whole.size.width, barHeight });
        }
        m_keys->setKeyboardType(type);
        m_keys->setFrame({ 0, barHeight, whole.size.width, std::max(0.0, whole.size.height - barHeight) });
        setHidden(false);
    }

private:
    std::shared_ptr<KeyboardKeysView> m_keys;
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

void Keyboard::show(const View& holder, KeyboardType type, std::shared_ptr<View> inputAccessoryView)
{
    const Rect begin = frame();
    const Rect keysBegin = frameFor(true);
    const bool wasVisible = m_visible;
    // A phone shows its keyboard again for each field that takes it, even
    // when the keys stay where they are.
    const bool anotherHolder = wasVisible && m_holder.lock().get() != &holder;
    m_holder = holder.weak_from_this();
    if (inputAccessoryView != m_accessoryView && m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(inputAccessoryView);
    m_visible = true;
    m_type = type;
    const Rect end = frame();
    // A visible keyboard whose kind moves its keys shows again in its new
    // frame; another bar on the same keys for the same holder only changes
    // the frame.
    const bool kindMoved = wasVisible && frameFor(true) != keysBegin;
    const char* announcement = !wasVisible || kindMoved || anotherHolder ? kWillShowNotification : nullptr;
    if (!wasVisible || begin != end)
        postMove(begin, end, announcement);
    else if (announcement)
        postShowAgain(end);
    placeWindow();
}

void Keyboard::hide()
{
    const Rect begin = frame();
    const bool wasVisible = m_visible;
    m_visible = false;
    m_holder.reset();
    // A falling keyboard keeps its kind, so it falls in the frame it had.
    if (wasVisible)
        postMove(begin, frame(), kWillHideNotification);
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
