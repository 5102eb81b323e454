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
        return HVButtonEdgeInsets { { 0, -(image.width + s), 0, image.width + s },
            { 0, title.width + s, 0, -(title.width + s) } };
    case HVButtonImagePositionTop:
        return HVButtonEdgeInsets { { 0, -image.width, -(image.height + s), 0 },
            { -(title.height + s), 0, 0, -title.width } };
    case HVButtonImagePositionBottom:
        return HVButtonEdgeInsets { { -(image.height + s), -image.width, 0, 0 },
            { 0, 0, -(title.height + s), -title.width } };
    default:
        return std::nullopt;
    }
}

std::optional<HVButtonEdgeInsets> hv_setImagePositionWithType(const ui::Button& button, int position, double spacing)
{
    return hv_imagePositionInsets(imageSize(button), titleSize(button), position, spacing);
}

ui::EdgeInsets hv_edgeInsetsWithMargin(ui::Size buttonSize, ui::Size elementSize, int marginType, double margin)
{
    static constexpr int kDirections[8][2] = { { 0, -1 }, { 0, 1 }, { -1, 0 }, { 1, 0 }, { -1, -1 }, { 1, -1 },
        { -1, 1 }, { 1, 1 } };
    const int index = marginType < 0 ? 0 : marginType > 7 ? 7 : marginType;
    const double dx = kDirections[index][0];
    const double dy = kDirections[index][1];
    const double h = (buttonSize.width - elementSize.width) / 2 - margin;
    const double v = (buttonSize.height - elementSize.height) / 2 - margin;
    return { dy * v, dx * h, -dy * v, -dx * h };
}

ui::EdgeInsets hv_setEdgeInsetsWithType(const ui::Button& button, int element, int marginType, double margin)
{
    const ui::Size size = element == 0 ? titleSize(button) : imageSize(button);
    return hv_edgeInsetsWithMargin(button.frame().size, size, marginType, margin);
}

void setHv_edgeInsets(ui::Label& label, const ui::EdgeInsets& insets)
{
    label.setEdgeInsets({ single(insets.top), single(insets.left), single(insets.bottom), single(insets.right) });
}

ui::EdgeInsets hv_edgeInsets(const ui::Label& label)
{
    return label.edgeInsets();
}
