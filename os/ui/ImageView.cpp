#include "os/ui/ImageView.h"

#include "os/ui/ImageDrawing.h"

#include <algorithm>
#include <utility>

namespace ui {

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<const Image> image)
    : ImageView(Rect({}, image ? image->size() : Size{}))
{
    m_image = std::move(image);
}

Size ImageView::sizeThatFits(Size) const
{
    return m_image ? m_image->size() : Size{};
}

Rect ImageView::imageRect() const
{
    if (!m_image)
        return {};
    const Rect b = bounds();
    const Size image = m_image->size();
    double scale = 1;
    switch (contentMode()) {
    case ContentMode::ScaleToFill:
        return b;
    case ContentMode::ScaleAspectFit:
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
    const Rect target = imageRect();
    if (!m_image || target.isEmpty() || rect.isEmpty())
        return;
    // Aspect fill and centre may overflow the bounds; as on the platform, the
    // view's clipsToBounds decides whether the overflow shows.
    drawImage(cr, *m_image, target, tintColor());
}

} // namespace ui
