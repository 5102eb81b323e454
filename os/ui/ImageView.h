#pragma once

#include "os/ui/AnimatedImage.h"
#include "os/ui/Image.h"
#include "os/ui/View.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// A view that shows an image fitted into its bounds by its content mode
// (scale to fill at start). An image larger than the bounds shows beyond
// them unless clipsToBounds is on. A template image is drawn in the view's
// tint colour. Interaction is off at start. Main thread.
//
// It also plays pictures on the process clock (the run loop's, so a test with
// a manual clock steps them): a frame animation of a list of images, started
// and stopped by the caller, and an animated image (a GIF), which plays from
// the moment it is set. The frame shown is worked out from the clock each
// time the view draws, so no timer runs for it.
class ImageView : public View {
public:
    ImageView() : ImageView(Rect{}) {}
    explicit ImageView(const Rect& frame);
    // A view of the image's size in points at the origin.
    explicit ImageView(std::shared_ptr<const Image> image);

    const std::shared_ptr<const Image>& image() const { return m_image; }
    // Also removes the animated image, so that a view given a new picture
    // (a placeholder in a reused cell) no longer plays the old one.
    void setImage(std::shared_ptr<const Image> image);

    // Frame animation: the images shown in turn while animating, each for an
    // equal share of the duration. Changing them stops a running animation.
    const std::vector<std::shared_ptr<const Image>>& animationImages() const { return m_animationImages; }
    void setAnimationImages(std::vector<std::shared_ptr<const Image>> images);
    // Seconds one pass through the images takes; 0 (the default) gives each
    // image 1/30 s.
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds);
    // Passes before the animation ends by itself; 0 (the default) repeats
    // without end.
    uint64_t animationRepeatCount() const { return m_animationRepeatCount; }
    void setAnimationRepeatCount(uint64_t count) { m_animationRepeatCount = count; setNeedsDisplay(); }
    // Starts the frame animation from its first image (again, when it runs);
    // nothing happens without images. Once stopped or ended, the view shows
    // its image (or animated image) again.
    void startAnimating();
    void stopAnimating();
    // True from startAnimating until stopAnimating or the last pass's end.
    bool isAnimating() const;

    // The animated image, played from its first frame as soon as it is set
    // (null stops it); after its last loop the last frame stays.
    const std::shared_ptr<const AnimatedImage>& animatedImage() const { return m_animatedImage; }
    void setAnimatedImage(std::shared_ptr<const AnimatedImage> image);
    // Loops of the animated image in place of its own count when set (0 for
    // endless).
    std::optional<uint64_t> animatedImageLoopCount() const { return m_animatedImageLoopCount; }
    void setAnimatedImageLoopCount(std::optional<uint64_t> count)
    {
        m_animatedImageLoopCount = count;
        setNeedsDisplay();
    }

    // What the view draws now: the frame of a running frame animation, else
    // the animated image's current frame, else the image.
    std::shared_ptr<const Image> displayedImage() const;

    // Where the displayed image lands in the bounds under the current content
    // mode; a zero rectangle without one.
    Rect imageRect() const;

    // The displayed image's size in points; zero without one.
    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;
    // While a frame animation or an animated image plays.
    bool isContentAnimationRunning() const override;

private:
    std::vector<std::chrono::nanoseconds> animationFrameDurations() const;
    // Registers the view for drawing at every refresh while it has a frame
    // animation or an animated image.
    void updateContentAnimating();

    std::shared_ptr<const Image> m_image;
    std::vector<std::shared_ptr<const Image>> m_animationImages;
    double m_animationDuration = 0;
    uint64_t m_animationRepeatCount = 0;
    std::optional<std::chrono::steady_clock::time_point> m_animationStart;
    std::shared_ptr<const AnimatedImage> m_animatedImage;
    std::optional<uint64_t> m_animatedImageLoopCount;
    std::chrono::steady_clock::time_point m_animatedImageStart;
};

} // namespace ui
