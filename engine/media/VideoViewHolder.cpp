#include "engine/media/VideoViewHolder.h"

#include "engine/media/NativeVideo.h"
#include "engine/media/OstrelAVPlayerViewController.h"
#include "os/media/Player.h"
#include "os/ui/ViewController.h"

namespace ostrel {

VideoViewHolder::VideoViewHolder(VideoView* view)
    : m_view(view)
    , m_controller(std::make_shared<OstrelAVPlayerViewController>(this))
    , m_presenter(std::make_shared<ui::ViewController>())
{
}

VideoViewHolder::~VideoViewHolder()
{
    destroy();
}

void VideoViewHolder::destroy()
{
    if (!m_view)
        return;
    m_view = nullptr;
    if (m_player)
        m_player->pause();
    // A video that goes away (its script object was collected, or the runtime
    // stopped) takes its screen with it; the game must not be left under a
    // screen that no script can close. The controller is detached first, so
    // this dismissal reports nothing.
    m_controller->detachHolder();
    if (m_controller->presentingViewController())
        m_controller->dismissViewController(false);
    if (m_controller->isViewLoaded())
        m_controller->view()->removeFromSuperview();
    removeObs();
}

void VideoViewHolder::setFilePath(const std::string& path)
{
    if (!m_view)
        return;
    removeObs();
    m_item = media::PlayerItem::create(path);
    addObs();
    if (m_player) {
        m_player->replaceCurrentItem(m_item);
        return;
    }
    m_player = std::make_shared<media::Player>(m_item);
    m_player->setAllowsExternalPlayback(false);
    m_controller->setPlayer(m_player);
    m_controller->setShowsPlaybackControls(true);
    m_controller->setUpdatesNowPlayingInfoCenter(false);
    m_controller->setVideoGravity(ui::VideoGravity::ResizeAspect);
    // The screen keeps its own black background and control plates: it is
    // shown only when presented, in a window of its own over the game, where
    // a clear background would let the game show around the picture and
    // clear plates would leave the controls unreadable over the video.
    // Neither is the controller's view parked in the game's root view until
    // it is presented: the views are drawn over the game's frame, so a parked
    // player screen would show its controls over the game.
}

void VideoViewHolder::addObs()
{
    if (!m_item)
        return;
    using Event = media::PlayerItem::Event;
    m_observers.push_back(m_item->addObserver(Event::DidPlayToEndTime, [this] { onVideoEnded(); }));
    m_observers.push_back(m_item->addObserver(Event::FailedToPlayToEndTime, [this] { onPlayStateChanged(); }));
    m_observers.push_back(m_item->addObserver(Event::StatusChanged, [this] { onStatusChanged(); }));
}

void VideoViewHolder::removeObs()
{
    if (!m_item) {
        m_observers.clear();
        return;
    }
    for (int token : m_observers)
        m_item->removeObserver(token);
    m_observers.clear();
}

void VideoViewHolder::onStatusChanged()
{
    if (!m_item)
        return;
    switch (m_item->status()) {
    case media::PlayerItemStatus::ReadyToPlay:
        onVideoCanPlay();
        break;
    case media::PlayerItemStatus::Failed:
        onPlayStateChanged();
        break;
    case media::PlayerItemStatus::Unknown:
        break;
    }
}

void VideoViewHolder::playWithX(int, int, int, int)
{
    if (!m_player)
        return;
    if (m_playedToEnd) {
        m_player->seek(0);
        m_playedToEnd = false;
    }
    m_controller->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // Refused (and harmless) while the screen is already shown.
    m_presenter->presentViewController(m_controller, true);
    m_player->play();
}

void VideoViewHolder::pause()
{
    if (m_player)
        m_player->pause();
}

void VideoViewHolder::close()
{
    pause();
}

float VideoViewHolder::getDuration() const
{
    return m_item ? static_cast<float>(m_item->duration()) : 0.0f;
}

float VideoViewHolder::getCurrentTime() const
{
    return m_player ? static_cast<float>(m_player->currentTime()) : 0.0f;
}

void VideoViewHolder::setCurrentTime(float seconds)
{
    if (m_player)
        m_player->seek(seconds);
}

void VideoViewHolder::setVolume(float volume)
{
    media::MediaVolume::shared().setVolume(volume);
}

float VideoViewHolder::getVolume() const
{
    return media::MediaVolume::shared().volume();
}

void VideoViewHolder::onVideoCanPlay()
{
    if (m_view)
        m_view->video->onCanPlay();
}

void VideoViewHolder::onVideoEnded()
{
    if (!m_view || !m_player)
        return;
    m_playedToEnd = true;
    m_view->video->dispatchEvent(NativeVideo::kEventEnded);
}

void VideoViewHolder::onControlDismissing()
{
    if (!m_view || !m_player)
        return;
    // Closing the screen stops the video: playing on unseen would end it a
    // second time.
    m_player->pause();
    if (m_playedToEnd)
        return;
    m_playedToEnd = true;
    m_view->video->dispatchEvent(NativeVideo::kEventEnded);
}

void VideoViewHolder::onPlayStateChanged()
{
    if (m_view && m_player)
        m_view->video->dispatchEvent(NativeVideo::kEventError);
}

} // namespace ostrel
