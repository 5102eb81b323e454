/*
 * Drives a pull-to-refresh header and footer for a scroll view through one state machine in the
 * base class. Scrolling is turned into a pull fraction, where 1 means one control height; during a
 * drag it switches between Idle and Pulling, and letting go in Pulling starts Refreshing, which
 * runs the handler. While refreshing, the header or footer widens the scroll view's inset to stay
 * in view and notes the amount in m_insetAdded, so that the same amount comes off afterwards and
 * position sums can leave it out. Changes of state, title, images or pull end in updateLook, which
 * shows the current state's look and starts the image timer when needed.
 */
#include "os/ui/RefreshControl.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// About a sixtieth of a second. The timer only redraws: the image follows from the time elapsed,
// so a late tick skips images instead of slowing the sequence.
constexpr std::chrono::nanoseconds kFrameStep {16'666'667};
constexpr double kSecondsPerImage = 0.1;
// Room between the image and the title when both show.
constexpr double kImageTitleGap = 10;

// The states whose images play by the clock; in the others the image follows the pull.
bool cycles(RefreshState state)
{
    return state == RefreshState::Pulling || state == RefreshState::Refreshing;
}

} // namespace

RefreshComponent::RefreshComponent(Handler handler)
    : View(Rect { 0, 0, 0, kHeight })
    , m_handler(std::move(handler))
    , m_imageView(std::make_shared<ImageView>())
    , m_stateLabel(std::make_shared<Label>())
{
    m_stateLabel->setTextAlignment(TextAlignment::Center);
    m_stateLabel->setFont(Font::systemFont(14));
    m_stateLabel->setTextColor(Color::grayColor());
    addSubview(m_imageView);
    addSubview(m_stateLabel);
    updateLook();
}

RefreshComponent::~RefreshComponent()
{
    stopCycling();
}

// Also works outside a scroll view: the state changes and the handler runs, but no inset is
// touched. The handler runs before this returns.
void RefreshComponent::beginRefreshing()
{
    if (m_state == RefreshState::Refreshing || m_state == RefreshState::NoMoreData)
        return;
    setState(RefreshState::Refreshing);
}

void RefreshComponent::endRefreshing()
{
    // A second call, or one after the footer has gone to NoMoreData, changes nothing.
    if (m_state == RefreshState::Refreshing)
        setState(RefreshState::Idle);
}

void RefreshComponent::setAutomaticallyChangesAlpha(bool follows)
{
    m_automaticallyChangesAlpha = follows;
    updateLook();
}

void RefreshComponent::setImages(RefreshState state, std::vector<std::shared_ptr<const Image>> images, double duration)
{
    // Null images go first, so that the default duration counts only images that can be shown.
    std::erase(images, nullptr);
    // Catches NaN as well as zero and negative values. Eight images then get 0.8 seconds. It has
    // to come before the move below, which empties the list.
    if (!(duration > 0))
        duration = kSecondsPerImage * static_cast<double>(images.size());
    look(state).images = std::move(images);
    look(state).duration = duration;
    // Stopping the timer lets updateLook start the new sequence from its first image, or leave it
    // stopped if the list is empty.
    if (state == m_state) {
        stopCycling();
        updateLook();
    }
}

void RefreshComponent::setTitle(RefreshState state, std::string title)
{
    look(state).title = std::move(title);
    updateLook();
}

void RefreshComponent::setStateLabelHidden(bool hidden)
{
    m_stateLabelHidden = hidden;
    updateLook();
}

void RefreshComponent::didMoveToSuperview()
{
    // Null when the parent is not a ScrollView or the control has been taken out; the inset hooks
    // are then skipped.
    m_scrollView = dynamic_cast<ScrollView*>(superview());
}

// The new state is stored before the hooks run, so any scrolling they cause is judged by it and
// followDrag ignores it while refreshing. The handler comes last, when inset and look are settled,
// because it may call endRefreshing and so enter this method again.
void RefreshComponent::setState(RefreshState state)
{
    if (state == m_state)
        return;
    const RefreshState previous = m_state;
    m_state = state;
    if (previous == RefreshState::Refreshing && m_scrollView)
        didLeaveRefreshing();
    if (state == RefreshState::Refreshing && m_scrollView)
        didEnterRefreshing();
    // Going from Pulling to Refreshing keeps a running timer and its start time, so the images
    // play on without a jump back to the start.
    if (!cycles(state) || !cycles(previous))
        stopCycling();
    updateLook();
    if (state == RefreshState::Refreshing && m_handler) {
        // The handler may end the refreshing, or replace itself.
        Handler handler = m_handler;
        handler();
    }
}

