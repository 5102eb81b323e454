/*
 * Computes edge insets that move a button's title and image away from their default places, and
 * applies them. The two geometry functions work on plain sizes and touch no control; the setters
 * measure the button, call them and store the result. Insets are worked out once, so a later
 * change of title, font, image or frame needs another call.
 */
#include "platform/core/HVControlInsets.h"

#include "os/ui/AttributedString.h"

namespace {

ui::Size titleSize(const ui::Button& button)
{
    const std::string title = button.title(ui::ControlState::Normal);
    if (title.empty())
        return {};
    return ui::AttributedString(title).boundingSize({ 0, 0 }, button.titleFont());
}

ui::Size imageSize(const ui::Button& button)
{
    auto image = button.image(ui::ControlState::Normal);
    // A button without an image counts as zero size, so the formulas need no special case.
    return image ? image->size() : ui::Size {};
}

float single(double value)
{
    return static_cast<float>(value);
}

} // namespace

std::optional<HVButtonEdgeInsets> hv_imagePositionInsets(ui::Size image, ui::Size title, int position, double s)
{
    switch (position) {
    case HVButtonImagePositionLeft:
        return HVButtonEdgeInsets { { 0, s, 0, -s }, { 0, -s, 0, s } };
    case HVButtonImagePositionRight:
        // Equal and opposite left and right insets shift an element without resizing it. With an
        // image 20 wide, a title 40 wide and spacing 4, the title goes left by 24 and the image
        // right by 44, which swaps them.
        return HVButtonEdgeInsets { { 0, -(image.width + s), 0, image.width + s },
            { 0, title.width + s, 0, -(title.width + s) } };
    case HVButtonImagePositionTop:
        // An inset on one side moves a centred element by half its value. With an image 20 high, a
        // title 16 high and spacing 4, the title drops by 12 and the image rises by 10, leaving a
        // gap of 4.
        return HVButtonEdgeInsets { { 0, -image.width, -(image.height + s), 0 },
            { -(title.height + s), 0, 0, -title.width } };
    case HVButtonImagePositionBottom:
        return HVButtonEdgeInsets { { -(image.height + s), -image.width, 0, 0 },
            { 0, 0, -(title.height + s), -title.width } };
    default:
        return std::nullopt;
    }
}

void hv_setImagePositionWithType(ui::Button& button, int position, double spacing)
{
    auto insets = hv_imagePositionInsets(imageSize(button), titleSize(button), position, spacing);
    if (!insets)
        return;
    button.setTitleEdgeInsets(insets->title);
    button.setImageEdgeInsets(insets->image);
}

void hv_setImageUpTitleDownWithSpacing(ui::Button& button, double spacing)
{
    hv_setImagePositionWithType(button, HVButtonImagePositionTop, spacing);
}

void hv_setImageRightTitleLeftWithSpacing(ui::Button& button, double spacing)
{
    hv_setImagePositionWithType(button, HVButtonImagePositionRight, spacing);
}

ui::EdgeInsets hv_edgeInsetsWithMargin(ui::Size buttonSize, ui::Size elementSize, int marginType, double margin)
{
    static constexpr int kDirections[8][2] = { { 0, -1 }, { 0, 1 }, { -1, 0 }, { 1, 0 }, { -1, -1 }, { 1, -1 },
        { -1, 1 }, { 1, 1 } };
    // Out-of-range types are clamped to keep the table index valid: -3 acts as 0 and 12 as 7.
    const int index = marginType < 0 ? 0 : marginType > 7 ? 7 : marginType;
    const double dx = kDirections[index][0];
    const double dy = kDirections[index][1];
    // The distance from a centred position to one that is margin away from the edge. A button 100
    // wide with an element 20 wide and margin 5 gives 35, so type 3 returns left 35 and right -35.
    const double h = (buttonSize.width - elementSize.width) / 2 - margin;
    const double v = (buttonSize.height - elementSize.height) / 2 - margin;
    return { dy * v, dx * h, -dy * v, -dx * h };
}

void hv_setEdgeInsetsWithType(ui::Button& button, int element, int marginType, double margin)
{
    const ui::Size size = element == 0 ? titleSize(button) : imageSize(button);
    const ui::EdgeInsets insets = hv_edgeInsetsWithMargin(button.frame().size, size, marginType, margin);
    if (element == 0)
        button.setTitleEdgeInsets(insets);
    else
        button.setImageEdgeInsets(insets);
}

void setHv_edgeInsets(ui::Label& label, const ui::EdgeInsets& insets)
{
    // Rounding to float means a value such as 0.1 does not read back exactly equal; whole and half
    // points do.
    label.setEdgeInsets({ single(insets.top), single(insets.left), single(insets.bottom), single(insets.right) });
}

ui::EdgeInsets hv_edgeInsets(const ui::Label& label)
{
    return label.edgeInsets();
}
