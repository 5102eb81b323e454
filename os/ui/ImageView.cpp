/*
 * Draws one picture chosen from three sources: a running frame animation first, then an animated
 * image, then the still one. No frame counter is kept; the view stores start times, and
 * displayedImage works out the frame from the clock whenever asked. Sizing, placement and drawing
 * all go through displayedImage, so they follow the same choice. Each change of source calls
 * updateContentAnimating, which tells the base View whether the content may change with time.
 */
#include "os/ui/ImageView.h"

#include "os/foundation/Clock.h"
#include "os/ui/ImageDrawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// A frame animation with no duration of its own shows each image this long.
constexpr std::chrono::nanoseconds kDefaultFrameDuration { 1'000'000'000 / 30 };

// The frame to show, and whether playing is over. Callers differ on finished: a frame animation
// then gives way to the next source, while an animated image keeps showing the frame at index.
struct FramePosition {
    size_t index = 0;
    bool finished = false;
};

// Which of the frames shows `elapsed` after the start, when they play
// `loops` times (0: without end). Whole nanoseconds, so a frame changes
// exactly at its boundary. After the last loop the last frame stays.
FramePosition framePosition(const std::vector<std::chrono::nanoseconds>& durations, uint64_t loops,
    std::chrono::nanoseconds elapsed)
{
    std::chrono::nanoseconds total {};
    for (auto duration : durations)
        total += duration;
    // Nothing to play, or no time to play it in, counts as finished at once; this also keeps the
    // divisions below from dividing by zero.
    if (durations.empty() || total.count() <= 0)
        return { 0, true };
    // Complete passes so far. For frames of 100, 200 and 100 ms played twice, 550 ms is one pass
    // of 400 with 150 left over; taking off the first 100 leaves 50, which falls in frame 1. At
    // 800 ms two passes are done and frame 2 stays.
    const auto passes = static_cast<uint64_t>(std::max<int64_t>(elapsed / total, 0));
    if (loops != 0 && passes >= loops)
        return { durations.size() - 1, true };
    std::chrono::nanoseconds into = elapsed % total;
    for (size_t i = 0; i < durations.size(); ++i) {
        if (into < durations[i])
            return { i, false };
        into -= durations[i];
    }
    // Not reached in practice, as the remainder is smaller than the sum of the durations.
    return { durations.size() - 1, false };
}

std::chrono::nanoseconds elapsedSince(std::chrono::steady_clock::time_point start)
{
    // A start later than the clock's present time counts as no time elapsed, so playback sits at
    // its first frame rather than before it.
    return std::max(foundation::clock().now() - start, std::chrono::steady_clock::duration::zero());
}

// The animated image's frame shown `elapsed` after it started, playing
// `loops` times (0: without end).
FramePosition animatedImagePosition(const AnimatedImage& image, uint64_t loops, std::chrono::nanoseconds elapsed)
{
    std::vector<std::chrono::nanoseconds> durations;
    for (const AnimatedImage::Frame& frame : image.frames())
        durations.push_back(frame.duration);
    return framePosition(durations, loops, elapsed);
}

} // namespace

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

// The size is read while handing over to the other constructor, before the body moves the image
// away. A null image gives an empty frame.
ImageView::ImageView(std::shared_ptr<const Image> image)
    : ImageView(Rect({}, image ? image->size() : Size{}))
{
    m_image = std::move(image);
}

void ImageView::setImage(std::shared_ptr<const Image> image)
{
    m_image = std::move(image);
    // An animated image outranks the still one in displayedImage, so it has to go for the new
    // picture to show. A running frame animation is left alone and still covers it.
    m_animatedImage.reset();
    updateContentAnimating();
    setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<const Image>> images)
{
    // Nulls are dropped so that each remaining entry can be shown, and so that they take no share
    // of the duration.
    std::erase(images, nullptr);
    m_animationImages = std::move(images);
    // A new set stops the animation; startAnimating must be called again to play it.
    m_animationStart.reset();
    updateContentAnimating();
    setNeedsDisplay();
}

void ImageView::setAnimationDuration(double seconds)
{
    // Negative, infinite and NaN durations become 0, which animationFrameDurations takes as the
    // default rate. The start time is kept, so a running animation moves to wherever the new
    // duration puts it.
    m_animationDuration = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0;
    setNeedsDisplay();
}

void ImageView::startAnimating()
{
    if (m_animationImages.empty())
        return;
    // Calling this while already animating starts again from the first frame.
    m_animationStart = foundation::clock().now();
    updateContentAnimating();
}

void ImageView::stopAnimating()
{
    m_animationStart.reset();
    updateContentAnimating();
}

void ImageView::updateContentAnimating()
{
    // Looks only at what is set, not at the time: it stays true after the last repeat until
    // stopAnimating or a new set of images clears the start. isContentAnimationRunning gives the
    // answer for the present moment.
    setContentAnimating(m_animationStart.has_value() || m_animatedImage != nullptr);
}

