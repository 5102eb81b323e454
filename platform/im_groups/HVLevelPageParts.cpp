/*
 * Builds and places the blur, top bar and back button of a title page, and supplies its fade-out
 * and a delayed call. A page calls build() once and keeps the returned parts, then calls layout()
 * from its own layout pass and puts its content below the height that returns. layout() uses the
 * views build() creates, so it must not run on a default-made bar.
 */
#include "platform/im_groups/HVLevelPageParts.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/VisualEffectView.h"

namespace {
constexpr double kLevelPageBackSide = 30;
constexpr double kLevelPageBackLeft = 30;
}

HVLevelPageBar HVLevelPageBar::build(ui::View& page, const std::string& title, const std::string& backIdentifier,
    std::function<void()> back)
{
    HVLevelPageBar parts;
    parts.effectView = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, page.bounds());
    page.addSubview(parts.effectView);
    parts.barView = std::make_shared<ui::View>();
    parts.effectView->contentView()->addSubview(parts.barView);

    // Centred vertically in the bar: at a scale of 1, y = (40 - 30) / 2 = 5.
    auto button = std::make_shared<ui::Button>(ui::Rect(dp(kLevelPageBackLeft),
        (dp(kHeight) - dp(kLevelPageBackSide)) / 2, dp(kLevelPageBackSide), dp(kLevelPageBackSide)));
    if (auto arrow = hv_imagePathForResource("arrow_back"))
        button->setImage(*arrow);
    button->setBackgroundColor(hv_mediumDarkBgColor());
    button->setCornerRadius(dp(15));
    button->setClipsToBounds(true);
    button->setAccessibilityIdentifier(backIdentifier);
    button->addTouchUpInsideAction([back = std::move(back)](ui::Button&) {
        // An empty callback makes the button do nothing; calling an empty std::function would
        // throw.
        if (back)
            back();
    });
    parts.barView->addSubview(button);

    parts.titleLabel = std::make_shared<ui::Label>();
    parts.titleLabel->setText(title);
    parts.titleLabel->setFont(hv_mediumFontOfSize(15));
    parts.titleLabel->setTextColor(hv_themeColor());
    parts.titleLabel->setTextAlignment(ui::TextAlignment::Center);
    parts.barView->addSubview(parts.titleLabel);
    return parts;
}

double HVLevelPageBar::layout(const ui::View& page) const
{
    const double width = page.bounds().width();
    const double height = dp(kHeight);
    effectView->setFrame(page.bounds());
    barView->setFrame({ 0, dp(kTop), width, height });
    const ui::Size title = titleLabel->sizeThatFits({ 0, 0 });
    // Centred on the whole bar, not on the space beside the back button: a title 75 wide in a bar
    // 375 wide starts at 150.
    titleLabel->setFrame({ (width - title.width) / 2, (height - title.height) / 2, title.width, title.height });
    return barView->frame().maxY();
}

void hv_fadeOutLevelPage(ui::View& page, double seconds)
{
    std::weak_ptr<ui::View> weakPage = page.weak_from_this();
    ui::animate(
        seconds, [weakPage] {
            if (auto shown = weakPage.lock())
                shown->setAlpha(0);
        },
        [weakPage](bool) {
            if (auto shown = weakPage.lock())
                shown->removeFromSuperview();
        });
}

void hv_dispatchAfterSeconds(double seconds, std::function<void()> block)
{
    // The cast drops any fraction smaller than one tick of the run loop's duration type.
    foundation::dispatchMainAfter(
        std::chrono::duration_cast<foundation::RunLoop::Duration>(std::chrono::duration<double>(seconds)),
        std::move(block));
}
