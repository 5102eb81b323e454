#include "os/ui/PlayerViewController.h"

#include "os/foundation/RunLoop.h"
#include "os/media/Player.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace ui {
namespace {

constexpr double kMargin = 12;
constexpr double kButtonWidth = 72;
constexpr double kControlButtonHeight = 36;
// How often the play/pause title and the times are brought up to date.
constexpr std::chrono::milliseconds kRefreshInterval { 250 };

// "m:ss", or "h:mm:ss" from an hour on.
std::string formatTime(long seconds)
{
    seconds = std::max(seconds, 0L);
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

// Draws the player's current picture, fitted into the bounds by the gravity.
class PictureView final : public View {
public:
    void setPlayer(std::weak_ptr<media::Player> player) { m_player = std::move(player); }
    void setGravity(VideoGravity gravity) { m_gravity = gravity; }

    void draw(cairo_t* cr, const Rect&) override
    {
        const std::shared_ptr<media::Player> player = m_player.lock();
        const std::shared_ptr<const media::VideoFrame> frame = player ? player->currentFrame() : nullptr;
        if (!frame || frame->width <= 0 || frame->height <= 0
            || frame->stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, frame->width)
            || frame->pixels.size() < static_cast<size_t>(frame->stride) * frame->height)
            return;
        // Cairo only reads the pixels: the surface is finished before the
        // frame (which this function holds) can go.
        cairo_surface_t* image = cairo_image_surface_create_for_data(const_cast<unsigned char*>(frame->pixels.data()),
            CAIRO_FORMAT_ARGB32, frame->width, frame->height, frame->stride);
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            const Rect area = bounds();
            double scaleX = area.size.width / frame->width;
            double scaleY = area.size.height / frame->height;
            if (m_gravity == VideoGravity::ResizeAspect)
                scaleX = scaleY = std::min(scaleX, scaleY);
            else if (m_gravity == VideoGravity::ResizeAspectFill)
                scaleX = scaleY = std::max(scaleX, scaleY);
            const double width = frame->width * scaleX;
            const double height = frame->height * scaleY;
            cairo_save(cr);
            cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
            cairo_clip(cr);
            cairo_translate(cr, area.origin.x + (area.size.width - width) / 2, area.origin.y + (area.size.height - height) / 2);
            cairo_scale(cr, scaleX, scaleY);
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_rectangle(cr, 0, 0, frame->width, frame->height);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_surface_finish(image);
        cairo_surface_destroy(image);
    }

private:
    std::weak_ptr<media::Player> m_player;
    VideoGravity m_gravity = VideoGravity::ResizeAspect;
};

Button* makeControl(const std::shared_ptr<Button>& button, const std::string& identifier, const std::string& title)
{
    button->setAccessibilityIdentifier(identifier);
    button->setTitle(title);
    button->setTitleColor(Color::whiteColor());
    // A grey that shows over the black bars beside a fitted picture as well
    // as over the picture: a darkening black would vanish over the bars.
    button->setBackgroundColor(Color::colorWithWhite(0.25, 0.8));
    button->setCornerRadius(8);
    return button.get();
}

} // namespace

// The controller's views. The root view lays out the picture (all of it)
// and the controls (inside the safe area).
struct PlayerViewController::Views {
    // Holds its controls weakly: the view may outlive the controller.
    class Root final : public View {
    public:
        explicit Root(const Views& views)
            : View(Screen::mainScreen().bounds())
            , m_picture(views.picture)
            , m_done(views.done)
            , m_playPause(views.playPause)
            , m_time(views.time)
        {
        }
        void layoutSubviews() override
        {
            const Rect area = bounds();
            const EdgeInsets insets = safeAreaInsets();
            const double left = insets.left + kMargin;
            const double bottom = area.size.height - insets.bottom - kMargin - kControlButtonHeight;
            const double labelLeft = left + kButtonWidth + kMargin;
            if (auto picture = m_picture.lock())
                picture->setFrame(area);
            if (auto done = m_done.lock())
                done->setFrame({ left, insets.top + kMargin, kButtonWidth, kControlButtonHeight });
            if (auto playPause = m_playPause.lock())
                playPause->setFrame({ left, bottom, kButtonWidth, kControlButtonHeight });
            if (auto time = m_time.lock())
                time->setFrame({ labelLeft, bottom, std::max(area.size.width - insets.right - kMargin - labelLeft, 0.0), kControlButtonHeight });
        }

    private:
        std::weak_ptr<View> m_picture;
        std::weak_ptr<View> m_done;
        std::weak_ptr<View> m_playPause;
        std::weak_ptr<View> m_time;
    };

