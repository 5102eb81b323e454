#pragma once

#include "os/ui/Image.h"
#include "os/ui/View.h"

#include <memory>
#include <utility>

namespace ui {

// A view that shows an image fitted into its bounds by its content mode
// (scale to fill at start). An image larger than the bounds shows beyond
// them unless clipsToBounds is on. A template image is drawn in the view's
// tint colour. Interaction is off at start. Main thread.
class ImageView : public View {
public:
    ImageView() : ImageView(Rect{}) {}
    explicit ImageView(const Rect& frame);
    // A view of the image's size in points at the origin.
    explicit ImageView(std::shared_ptr<const Image> image);

    const std::shared_ptr<const Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<const Image> image) { m_image = std::move(image); }

    // Where the image lands in the bounds under the current content mode;
    // a zero rectangle without an image.
    Rect imageRect() const;

    // The image's size in points; zero without an image.
    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    std::shared_ptr<const Image> m_image;
};

} // namespace ui
