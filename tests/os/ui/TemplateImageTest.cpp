/*
 * Checks how an image's rendering mode decides the colour it is drawn in. Both tests start from
 * the same half-transparent red image: the first compares modes and pixels as data, the second
 * renders a window into a Surface at scale 1 and reads single pixels back. In template mode the
 * tint replaces the red and the alpha still cuts the shape; in the other two modes the red stays.
 */
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// A 20 × 20 red image whose left half is transparent.
std::shared_ptr<const Image> halfRedImage()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 20; ++y) {
        // Columns 0 to 9 get alpha 0 and columns 10 to 19 alpha 255, so x 5 and x 15 lie in the
        // middle of the clear and the red half.
        for (int x = 0; x < 20; ++x)
            pixels.insert(pixels.end(), {255, 0, 0, static_cast<uint8_t>(x < 10 ? 0 : 255)});
    }
    return Image::imageWithPixels(20, 20, std::move(pixels));
}

TEST(TemplateImage, KeepsItsPixelsAndTakesTheModeOnlyInTheCopy)
{
    const auto original = halfRedImage();
    const auto templ = original->imageWithRenderingMode(ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(original->renderingMode(), ImageRenderingMode::Automatic);
    EXPECT_EQ(templ->renderingMode(), ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(templ->rgba(), original->rgba());

    // A button keeps the mode in its own copy of the image.
    Button button;
    button.setImage(*templ);
    EXPECT_EQ(button.image()->renderingMode(), ImageRenderingMode::AlwaysTemplate);
}

TEST(TemplateImage, ImageViewsAndButtonsDrawItsShapeInTheirTint)
{
    test::ScreenScope screen {{100, 40}, 1};
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 40));
    window->setBackgroundColor(Color::whiteColor());
    // The tint comes from the superview.
    auto holder = std::make_shared<View>(Rect(0, 0, 100, 40));
    window->addSubview(holder);
    auto imageView = std::make_shared<ImageView>(Rect(0, 0, 20, 20));
    auto button = std::make_shared<Button>(Rect(50, 0, 20, 20));
    holder->addSubview(imageView);
    holder->addSubview(button);
    // Set only after both views were added, so the colour has to reach them through the hierarchy.
    holder->setTintColor(Color::greenColor());

    struct Case {
        ImageRenderingMode mode;
        Color shown;
    };
    for (const Case& row : std::vector<Case> {
             {ImageRenderingMode::AlwaysTemplate, Color::greenColor()},
             {ImageRenderingMode::AlwaysOriginal, Color::redColor()},
             {ImageRenderingMode::Automatic, Color::redColor()},
         }) {
        const auto image = halfRedImage()->imageWithRenderingMode(row.mode);
        imageView->setImage(image);
        button->setImage(*image);
        const Surface picture = window->snapshot(1);
        // The left edges of the image view and the button. Both are 20 wide like the image, so
        // left + 15 hits the red half and left + 5 the clear one, where the white window shows.
        for (const int left : {0, 50}) {
            const auto mode = static_cast<int>(row.mode);
            EXPECT_TRUE(test::colorNear(picture.pixelAt(left + 15, 10), row.shown)) << mode << " at " << left;
            // Transparent pixels stay transparent, tinted or not.
            EXPECT_TRUE(test::colorNear(picture.pixelAt(left + 5, 10), Color::whiteColor())) << mode << " at " << left;
        }
    }

    // A tint of the view's own wins over the inherited one.
    imageView->setImage(halfRedImage()->imageWithRenderingMode(ImageRenderingMode::AlwaysTemplate));
    // The holder is still green, so blue can only come from the view itself.
    imageView->setTintColor(Color::blueColor());
    EXPECT_TRUE(test::colorNear(window->snapshot(1).pixelAt(15, 10), Color::blueColor()));
}

} // namespace
} // namespace ui