    std::shared_ptr<PictureView> picture = std::make_shared<PictureView>();
    std::shared_ptr<Button> done = std::make_shared<Button>();
    std::shared_ptr<Button> playPause = std::make_shared<Button>();
    std::shared_ptr<Label> time = std::make_shared<Label>();
    int doneAction = 0;
    int playPauseAction = 0;
    std::shared_ptr<foundation::Timer> refreshTimer;
    // What the player's frame handler reaches the controls through; gone
    // with the controller, so a handler left on a player does nothing.
    std::shared_ptr<Views*> self;
};

namespace {

void refreshControls(Button& playPause, Label& time, const media::Player* player)
{
    const bool playing = player && player->rate() > 0;
    playPause.setTitle(playing ? "Pause" : "Play");
    double duration = 0;
    if (player && player->currentItem())
        duration = player->currentItem()->duration();
    const double elapsed = player ? player->currentTime() : 0;
    const long total = std::isfinite(duration) ? static_cast<long>(std::ceil(duration - 1e-6)) : 0;
    // At the end the elapsed time reads as the total, not one second short.
    const long shown = duration > 0 && elapsed >= duration ? total
        : std::isfinite(elapsed)                             ? static_cast<long>(std::floor(elapsed + 1e-6))
                                                             : 0;
    time.setText(formatTime(shown) + " / " + formatTime(total));
}

} // namespace

PlayerViewController::PlayerViewController()
    : m_views(std::make_unique<Views>())
{
    Views& views = *m_views;
    makeControl(views.done, "PlayerDoneButton", "Done");
    makeControl(views.playPause, "PlayerPlayPauseButton", "Play");
    views.time->setAccessibilityIdentifier("PlayerTimeLabel");
    views.time->setTextColor(Color::whiteColor());
    views.time->setFont(Font::systemFont(15));
    views.time->setTextAlignment(TextAlignment::Left);
    // The actions are removed in the destructor, so `this` never outlives
    // them even when someone keeps the buttons.
    views.doneAction = views.done->addTouchUpInsideAction([this](Button&) { dismissViewController(true); });
    views.playPauseAction = views.playPause->addTouchUpInsideAction([this](Button&) {
        if (!m_player)
            return;
        if (m_player->rate() > 0)
            m_player->pause();
        else
            m_player->play();
        refreshControls(*m_views->playPause, *m_views->time, m_player.get());
    });
    refreshControls(*views.playPause, *views.time, nullptr);
}

PlayerViewController::~PlayerViewController()
{
    if (m_views->refreshTimer)
        m_views->refreshTimer->invalidate();
    m_views->done->removeAction(m_views->doneAction);
    m_views->playPause->removeAction(m_views->playPauseAction);
}

void PlayerViewController::loadView()
{
    auto root = std::make_shared<Views::Root>(*m_views);
    root->setBackgroundColor(Color::blackColor());
    root->addSubview(m_views->picture);
    root->addSubview(m_views->done);
    root->addSubview(m_views->playPause);
    root->addSubview(m_views->time);
    setView(std::move(root));
}

void PlayerViewController::setPlayer(std::shared_ptr<media::Player> player)
{
    if (player == m_player)
        return;
    m_player = std::move(player);
    Views& views = *m_views;
    // A new token leaves the old player's handler (if it still has ours)
    // doing nothing.
    views.self.reset();
    views.picture->setPlayer(m_player);
    if (views.refreshTimer) {
        views.refreshTimer->invalidate();
        views.refreshTimer.reset();
    }
    if (m_player) {
        // A new picture is drawn at the next refresh (the windows' picture
        // is kept until a view reports a change) and brings the controls up
        // to date; the timer keeps the times and the play/pause title current
        // while no picture changes (paused, or at the end).
        views.self = std::make_shared<Views*>(&views);
        std::weak_ptr<Views*> weak = views.self;
        media::Player* raw = m_player.get();
        m_player->setFrameHandler([weak, raw] {
            if (auto views = weak.lock()) {
                (*views)->picture->setNeedsDisplay();
                refreshControls(*(*views)->playPause, *(*views)->time, raw);
            }
        });
        views.refreshTimer = foundation::RunLoop::main().scheduleTimer(kRefreshInterval, foundation::TimerRepeat::Repeating,
            [this](foundation::Timer&) { refreshControls(*m_views->playPause, *m_views->time, m_player.get()); });
    }
    refreshControls(*views.playPause, *views.time, m_player.get());
}

void PlayerViewController::setShowsPlaybackControls(bool shows)
{
    m_showsPlaybackControls = shows;
    m_views->done->setHidden(!shows);
    m_views->playPause->setHidden(!shows);
    m_views->time->setHidden(!shows);
}

void PlayerViewController::setVideoGravity(VideoGravity gravity)
{
    m_videoGravity = gravity;
    m_views->picture->setGravity(gravity);
}

std::shared_ptr<View> PlayerViewController::doneButton() const
{
    return m_views->done;
}

std::shared_ptr<View> PlayerViewController::playPauseButton() const
{
    return m_views->playPause;
}

} // namespace ui
