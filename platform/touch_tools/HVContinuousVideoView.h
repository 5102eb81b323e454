#pragma once

#include "os/ui/View.h"

#include <cstdint>
#include <memory>

class HVPlayerViewController;
class HVTouchDownButton;
namespace ui {
class ImageView;
class Label;
}

// The auto-clicker home page's empty state: the tutorial video (from the
// shared touch-tool settings) with its cover, a play / pause / replay button
// and the two-line hint to create a plan. It stays blank until loadVideo,
// which the home page calls once the settings were fetched. An absent or
// unusable video address shows the cover and the hint, and play does
// nothing. Make it with std::make_shared; main thread.
class HVContinuousVideoView : public ui::View {
public:
    enum VideoState : uint64_t { NotStarted = 0, Playing = 1, Paused = 2, Ended = 3 };

    HVContinuousVideoView();
    ~HVContinuousVideoView() override;

    // Builds the view from the shared settings and arms it: state 0, cover
    // and play button shown, the video not started.
    void loadVideo();
    // The play button (on touch-down): by the state, play, pause, resume or
    // replay from the start, then hide the button.
    void playButtonEvent();
    // A tap on the video: outside states 0 and 3 the button shows or hides,
    // and hides again 2 s later.
    void controlViewTapEvent();
    // For the home page leaving the screen: pauses a playing video, leaving
    // the state and the button as they are.
    void pauseIfPlaying();

    uint64_t videoState() const { return m_videoState; }
    const std::shared_ptr<HVPlayerViewController>& playerController() const { return m_playerController; }
    const std::shared_ptr<ui::ImageView>& videoCoverImageView() const { return m_videoCoverImageView; }
    const std::shared_ptr<HVTouchDownButton>& playButton() const { return m_playButton; }
    const std::shared_ptr<ui::View>& controlView() const { return m_controlView; }
    const std::shared_ptr<ui::Label>& hintLabel() const { return m_hintLabel; }
    // The name of the image the play button shows: "video_play",
    // "video_pause" or "video_replay".
    const char* playButtonImageName() const { return m_playButtonImage; }

    void layoutSubviews() override;

private:
    void setPlayButtonImage(const char* name);
    void videoTimeDidChange(double time);

    std::shared_ptr<HVPlayerViewController> m_playerController;
    std::shared_ptr<ui::ImageView> m_videoCoverImageView;
    std::shared_ptr<HVTouchDownButton> m_playButton;
    std::shared_ptr<ui::View> m_controlView;
    std::shared_ptr<ui::Label> m_hintLabel;
    int m_timeObserverToken = 0;
    uint64_t m_videoState = NotStarted;
    const char* m_playButtonImage = "video_play";
};
