/*
 * Plays the tutorial video through a small state machine kept in m_videoState. loadVideo builds
 * the player, cover, button and hint; from then on, button touches move the state between not
 * started, playing, paused and ended. The player's periodic time callback is what moves it to
 * ended, while a tap on the picture changes only whether the button shows. Until loadVideo runs
 * the subviews are null, so layout, the button handler and pauseIfPlaying each check before using
 * them.
 */
#include "platform/touch_tools/HVContinuousVideoView.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVPlayerViewController.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/core/HVTouchDownButton.h"
#include "platform/touch_tools/HVTouchToolMetrics.h"

#include "os/foundation/RunLoop.h"
#include "os/media/Player.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>
#include <chrono>

namespace {

// The end of the video is noticed only inside the time callback, so a longer interval makes the
// replay button appear later.
constexpr double kVideoCheckInterval = 0.5;
constexpr auto kVideoButtonHideDelay = std::chrono::seconds(2);

} // namespace

HVContinuousVideoView::HVContinuousVideoView() = default;

HVContinuousVideoView::~HVContinuousVideoView()
{
    // The token stays 0 while no observer was added, as when there was no playable address, and
    // then there is nothing to remove.
    if (m_playerController && m_playerController->player() && m_timeObserverToken)
        m_playerController->player()->removeTimeObserver(m_timeObserverToken);
    m_timeObserverToken = 0;
}

void HVContinuousVideoView::loadVideo()
{
    // Built once: the home page calls this after its one settings fetch.
    if (m_controlView)
        return;
    const auto& config = HVTouchGlobalConfig::shared().config();
    const std::shared_ptr<HVTouchVideo> video = config ? config->video : nullptr;

    m_playerController = std::make_shared<HVPlayerViewController>();
    // The player's own controls would start and stop the video without touching m_videoState,
    // leaving the button's picture and its next action out of step.
    m_playerController->setShowsPlaybackControls(false);
    // An address the player cannot fetch makes no player: the cover and the
    // hint show and the play button does nothing.
    if (video && video->hasPlayableUrl())
        m_playerController->setPlayer(std::make_shared<media::Player>(media::PlayerItem::createWithUrl(video->url)));
    const std::shared_ptr<ui::View>& playerView = m_playerController->view();
    playerView->setCornerRadius(dp(8));
    playerView->setClipsToBounds(true);
    addSubview(playerView);

    m_controlView = std::make_shared<ui::View>();
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The recognizer is held by the control view, which this view holds, so a strong pointer
    // captured here would form a cycle and the view would never be destroyed.
    tap->setAction([this](ui::GestureRecognizer& recognizer) {
        if (recognizer.state() == ui::GestureRecognizerState::Ended)
            controlViewTapEvent();
    });
    m_controlView->addGestureRecognizer(tap);
    addSubview(m_controlView);

    m_videoCoverImageView = std::make_shared<ui::ImageView>();
    m_videoCoverImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_videoCoverImageView->setCornerRadius(dp(8));
    m_videoCoverImageView->setClipsToBounds(true);
    if (video && !video->cover.empty())
        ui::ImageLoader::shared().setImage(*m_videoCoverImageView, video->cover);
    // The cover is a child of the control view, above the player's picture, while the play button
    // is added later as a sibling on top of both.
    m_controlView->addSubview(m_videoCoverImageView);

    m_playButton = std::make_shared<HVTouchDownButton>([this] { playButtonEvent(); });
    m_playButton->setAccessibilityIdentifier("touchVideoPlay");
    setPlayButtonImage("video_play");
    addSubview(m_playButton);

    m_hintLabel = std::make_shared<ui::Label>();
    m_hintLabel->setText("暂未检测到有可用的连点器方案\n快创建新的点击方案吧");
    m_hintLabel->setFont(hv_mediumFontOfSize(15));
    m_hintLabel->setTextColor(ui::Color::colorWithWhite(1, 0.5));
    m_hintLabel->setTextAlignment(ui::TextAlignment::Center);
    m_hintLabel->setNumberOfLines(2);
    addSubview(m_hintLabel);

    m_videoState = NotStarted;
    if (const auto& player = m_playerController->player()) {
        // A weak pointer, because this view owns the player through its controller and a strong
        // one would keep both alive. It needs the view to be held by a shared_ptr already, so
        // loadVideo cannot be called from the constructor.
        std::weak_ptr<ui::View> weakView = weak_from_this();
        m_timeObserverToken = player->addPeriodicTimeObserver(kVideoCheckInterval, [weakView](double time) {
            if (auto view = std::static_pointer_cast<HVContinuousVideoView>(weakView.lock()))
                view->videoTimeDidChange(time);
        });
    }
    // A layout pass that ran before this point returned early and placed nothing, so the new
    // subviews need another one.
    setNeedsLayout();
}

