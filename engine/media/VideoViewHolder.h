#pragma once

#include <memory>
#include <string>
#include <vector>

namespace media {
class Player;
class PlayerItem;
}

namespace ui {
class ViewController;
}

namespace ostrel {

class OstrelAVPlayerViewController;
struct VideoView;

// The platform side of a video: the player item of the loaded file, the
// player (made by the first load, given each later file as its new item), and
// the full-screen player screen that plays it. The item's status and its end
// and failure events come back here and go on to the NativeVideo of the
// video view as "canplay", "ended" and "error".
//
// The player screen is presented from a plain view controller of the holder's
// own that stands for the host's: the view layer presents every controller in
// a window of its own above all windows showing, so the game's views stay as
// they are underneath and the video covers the screen.
//
// Thread: main thread only. Owned by its video view.
class VideoViewHolder {
public:
    // initWithVideoView: keeps the view (not owned) and makes the controller.
    explicit VideoViewHolder(VideoView* view);
    // destroy(), when not done yet.
    ~VideoViewHolder();
    VideoViewHolder(const VideoViewHolder&) = delete;
    VideoViewHolder& operator=(const VideoViewHolder&) = delete;

    // Pauses the player, closes the player screen without reporting an end,
    // and stops listening to the item. Nothing is reported afterwards.
    void destroy();

    // Plays the file at `path` from now on: a new item (a folder or anything
    // that is no playable file fails it, which reports "error"); the first
    // call makes the player, later ones replace its item.
    void setFilePath(const std::string& path);
    void load(const std::string& path) { setFilePath(path); }
    // Presents the player screen full screen and plays; a video that played
    // to its end starts again from 0. The rectangle is not used: the video
    // always covers the screen. Nothing without a player.
    void playWithX(int x, int y, int width, int height);
    void pause();
    void close();

    // Seconds; 0 without an item (or player).
    [[nodiscard]] float getDuration() const;
    [[nodiscard]] float getCurrentTime() const;
    // Seeks at millisecond precision; nothing without a player.
    void setCurrentTime(float seconds);
    // The device's media volume (not the player's own gain).
    void setVolume(float volume);
    [[nodiscard]] float getVolume() const;

    // Events of the item and of the player screen.
    void onVideoCanPlay();
    void onVideoEnded();
    // The player screen is being dismissed.
    void onControlDismissing();
    void onPlayStateChanged();

    [[nodiscard]] const std::shared_ptr<media::Player>& player() const { return m_player; }
    [[nodiscard]] const std::shared_ptr<media::PlayerItem>& item() const { return m_item; }
    [[nodiscard]] const std::shared_ptr<OstrelAVPlayerViewController>& controller() const { return m_controller; }
    [[nodiscard]] bool playedToEnd() const { return m_playedToEnd; }

private:
    // Listen to the current item's end, failure and status; and stop.
    void addObs();
    void removeObs();
    void onStatusChanged();

    VideoView* m_view; // not owned; null once destroyed
    std::shared_ptr<media::PlayerItem> m_item;
    std::shared_ptr<media::Player> m_player;
    std::shared_ptr<OstrelAVPlayerViewController> m_controller;
    bool m_playedToEnd = false;
    std::shared_ptr<ui::ViewController> m_presenter;
    // The observer tokens on m_item.
    std::vector<int> m_observers;
};

} // namespace ostrel