void RefreshComponent::setPullingPercent(double percent)
{
    // Values over 1 are kept, since a pull can go past the threshold; the users of the value cap
    // it themselves.
    m_pullingPercent = std::max(0.0, percent);
    updateLook();
}

void RefreshComponent::followDrag(double percent)
{
    if (m_state == RefreshState::Refreshing || m_state == RefreshState::NoMoreData)
        return;
    setPullingPercent(percent);
    // Without a finger down, scrolling changes only the look. A fling or an animated scroll past
    // the threshold therefore cannot arm a refresh.
    if (!m_scrollView || !m_scrollView->isDragging())
        return;
    // Dragging back under the threshold before letting go returns to Idle, which calls the refresh
    // off.
    if (m_state == RefreshState::Idle && percent >= 1)
        setState(RefreshState::Pulling);
    else if (m_state == RefreshState::Pulling && percent < 1)
        setState(RefreshState::Idle);
}

void RefreshComponent::updateLook()
{
    if (m_automaticallyChangesAlpha)
        setAlpha(m_state == RefreshState::Idle || m_state == RefreshState::Pulling ? std::min(1.0, m_pullingPercent) : 1);
    const StateLook& current = look(m_state);
    m_stateLabel->setText(current.title);
    m_stateLabel->setHidden(m_stateLabelHidden || current.title.empty());
    m_imageView->setHidden(current.images.empty());
    // Runs on every scroll step, so a timer already going is left alone; otherwise the sequence
    // would restart with each step.
    if (cycles(m_state) && !current.images.empty() && !m_cycleTimer)
        startCycling();
    // Must follow startCycling, which sets the start time that the image is worked out from.
    showFrame();
    setNeedsLayout();
}

void RefreshComponent::showFrame()
{
    const StateLook& current = look(m_state);
    if (current.images.empty())
        return;
    const double count = static_cast<double>(current.images.size());
    size_t index = 0;
    // With eight images over 0.8 seconds, 1.05 seconds give floor(10.5) = 10, and 10 % 8 picks
    // index 2. At rest a half pull picks index 4, and a full pull gives 8, which the clamp brings
    // down to 7, the last one.
    if (cycles(m_state)) {
        const std::chrono::duration<double> elapsed = foundation::clock().now() - m_cycleStart;
        index = static_cast<size_t>(std::floor(elapsed.count() / current.duration * count)) % current.images.size();
    } else {
        // At rest the sequence plays with the pull, reaching its last image
        // at the threshold.
        index = static_cast<size_t>(std::clamp(std::floor(m_pullingPercent * count), 0.0, count - 1));
    }
    m_imageView->setImage(current.images[index]);
}

void RefreshComponent::startCycling()
{
    m_cycleStart = foundation::clock().now();
    // The timer is invalidated before this control goes away.
    m_cycleTimer = foundation::RunLoop::main().scheduleTimer(
        kFrameStep, foundation::TimerRepeat::Repeating, [this](foundation::Timer&) { showFrame(); });
}

void RefreshComponent::stopCycling()
{
    if (m_cycleTimer)
        m_cycleTimer->invalidate();
    // The reset matters as much as the invalidation: updateLook takes a null timer as leave to
    // start a new one.
    m_cycleTimer.reset();
}

void RefreshComponent::layoutSubviews()
{
    const Rect bounds = this->bounds();
    const Size imageSize = m_imageView->image() ? m_imageView->sizeThatFits({}) : Size {};
    const bool titled = !m_stateLabel->isHidden();
    // The label fills the control and centres its text, so the text's width is needed to find its
    // left edge. In a control 320 wide, a title of 100 starts at 110, and an image 40 wide goes at
    // 160 - 50 - 10 - 40 = 60.
    const double textWidth = titled ? m_stateLabel->sizeThatFits(bounds.size).width : 0;
    m_stateLabel->setFrame(bounds);
    // The image sits centred, or left of a centred title.
    const double imageX = titled ? bounds.midX() - textWidth / 2 - kImageTitleGap - imageSize.width
                                 : bounds.midX() - imageSize.width / 2;
    m_imageView->setFrame({ imageX, bounds.midY() - imageSize.height / 2, imageSize.width, imageSize.height });
}

// Header ---------------------------------------------------------------------

void RefreshHeader::placeInScrollView()
{
    // Lies just above the content's origin, so it is out of sight until the content is pulled
    // down.
    if (ScrollView* scroll = scrollView())
        setFrame({ 0, -kHeight, scroll->bounds().width(), kHeight });
}

void RefreshHeader::scrollViewDidScroll()
{
    ScrollView* scroll = scrollView();
    if (!scroll)
        return;
    // Takes the header's own share off the inset, leaving the one the scroll view rests at. With a
    // resting inset of 20, an offset of -20 gives a pull of 0, and one control height further up
    // gives 1.
    const double top = scroll->contentInset().top - m_insetAdded;
    followDrag((-top - scroll->contentOffset().y) / kHeight);
}

