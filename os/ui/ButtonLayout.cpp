#include "os/ui/Button.h"

#include "os/ui/AttributedString.h"
#include "os/ui/CairoHandles.h"
#include "os/ui/ImageDrawing.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The title's lines line up as the content does across the button.
TextAlignment titleAlignment(ContentHorizontalAlignment alignment)
{
    switch (alignment) {
    case ContentHorizontalAlignment::Center:
        return TextAlignment::Center;
    case ContentHorizontalAlignment::Right:
        return TextAlignment::Right;
    default:
        return TextAlignment::Left;
    }
}

// The image's size in points, shrunk (keeping its shape) to fit within room;
// a Fill alignment stretches it over the room on that axis instead.
Size fittedImageSize(const Image& image, Size room, bool fillWidth, bool fillHeight)
{
    const Size natural = image.size();
    if (natural.width <= 0 || natural.height <= 0)
        return {};
    const double scale = std::max(0.0, std::min({1.0, room.width / natural.width, room.height / natural.height}));
    return {fillWidth ? std::max(0.0, room.width) : natural.width * scale,
        fillHeight ? std::max(0.0, room.height) : natural.height * scale};
}

// Where an element of length `length` starts along one axis of its room
// [start, start + extent): at the start, the end or the middle.
double place(double start, double extent, double length, int side)
{
    if (side < 0)
        return start;
    if (side > 0)
        return start + extent - length;
    return start + (extent - length) / 2;
}

int horizontalSide(ContentHorizontalAlignment alignment)
{
    switch (alignment) {
    case ContentHorizontalAlignment::Center:
        return 0;
    case ContentHorizontalAlignment::Right:
        return 1;
    default:
        return -1;
    }
}

int verticalSide(ContentVerticalAlignment alignment)
{
    switch (alignment) {
    case ContentVerticalAlignment::Top:
        return -1;
    case ContentVerticalAlignment::Bottom:
        return 1;
    default:
        return 0;
    }
}

} // namespace

void Button::setTitleMinimumScaleFactor(double factor)
{
    m_titleMinimumScale = std::isnan(factor) ? 0 : std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    if (insets.isFinite())
        m_titleInsets = insets;
    setNeedsDisplay();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    if (insets.isFinite())
        m_imageInsets = insets;
    setNeedsDisplay();
}

std::optional<TextLayout> Button::layOutTitle(cairo_t* cr, const std::string& text, double room) const
{
    if (text.empty() || !(room > 0))
        return std::nullopt;
    const AttributedString title(text);
    TextStyle style;
    style.font = m_titleFont;
    style.color = titleColor(state());
    style.alignment = TextAlignment::Left;
    style.numberOfLines = m_titleNumberOfLines;
    style.lineBreakMode = LineBreakMode::TruncateTail;
    if (m_titleAdjustsFontSize && m_titleNumberOfLines == 1) {
        TextStyle natural = style;
        natural.lineBreakMode = LineBreakMode::Clip;
        const double width = TextLayout(nullptr, title, natural, 0).size().width;
        if (width > room) {
            const double scale = std::max(m_titleMinimumScale, room / width);
            style.font = m_titleFont.withSize(m_titleFont.pointSize() * scale);
        }
    }
    std::optional<TextLayout> layout(std::in_place, cr, title, style, room);
    // Lines of different widths line up within the widest, so the block is
    // laid out again that wide with the content's alignment.
    style.alignment = titleAlignment(m_horizontalAlignment);
    if (layout->lineCount() > 1 && style.alignment != TextAlignment::Left)
        layout.emplace(cr, title, style, std::min(room, layout->size().width));
    return layout;
}

Button::ContentLayout Button::layOutContent(cairo_t* cr, const Rect& content) const
{
    ContentLayout result;
    const ControlState current = state();
    const Rect imageRoom = content.insetBy(m_imageInsets);
    const Rect titleRoom = content.insetBy(m_titleInsets);
    const bool fillWidth = m_horizontalAlignment == ContentHorizontalAlignment::Fill;
    const bool fillHeight = m_verticalAlignment == ContentVerticalAlignment::Fill;
    const Image* image = shownImage(current, &StateContent::image);

    // The title takes the room the image leaves; a stretched image takes
    // what the title leaves.
    Size imageSize = image ? fittedImageSize(*image, imageRoom.size, false, fillHeight) : Size{};
    result.title = layOutTitle(cr, title(current), titleRoom.width() - imageSize.width);
    Size titleSize = result.title ? result.title->size() : Size{};
    titleSize.width = std::min(titleSize.width, std::max(0.0, titleRoom.width() - imageSize.width));
    if (image && fillWidth)
        imageSize = fittedImageSize(*image, {imageRoom.width() - titleSize.width, imageRoom.height()}, true, fillHeight);

    // Across, the two sit side by side, each placed as if the pair filled
    // its own room; down, each is placed alone.
    const int across = horizontalSide(m_horizontalAlignment);
    const int down = verticalSide(m_verticalAlignment);
    const double pair = imageSize.width + titleSize.width;
    result.imageRect = Rect(place(imageRoom.minX(), imageRoom.width(), pair, across),
        place(imageRoom.minY(), imageRoom.height(), imageSize.height, down), imageSize.width, imageSize.height);
    result.titleRect = Rect(place(titleRoom.minX(), titleRoom.width(), pair, across) + imageSize.width,
        place(titleRoom.minY(), titleRoom.height(), titleSize.height, down), titleSize.width, titleSize.height);
    if (!image)
        result.imageRect = {};
    if (!result.title)
        result.titleRect = {};
    return result;
}

Rect Button::titleRectForContentRect(const Rect& rect) const
{
    return layOutContent(nullptr, rect).titleRect;
}

Rect Button::imageRectForContentRect(const Rect& rect) const
{
    return layOutContent(nullptr, rect).imageRect;
}

Size Button::sizeThatFits(Size) const
{
    const ControlState current = state();
    Size content;
    if (const Image* shown = shownImage(current, &StateContent::image)) {
        content.width += shown->size().width;
        content.height = std::max(content.height, shown->size().height);
    }
    const std::string text = title(current);
    if (!text.empty()) {
        TextStyle style;
        style.font = m_titleFont;
        style.numberOfLines = m_titleNumberOfLines;
        style.lineBreakMode = LineBreakMode::Clip;
        const Size measured = TextLayout(nullptr, AttributedString(text), style, 0).size();
        content.width += measured.width;
        content.height = std::max(content.height, measured.height);
    }
    if (const Image* background = shownImage(current, &StateContent::backgroundImage)) {
        content.width = std::max(content.width, background->size().width);
        content.height = std::max(content.height, background->size().height);
    }
    return {std::ceil(content.width), std::ceil(content.height)};
}

void Button::draw(cairo_t* cr, const Rect& rect)
{
    if (rect.isEmpty())
        return;
    const ControlState current = state();
    // No clip of its own: an image or a title that its insets move past the
    // edges (an image spread left of a button sized to fit) still shows whole,
    // as on the platform; clipsToBounds cuts it like any view's content.
    CairoStateScope scope(cr);
    const Color tint = tintColor();
    if (const Image* background = shownImage(current, &StateContent::backgroundImage))
        drawImage(cr, *background, rect, tint);
    const ContentLayout layout = layOutContent(cr, rect);
    if (const Image* image = shownImage(current, &StateContent::image))
        drawImage(cr, *image, layout.imageRect, tint);
    if (layout.title)
        layout.title->draw(cr, layout.titleRect.origin, layout.titleRect.width());
}

} // namespace ui
