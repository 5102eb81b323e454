#pragma once

#include "os/ui/Animation.h"
#include "os/ui/Geometry.h"
#include "os/ui/TextInputClient.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace ui {

class KeyboardWindow;
class View;

// The on-screen keyboard. The desktop has none, so this models the one the
// system would show: it rises when a text view becomes first responder and
// falls when the last one resigns, and it announces each move on the default
// notification centre as the platform does, so views can keep clear of it.
// Typing itself comes from the host (Application::insertText).
//
// Each move posts kWillChangeFrameNotification, then (the move being instant
// here) kDidChangeFrameNotification, both with a user info object:
//   kFrameBeginUserInfoKey, kFrameEndUserInfoKey: {"x", "y", "width", "height"}
//     in screen points (frameFromUserInfo reads them back);
//   kAnimationDurationUserInfoKey: seconds (kAnimationDuration);
//   kAnimationCurveUserInfoKey: the curve's number (kAnimationCurve, the
//     keyboard's own curve; animationCurveFromUserInfo turns it into the
//     curve a view animation should use to move with the keyboard);
// and kWillShowNotification / kWillHideNotification before them when it
// appears or goes. Another text client taking the keyboard while it is up
// posts kWillShowNotification again, as a phone does, so views that keep the
// field being edited in sight move for the new one; the frame notifications
// come with it only when the frame changes.
//
// Frames: docked, the keyboard spans the screen's width at its bottom, with
// a height that depends on the keyboard type and the screen's orientation;
// hidden, the same frame lies just below the screen. Tests and the host can
// undock it (a floating keyboard: a smaller frame off the screen's edges) or
// change its height. Main thread.
class Keyboard {
public:
    static constexpr const char* kWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
    static constexpr const char* kDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
    static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
    static constexpr const char* kFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
    static constexpr const char* kFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
    static constexpr const char* kAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
    static constexpr double kAnimationDuration = 0.25;
    static constexpr const char* kAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
    // The number the platform gives its keyboard's curve: none of the public
    // curves (0 ease in-out, 1 ease in, 2 ease out, 3 linear), eased at both
    // ends.
    static constexpr int kAnimationCurve = 7;
    // The level of the keyboard's window: above every other window.
    static constexpr double kWindowLevel = 10'000'000;

    static Keyboard& shared();

    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool isVisible() const { return m_visible; }
    // The client's bar shown above the keys while the keyboard is up; its
    // height counts in frame(). Null for none. While the keyboard is up, the
    // bar and a picture of the keys below it are shown in the keyboard's own
    // window, above all others, which takes every touch on its frame.
    const std::shared_ptr<View>& inputAccessoryView() const { return m_accessoryView; }
    // The current frame in screen points (below the screen when hidden).
    Rect frame() const;

    // Called by the first-responder machinery and by text clients: `holder`,
    // the text client being edited, took the keyboard (it rises, or shows
    // again for a holder other than the last), changed its keyboard type or
    // its bar (the keyboard changes its frame), or the last one gave it up
    // (it falls). The keyboard keeps `holder` weakly.
    void show(const View& holder, KeyboardType type, std::shared_ptr<View> inputAccessoryView = nullptr);
    void hide();

    // A floating (undocked) keyboard or a docked one; a change while visible
    // moves it and posts the notifications.
    void setUndocked(bool undocked);
    bool isUndocked() const { return m_undocked; }
    // The docked height in points; 0 or less restores the default. A change
    // while visible moves it and posts the notifications.
    void setHeight(double height);

    // A rectangle from a notification's user info entry; a zero rectangle
    // when the entry is missing or malformed.
    static Rect frameFromUserInfo(const nlohmann::json& userInfo, const char* key);
    static nlohmann::json userInfoFromFrame(const Rect& frame);
    // The curve under kAnimationCurveUserInfoKey: 3 is linear; every other
    // number, a missing or malformed entry included, eases.
    static AnimationCurve animationCurveFromUserInfo(const nlohmann::json& userInfo);

private:
    Keyboard() = default;
    void placeWindow();
    Rect frameFor(bool visible) const;

    bool m_visible = false;
    bool m_undocked = false;
    double m_height = 0;
    KeyboardType m_type = KeyboardType::Default;
    std::shared_ptr<View> m_accessoryView;
    // The text client the keyboard is up for.
    std::weak_ptr<const View> m_holder;
    std::shared_ptr<KeyboardWindow> m_window;
};

} // namespace ui
