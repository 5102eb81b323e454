#pragma once

#include "os/foundation/NotificationCenter.h"
#include "os/ui/Font.h"
#include "os/ui/View.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundation {
class Timer;
}

namespace ui {

class ActivityIndicator;
class Label;

enum class ProgressHUDMode {
    Indeterminate, // a spinner over the label
    CustomView,    // the custom view over the label
    Text,          // the label alone
};

// A small dark box centred over a host view, showing a spinner, a custom view
// or only a text, with a label under it. It covers its host's bounds: in
// spinner mode it takes every touch on the host (a request is running); in
// the other modes touches pass through it, so a toast never freezes what is
// under it. Shown and hidden with a fade of kFadeDuration when animated; a
// hide may wait on the run loop's clock. Once hidden, the completion runs
// (once per hide) and, with removeFromSuperViewOnHide, the HUD leaves its
// host. Main thread.
//
// A HUD in a window under the keyboard keeps its box in the part of its host
// that the keyboard leaves free, so a toast shown while a field is edited is
// read whole; it does not end that editing. Nor does it hide what is being
// edited: when the box would cover the focused field, or the popup that
// holds it (its title, the field and its buttons), it goes beside them, or
// above or below them, wrapping its text to the room there.
//
// The transcript line of a shown HUD ("hud") carries its mode, its text, the
// tag of the window it is in ("window") and, for a custom view with an
// accessibility identifier, that identifier as the toast's icon ("icon").
class ProgressHUD : public View {
public:
    static constexpr double kFadeDuration = 0.3;

    // A HUD over host's bounds, not yet shown.
    explicit ProgressHUD(const View& host);
    explicit ProgressHUD(const Rect& frame);
    ~ProgressHUD() override;

    // Makes a HUD for host, adds it to host and shows it.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(View& host, bool animated);
    // The front-most HUD among host's subviews that is showing (hiding ones
    // included until they are hidden); null when there is none.
    static std::shared_ptr<ProgressHUD> HUDForView(const View& host);

    ProgressHUDMode mode() const { return m_mode; }
    void setMode(ProgressHUDMode mode);
    std::string labelText() const;
    void setLabelText(const std::string& text);
    const Font& labelFont() const;
    void setLabelFont(const Font& font);
    // The colour of the box behind the content; black at 0.8 by default.
    Color bezelColor() const;
    void setBezelColor(const Color& color);
    // The colour of the spinner, the label and a template custom view (as
    // its tint); white by default.
    const Color& contentColor() const { return m_contentColor; }
    void setContentColor(const Color& color);
    const std::shared_ptr<View>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view);
    bool removeFromSuperViewOnHide() const { return m_removeOnHide; }
    void setRemoveFromSuperViewOnHide(bool remove) { m_removeOnHide = remove; }
    // Runs when the HUD has hidden; set before hiding.
    void setCompletionBlock(std::function<void()> completion) { m_completion = std::move(completion); }

    // Shows the HUD (fading in when animated); a pending delayed hide is
    // called off. Recorded in the transcript with its mode and text as they
    // are on the run loop's next turn.
    void showAnimated(bool animated);
    // Hides the HUD now, or after delay seconds on the run loop's clock.
    void hideAnimated(bool animated);
    void hideAnimated(bool animated, double delay);
    // True from showAnimated until the HUD has hidden.
    bool isShowing() const { return m_showing; }

    void layoutSubviews() override;
    View* hitTest(Point point, const Event* event) override;
    // A HUD tells the player something about the page under it; it leaves a
    // field there in use.
    bool endsEditingItCovers() const override { return false; }

private:
    void build();
    void recordShow();
    nlohmann::json transcriptFields() const;
    void finishHiding();
    void cancelDelayedHide();
    // The vertical middle of the box: the HUD's middle, or the middle of the
    // part the keyboard leaves free when the box would reach under it.
    double bezelMiddle(double bezelHeight) const;
    // The bottom of the part of the HUD the keyboard leaves free.
    double keyboardFreeBottom() const;
    // What the player is editing, in the HUD's coordinates: the popup that
    // holds the focused field, or the field alone; none while nothing is
    // edited.
    std::optional<Rect> editedArea() const;
    // A place for a box of that size in the free part of the HUD that keeps
    // clear of the edited area: beside it, else above or below it; none when
    // there is no such room.
    std::optional<Rect> placeBeside(const Rect& edited, Size box) const;
    // The width of the wider side of the edited area, gaps taken off.
    double widestRoomBeside(const Rect& edited) const;
    // The box's measures for one label width.
    struct BezelContent {
        Size top;
        Size label;
        double gap = 0;
        double height = 0;
        Size bezel;
    };

    ProgressHUDMode m_mode = ProgressHUDMode::Indeterminate;
    std::shared_ptr<View> m_bezel;
    std::shared_ptr<ActivityIndicator> m_indicator;
    std::shared_ptr<Label> m_label;
    std::shared_ptr<View> m_customView;
    Color m_contentColor = Color::whiteColor();
    bool m_removeOnHide = false;
    bool m_showing = false;
    // Counts shows, so that a hide that finishes after a later show leaves
    // the HUD up.
    uint64_t m_generation = 0;
    std::function<void()> m_completion;
    std::shared_ptr<foundation::Timer> m_hideTimer;
    // Lays the box out again when the keyboard moves.
    foundation::ObserverToken m_keyboardObserver;
};

} // namespace ui