void RefreshHeader::scrollViewDidEndDragging()
{
    if (state() == RefreshState::Pulling)
        setState(RefreshState::Refreshing);
}

void RefreshHeader::didEnterRefreshing()
{
    // No null check is needed in this hook or the others like it, since setState calls them only
    // with a scroll view.
    ScrollView* scroll = scrollView();
    EdgeInsets inset = scroll->contentInset();
    inset.top += kHeight;
    m_insetAdded = kHeight;
    scroll->setContentInset(inset);
    // A released drag comes to rest against the new inset by itself.
    if (!scroll->isDragging())
        scroll->setContentOffset({ scroll->contentOffset().x, -inset.top }, ScrollAnimation::Animated);
}

void RefreshHeader::didLeaveRefreshing()
{
    ScrollView* scroll = scrollView();
    EdgeInsets inset = scroll->contentInset();
    // Subtracts what was added rather than restoring a saved inset, so changes made to it by
    // others during the refresh survive.
    inset.top -= m_insetAdded;
    m_insetAdded = 0;
    scroll->setContentInset(inset);
    // At the rest position too: a refresh that ends before the glide
    // towards the header has moved the content must stop that glide, or the
    // content would come to rest with an empty gap where the header was.
    if (!scroll->isDragging() && scroll->contentOffset().y <= -inset.top)
        scroll->setContentOffset({ scroll->contentOffset().x, -inset.top }, ScrollAnimation::Animated);
}

// Footer ---------------------------------------------------------------------

void RefreshFooter::endRefreshingWithNoMoreData()
{
    // Coming from Refreshing, this also gives back the added inset. Drags and beginRefreshing are
    // then ignored until resetNoMoreData.
    setState(RefreshState::NoMoreData);
}

void RefreshFooter::resetNoMoreData()
{
    if (state() == RefreshState::NoMoreData)
        setState(RefreshState::Idle);
}

// The offset at which the content's end meets the bottom edge and the footer starts to show: 400
// for content 1000 high in a view of 600 without insets. Content shorter than the view gives the
// rest position, -inset.top. Needs a scroll view.
double RefreshFooter::appearingOffset() const
{
    ScrollView* scroll = scrollView();
    const EdgeInsets inset = scroll->contentInset();
    const double bottom = inset.bottom - m_insetAdded;
    return std::max(scroll->contentSize().height + bottom - scroll->bounds().height(), -inset.top);
}

void RefreshFooter::placeInScrollView()
{
    ScrollView* scroll = scrollView();
    if (!scroll)
        return;
    const EdgeInsets inset = scroll->contentInset();
    // Puts the footer under short content at the bottom of the visible part: with a view of 600
    // and no insets, content of 300 puts it at 600, content of 1000 at 1000. The added inset is
    // left out, or the footer would move up while refreshing.
    const double visible = scroll->bounds().height() - inset.top - (inset.bottom - m_insetAdded);
    setFrame({ 0, std::max(scroll->contentSize().height, visible), scroll->bounds().width(), kHeight });
}

void RefreshFooter::scrollViewDidScroll()
{
    if (scrollView())
        followDrag((scrollView()->contentOffset().y - appearingOffset()) / kHeight);
}

void RefreshFooter::scrollViewDidEndDragging()
{
    if (state() == RefreshState::Pulling)
        setState(RefreshState::Refreshing);
}

void RefreshFooter::didEnterRefreshing()
{
    ScrollView* scroll = scrollView();
    EdgeInsets inset = scroll->contentInset();
    inset.bottom += kHeight;
    // Set before the inset changes, so that a scroll or placement step caused by that change
    // already leaves the footer's share out.
    m_insetAdded = kHeight;
    scroll->setContentInset(inset);
    if (!scroll->isDragging())
        scroll->setContentOffset({ scroll->contentOffset().x, scroll->maximumContentOffset().y }, ScrollAnimation::Animated);
}

void RefreshFooter::didLeaveRefreshing()
{
    ScrollView* scroll = scrollView();
    EdgeInsets inset = scroll->contentInset();
    inset.bottom -= m_insetAdded;
    m_insetAdded = 0;
    scroll->setContentInset(inset);
    // Read after the inset has shrunk, so it is the new end. Only a position beyond it is pulled
    // back; a reader further up, or one whose content has grown by the newly loaded part, is not
    // moved.
    const double maximum = scroll->maximumContentOffset().y;
    if (!scroll->isDragging() && scroll->contentOffset().y > maximum)
        scroll->setContentOffset({ scroll->contentOffset().x, maximum }, ScrollAnimation::Animated);
}

} // namespace ui
