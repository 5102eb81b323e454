#pragma once

#include "os/foundation/RunLoop.h"
#include "os/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class HVSuspensionTipsView;

// The floating ball: a small window over the game, drawn as the ball image,
// from game entry until sign-out. A tap hides it and opens the panel; a drag
// moves it and, when the finger lifts, snaps it to the nearest screen edge. A
// drag shows a hide target in the middle of the screen; a drop on it puts
// the ball away until the device is shaken. The ball also owns the
// online-time timer, which reports play time every 300 s and signs the
// player out when the platform says the time is used up (status 0) or the
// alt account is banned (status 2). Main thread.
class HVWindow : public ui::Window {
public:
    // Sends one play-time report and calls the handler with the reply's
    // status, on the main queue, when the reply has one.
    using OnlineTimeHandler = std::function<void(int64_t status)>;
    using OnlineTimeUpload = std::function<void(OnlineTimeHandler handler)>;

    // The SDK entry installs how a report is sent and how the player is
    // signed out; without them the timer reports nothing and a stop only
    // shows its alert.
    static void setOnlineTimeUpload(OnlineTimeUpload upload);
    static void setSignoutHandler(std::function<void()> signout);

    explicit HVWindow(const ui::Rect& frame);
    ~HVWindow() override;

    // Starts the online-time timer on the main run loop: a report at once,
    // then one every 300 s. A timer started earlier ends.
    void startTimer();
    // The running timer; null when none. Setting one ends the one it replaces.
    const std::shared_ptr<foundation::Timer>& timer() const { return m_timer; }
    void setTimer(std::shared_ptr<foundation::Timer> timer);

    // Set while the player has put the ball away; it then stays invisible
    // whatever its hidden flag says.
    bool isUserHiden() const { return m_isUserHiden; }
    void setIsUserHiden(bool hidden) { m_isUserHiden = hidden; }

    // Every setting of the flag also sets the alpha: 0 while hidden or put
    // away, else 1.
    void setHidden(bool hidden) override;

    // The hide target on the game window, made (screen-sized) when first
    // asked for; null only when there is no game window.
    std::shared_ptr<HVSuspensionTipsView> tipsView();
    // The hide target while one is shown, without making one.
    const std::shared_ptr<HVSuspensionTipsView>& shownTipsView() const { return m_tipsView; }
    // Takes the hide target away.
    void removeTipsView();

    // Snaps the ball to the nearest edge for the panel's orientation (1, 3
    // or 4; any other leaves it), moving its centre onto the edge line in a
    // 0.33 s animation.
    void suspensionWindowAutoAdsorb();
    static constexpr double kAdsorbDuration = 0.33;

    // Shake detection while the ball is put away: a shake brings it back.
    void startMotion();
    void stopMotion();
    // Gives a ball that was shrunk to nothing its side back at its origin,
    // moved inside the screen against the edge it was snapped to.
    void restoreFullSize();

    // What the ball does with a report's status: 0 and 2 sign out and show
    // their alert 0.1 s later; any other value changes nothing.
    static void handleOnlineTimeStatus(int64_t status);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    // A sequence the system ends: the ball stays where it is, and a shown
    // hide target goes.
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

protected:
    void draw(cairo_t* cr, const ui::Rect& rect) override;

private:
    static void uploadOnlineTime();
    void tapped();
    void observeApplicationState();
    // The ball moved further than a tap allows from where the touch began.
    bool isDragged() const;
    bool isOverTipsCircle();
    void tintTipsCircle(bool over);


    bool m_isUserHiden = false;
    std::shared_ptr<foundation::Timer> m_timer;
    ui::Point m_touchBeginPoint;
    ui::Point m_touchBeginOrigin;
    std::shared_ptr<HVSuspensionTipsView> m_tipsView;
    // Where the last snap is taking the centre, until its animation ends.
    std::optional<ui::Point> m_snapCentre;
};
