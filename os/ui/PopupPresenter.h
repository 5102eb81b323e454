#pragma once

#include "os/foundation/NotificationCenter.h"
#include "os/ui/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;

// How the content comes in (and goes again when dismissed).
enum class PopupPresentationStyle {
    Fade,            // fades in and out in place
    FadeGrow,        // fades in while growing from half to full size; fades out shrinking
    SlideFromBottom, // slides up from below the host's bottom edge; leaves the same way
};

// Where the content rests in the host.
enum class PopupLayout {
    Center, // centred
    Bottom, // centred on the bottom edge, resting on it
};

// What covers the host behind the content.
enum class PopupMaskType {
    Black, // black at alpha kMaskAlpha
    Clear, // invisible, but it still takes touches
};

// Shows a view of a fixed size over a host view (or window) on a mask that
// covers the host, and takes it away again: the popups of the SDK screens.
//
// The content gets its size when the presenter is made. A content that grows
// afterwards (a card that adds its buttons below its texts) is placed whole,
// at the size it has when shown.
//
// The presenter keeps its content view for its whole life, shown or not. A
// tap on the mask runs the mask handler when one is set; without one it
// dismisses the popup, unless dismissOnMaskTouched is off. A popup that
// follows the keyboard lays itself out in the part of the host the keyboard
// leaves free: when the keyboard announces it will show it moves up (centred
// in what is left, or resting on the keyboard's top edge), with the
// keyboard's duration and curve, and goes back down when it will hide.
//
// Showing writes a "popup" transcript line with the content's texts and its
// buttons' titles.
//
// Ownership: made with std::make_shared. While it is shown the host holds
// the presenter (through the view that carries the mask and the content), so
// a caller need not keep it; once dismissed the host lets it go. Handlers
// that the content holds and that capture the presenter should capture it
// weakly, or the presenter and its content keep each other alive. Main
// thread.
class PopupPresenter : public std::enable_shared_from_this<PopupPresenter> {
public:
    static constexpr double kMaskAlpha = 0.3;
    static constexpr double kShowDuration = 0.25;
    static constexpr double kDismissDuration = 0.25;

    // A presenter of content, which takes the size (its origin stays).
    PopupPresenter(std::shared_ptr<View> content, Size size);
    ~PopupPresenter();
    PopupPresenter(const PopupPresenter&) = delete;
    PopupPresenter& operator=(const PopupPresenter&) = delete;

    const std::shared_ptr<View>& view() const { return m_content; }
    Size size() const { return m_size; }

    // Settings; they take effect at the next show.
    PopupPresentationStyle presentationStyle() const { return m_style; }
    void setPresentationStyle(PopupPresentationStyle style) { m_style = style; }
    PopupLayout layout() const { return m_layout; }
    void setLayout(PopupLayout layout) { m_layout = layout; }
    PopupMaskType maskType() const { return m_maskType; }
    void setMaskType(PopupMaskType type) { m_maskType = type; }
    bool dismissOnMaskTouched() const { return m_dismissOnMaskTouched; }
    void setDismissOnMaskTouched(bool dismiss) { m_dismissOnMaskTouched = dismiss; }
    // Runs instead of the dismissal when the mask is tapped; empty by default.
    void setMaskTouchedHandler(std::function<void(PopupPresenter&)> handler) { m_maskTouchedHandler = std::move(handler); }
    bool followsKeyboard() const { return m_followsKeyboard; }
    void setFollowsKeyboard(bool follows) { m_followsKeyboard = follows; }

    // Shows the popup over host's bounds with the presentation style; the
    // completion runs once it has come in (kShowDuration). Refused (the
    // completion does not run) while the popup is shown or going.
    void showInView(View& host, std::function<void()> completion = {});
    // Takes the popup away with the presentation style; the completion runs
    // once it has gone (kDismissDuration) and it has left the host. A second
    // dismiss while it goes adds its completion to the first one's; one when
    // the popup is not shown runs the completion at once.
    void dismiss(std::function<void()> completion = {});
    // From showInView until it has gone.
    bool isPresenting() const { return m_state != State::Hidden; }

    // Where the content, at its current size, rests in a host of that size
    // when the host is free of the keyboard down to keyboardTop (the host's
    // height when none covers it), without its show transform.
    Rect restingFrame(Size host, double keyboardTop) const;

private:
    enum class State { Hidden, Shown, Dismissing };

    void maskTapped();
    void animateIn(std::function<void()> completion);
    // Puts the mask and the content where the style starts a show and ends
    // a dismissal: faded, shrunk or below the host.
    void moveAway();
    void finishDismissal();
    void observeKeyboard();
    void stopObservingKeyboard();
    void keyboardWillMove(const foundation::Notification& notification, bool showing);
    // The top of the keyboard in the host's coordinates, or the host's height
    // when it is hidden or does not follow it.
    double keyboardTopInHost(const Rect& keyboardOnScreen) const;
    void recordShow() const;

    std::shared_ptr<View> m_content;
    Size m_size;
    PopupPresentationStyle m_style = PopupPresentationStyle::Fade;
    PopupLayout m_layout = PopupLayout::Center;
    PopupMaskType m_maskType = PopupMaskType::Black;
    bool m_dismissOnMaskTouched = true;
    bool m_followsKeyboard = false;
    std::function<void(PopupPresenter&)> m_maskTouchedHandler;

    State m_state = State::Hidden;
    // Counts shows, so that the end of an old dismissal cannot touch a later
    // show.
    uint64_t m_generation = 0;
    // The view that carries the mask and the content in the host; it holds
    // this presenter while it is shown.
    std::weak_ptr<View> m_container;
    std::shared_ptr<View> m_mask;
    std::vector<std::function<void()>> m_dismissCompletions;
    std::vector<foundation::ObserverToken> m_keyboardObservers;
};

// The content of the shown popup that holds view (view itself when it is a
// popup's content), or null when view is on no popup. Main thread.
const View* popupContentHolding(const View& view);

} // namespace ui
