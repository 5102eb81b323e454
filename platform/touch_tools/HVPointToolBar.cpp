/*
 * Builds a row of one or three buttons chosen by style and reports a press to the delegate as a
 * number. That number travels in the button's tag: addBarButton stores it and the touch action
 * reads it back. Layout relies on the order in which the constructor added the buttons.
 */
#include "platform/touch_tools/HVPointToolBar.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"

#include "os/ui/Button.h"

HVPointToolBar::HVPointToolBar(uint64_t style)
    : m_style(style)
{
    switch (style) {
    case 1:
        addBarButton("暂停", "touch_pause", 3, true);
        break;
    case 2:
        addBarButton("录制", "touch_select", 4, true);
        break;
    default:
        m_style = style;
        addBarButton("播放", "touch_bar_play", 0, false);
        addBarButton("增加", "touch_bar_add", 1, false);
        addBarButton("设置", "touch_bar_setting", 2, false);
        break;
    }
}

void HVPointToolBar::addBarButton(const char* title, const char* image, int event, bool tinted)
{
    auto button = std::make_shared<ui::Button>();
    button->setTitle(title);
    button->setTitleColor(hv_themeColor());
    button->setTitleFont(hv_regularFontOfSize(11));
    // When the image can't be found the button keeps its title alone and still works.
    if (auto picture = hv_imagePathForResource(image)) {
        if (tinted) {
            // The single-button bars draw their image as a template in the
            // theme colour.
            button->setImage(*hv_imageResizeTo(*picture, { 26, 26 })->imageWithRenderingMode(
                ui::ImageRenderingMode::AlwaysTemplate));
            button->setTintColor(hv_colorWithColor(hv_themeColor(), 0.8));
        } else {
            button->setImage(*picture);
        }
    }
    button->setTag(event);
    // One handler serves all the buttons, because the event is taken from the tag of the button
    // pressed. The delegate is looked up at the time of the press, so it may be set or cleared
    // after the buttons are built.
    button->addTouchUpInsideAction([this](ui::Button& pressed) {
        if (m_pointDelegate)
            m_pointDelegate->pointToolBar(*this, static_cast<uint64_t>(pressed.tag()));
    });
    addSubview(button);
}

void HVPointToolBar::layoutSubviews()
{
    HVTouchToolBar::layoutSubviews();
    const ui::Size size = bounds().size;
    const auto& buttons = subviews();
    std::vector<std::shared_ptr<ui::Button>> bar;
    for (const auto& view : buttons) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view))
            bar.push_back(button);
    }
    // Widths come from each button's own fit, while the height is that of the bar, so the whole
    // height takes touches.
    std::vector<ui::Size> sizes;
    for (const auto& button : bar) {
        const ui::Size fit = button->sizeThatFits(size);
        sizes.push_back({ fit.width, size.height });
    }
    // In a bar 180 wide with buttons 40 wide, the middle one starts at (180 - 40) / 2 = 70, the
    // left one at 70 - 14 - 40 = 16 and the right one at 70 + 40 + 14 = 124.
    if (bar.size() == 3) {
        // "增加" in the middle, the other two 14 points beside it.
        const double addLeft = (size.width - sizes[1].width) / 2;
        bar[1]->setFrame({ addLeft, 0, sizes[1].width, size.height });
        bar[0]->setFrame({ addLeft - 14 - sizes[0].width, 0, sizes[0].width, size.height });
        bar[2]->setFrame({ addLeft + sizes[1].width + 14, 0, sizes[2].width, size.height });
    } else if (bar.size() == 1) {
        bar[0]->setFrame({ (size.width - sizes[0].width) / 2, 0, sizes[0].width, size.height });
    }
    for (const auto& button : bar)
        hv_setImagePositionWithType(*button, 2, 2);
}