void HVContinuousVideoView::videoTimeDidChange(double time)
{
    const auto& player = m_playerController->player();
    const auto& item = player ? player->currentItem() : nullptr;
    // Without a known duration each time would count as the end: at duration 0, even time 0 would
    // pass the test below. With a duration of 30, time 29.9 returns and 30.02 ends the video.
    if (!item || item->duration() <= 0)
        return;
    // A decoder's last time can lie a little past the duration it reported,
    // so reaching or passing it ends the video.
    if (time < item->duration())
        return;
    m_playButton->setHidden(false);
    m_videoState = Ended;
    setPlayButtonImage("video_replay");
}

void HVContinuousVideoView::playButtonEvent()
{
    const std::shared_ptr<media::Player> player = m_playerController ? m_playerController->player() : nullptr;
    if (!player)
        return;
    switch (m_videoState) {
    case NotStarted:
        player->play();
        // The cover goes at the first start and is not shown again; pausing and replaying leave
        // the player's own picture visible.
        m_videoCoverImageView->setHidden(true);
        m_videoState = Playing;
        setPlayButtonImage("video_pause");
        break;
    case Playing:
        // A touch before playback has moved past 0 is ignored, so the state stays Playing and the
        // button stays as it is.
        if (player->currentTime() <= 0)
            return;
        player->pause();
        m_videoState = Paused;
        setPlayButtonImage("video_play");
        break;
    case Paused:
        // Resuming needs a player that had begun and now stands still; a rate other than 0 means
        // it is already running.
        if (player->currentTime() <= 0 || player->rate() != 0)
            return;
        player->play();
        m_videoState = Playing;
        setPlayButtonImage("video_pause");
        break;
    case Ended:
        player->seek(0);
        player->play();
        m_videoState = Playing;
        setPlayButtonImage("video_pause");
        break;
    default:
        return;
    }
    // Reached only after a state change, since ignored touches return earlier. This holds for
    // pausing too: the button disappears with "video_play" already set, and the next tap on the
    // video brings it back.
    m_playButton->setHidden(true);
}

void HVContinuousVideoView::controlViewTapEvent()
{
    // In these two states the button is the only way to start or replay the video, so a tap must
    // not hide it.
    if (m_videoState == NotStarted || m_videoState == Ended)
        return;
    m_playButton->setHidden(!m_playButton->isHidden());
    // The button goes again after a while, whatever happened meanwhile; the
    // block keeps the view until then.
    auto view = std::static_pointer_cast<HVContinuousVideoView>(shared_from_this());
    foundation::dispatchMainAfter(kVideoButtonHideDelay, [view] { view->m_playButton->setHidden(true); });
}

void HVContinuousVideoView::pauseIfPlaying()
{
    if (!m_playerController)
        return;
    const auto& player = m_playerController->player();
    if (player && player->currentItem() && player->currentItem()->status() == media::PlayerItemStatus::ReadyToPlay
        && player->rate() > 0)
        player->pause();
}

void HVContinuousVideoView::setPlayButtonImage(const char* name)
{
    // Only the pointer is kept, so the name must outlive the view, as a string literal does. It is
    // recorded even when no picture is found, in which case the button keeps its former image.
    m_playButtonImage = name;
    if (auto picture = hv_imagePathForResource(name))
        m_playButton->setImage(*picture);
}

void HVContinuousVideoView::layoutSubviews()
{
    ui::View::layoutSubviews();
    if (!m_controlView)
        return;
    const ui::Size size = bounds().size;
    const double width = std::max(0.0, size.width - dp(30) - hvTouchEdgeOffset(30));
    // 0.5625 is 9/16. If dp and hvTouchEdgeOffset return their arguments unchanged, a view 360
    // wide gives a video of 300 by 168.75; one narrower than both margins gives 0 instead of a
    // negative width.
    const ui::Rect video { dp(30), 0, width, 0.5625 * width };
    m_playerController->view()->setFrame(video);
    m_controlView->setFrame(video);
    // The cover is laid out in the control view's coordinates, hence the zero origin with the
    // video's size.
    m_videoCoverImageView->setFrame({ {}, video.size });
    // The button takes taps beyond its picture, which may be small.
    const double side = dp(50);
    m_playButton->setFrame({ video.midX() - side / 2, video.midY() - side / 2, side, side });
    const double hintWidth = std::max(0.0, size.width - dp(20) - hvTouchEdgeOffset(20));
    const ui::Size hint = m_hintLabel->sizeThatFits({ hintWidth, size.height });
    m_hintLabel->setFrame({ dp(20), video.maxY() + dp(20), hintWidth, hint.height });
}