bool ImageView::isContentAnimationRunning() const
{
    if (isAnimating())
        return true;
    // A single frame never changes, so it does not count as running even when it loops without
    // end.
    if (!m_animatedImage || m_animatedImage->frames().size() < 2)
        return false;
    // A loop count set on the view overrides the one the image carries; 0 means without end.
    const uint64_t loops = m_animatedImageLoopCount.value_or(m_animatedImage->loopCount());
    return !animatedImagePosition(*m_animatedImage, loops, elapsedSince(m_animatedImageStart)).finished;
}

// Turns false by itself once the repeats are played, although the start time stays set.
bool ImageView::isAnimating() const
{
    return m_animationStart
        && !framePosition(animationFrameDurations(), m_animationRepeatCount, elapsedSince(*m_animationStart)).finished;
}

void ImageView::setAnimatedImage(std::shared_ptr<const AnimatedImage> image)
{
    // The still image is kept underneath, so passing null brings it back. Any other image plays
    // from its first frame.
    m_animatedImage = std::move(image);
    m_animatedImageStart = foundation::clock().now();
    updateContentAnimating();
}

std::vector<std::chrono::nanoseconds> ImageView::animationFrameDurations() const
{
    const size_t count = m_animationImages.size();
    if (count == 0)
        return {};
    if (m_animationDuration <= 0)
        return std::vector<std::chrono::nanoseconds>(count, kDefaultFrameDuration);
    // The whole pass is split in whole nanoseconds, the remainder going to
    // the first frames, so the pass lasts exactly the duration.
    const auto total = std::chrono::nanoseconds(std::llround(std::min(m_animationDuration, 1e9) * 1e9));
    // One second over three images gives 333,333,333 ns each with 1 left over, so the first frame
    // gets 333,333,334. The cap of 1e9 seconds keeps the total at 1e18 ns, within 64 bits.
    std::vector<std::chrono::nanoseconds> durations(count, total / static_cast<int64_t>(count));
    const int64_t remainder = (total % static_cast<int64_t>(count)).count();
    for (int64_t i = 0; i < remainder; ++i)
        durations[static_cast<size_t>(i)] += std::chrono::nanoseconds(1);
    return durations;
}

std::shared_ptr<const Image> ImageView::displayedImage() const
{
    if (m_animationStart) {
        const FramePosition position
            = framePosition(animationFrameDurations(), m_animationRepeatCount, elapsedSince(*m_animationStart));
        // After the last repeat the choice falls through to the animated or still image, so the
        // view does not stop on the animation's last frame.
        if (!position.finished)
            return m_animationImages[position.index];
    }
    if (m_animatedImage) {
        const uint64_t loops = m_animatedImageLoopCount.value_or(m_animatedImage->loopCount());
        const FramePosition position
            = animatedImagePosition(*m_animatedImage, loops, elapsedSince(m_animatedImageStart));
        return m_animatedImage->frames()[position.index].image;
    }
    return m_image;
}

// Ignores the size offered and returns that of the picture showing now, which can differ between
// the frames of an animation.
Size ImageView::sizeThatFits(Size) const
{
    const std::shared_ptr<const Image> shown = displayedImage();
    return shown ? shown->size() : Size{};
}

Rect ImageView::imageRect() const
{
    const std::shared_ptr<const Image> displayed = displayedImage();
    if (!displayed)
        return {};
    const Rect b = bounds();
    const Size image = displayed->size();
    double scale = 1;
    switch (contentMode()) {
    case ContentMode::ScaleToFill:
        return b;
    case ContentMode::ScaleAspectFit:
        // Fit takes the smaller ratio, fill the larger. A 200 x 100 image in 100 x 100 bounds has
        // ratios 0.5 and 1: fit shows it at 100 x 50, starting 25 down, and fill at 200 x 100,
        // starting 50 left of the bounds.
        scale = std::min(b.width() / image.width, b.height() / image.height);
        break;
    case ContentMode::ScaleAspectFill:
        scale = std::max(b.width() / image.width, b.height() / image.height);
        break;
    case ContentMode::Center:
        break;
    }
    const Size shown{image.width * scale, image.height * scale};
    return {b.midX() - shown.width / 2, b.midY() - shown.height / 2, shown.width, shown.height};
}

void ImageView::draw(cairo_t* cr, const Rect& rect)
{
    const std::shared_ptr<const Image> shown = displayedImage();
    const Rect target = imageRect();
    // The dirty rect serves only to skip an empty redraw; otherwise the whole picture is drawn.
    if (!shown || target.isEmpty() || rect.isEmpty())
        return;
    // Aspect fill and centre may overflow the bounds; as on the platform, the
    // view's clipsToBounds decides whether the overflow shows.
    drawImage(cr, *shown, target, tintColor());
}

} // namespace ui
