#pragma once

#include "os/ui/ViewController.h"

#include <memory>

namespace media {
class Player;
}

namespace ui {

enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

// A full-screen video player screen, in the manner of the platform's player
// view controller: its view shows the player's current picture (fitted by
// the video gravity, on black unless the background is changed) with
// playback controls over it: a Done button at the top left that dismisses
// the controller, a play/pause button and the elapsed and total time at the
// bottom. The controls show while showsPlaybackControls is on. The picture is
// redrawn whenever the player has a new one. Subclasses may override the
// view controller's appearance callbacks (calling the base). Main thread.
class PlayerViewController : public ViewController {
public:
    PlayerViewController();
    ~PlayerViewController() override;

    const std::shared_ptr<media::Player>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<media::Player> player);
    bool showsPlaybackControls() const { return m_showsPlaybackControls; }
    void setShowsPlaybackControls(bool shows);
    bool updatesNowPlayingInfoCenter() const { return m_updatesNowPlayingInfoCenter; }
    void setUpdatesNowPlayingInfoCenter(bool updates) { m_updatesNowPlayingInfoCenter = updates; }
    VideoGravity videoGravity() const { return m_videoGravity; }
    void setVideoGravity(VideoGravity gravity);

    // The controls, for automation and tests: accessibility identifiers
    // "PlayerDoneButton" and "PlayerPlayPauseButton".
    std::shared_ptr<View> doneButton() const;
    std::shared_ptr<View> playPauseButton() const;

protected:
    void loadView() override;

private:
    struct Views;
    std::shared_ptr<media::Player> m_player;
    std::unique_ptr<Views> m_views;
    bool m_showsPlaybackControls = true;
    bool m_updatesNowPlayingInfoCenter = true;
    VideoGravity m_videoGravity = VideoGravity::ResizeAspect;
};

} // namespace ui
