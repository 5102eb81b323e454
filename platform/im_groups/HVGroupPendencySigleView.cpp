/*
 * Builds the page that shows one join request and takes a single accept or reject for it. Setting
 * the record fills the labels and avatar. Both answer buttons end in answer(), which hands the
 * record to the view model, runs the handled callback and then fades the page out, while the back
 * button only fades it out. An answer needs both the record and the view model to have been set.
 * The button factory here also serves the footer of the request list.
 */
#include "platform/im_groups/HVGroupPendencySigleView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"

#include "vendors/im/kit/GroupPendencyViewModel.h"

#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/TextView.h"

namespace {

// Design units: each of these goes through dp() before it reaches a frame or a radius.
constexpr double kReviewAvatarSide = 60;
constexpr double kReviewAvatarTop = 60;
constexpr double kReviewTextHeight = 120;
constexpr double kReviewSideMargin = 30;
constexpr double kReviewButtonMargin = 20;
constexpr double kReviewButtonHeight = 40;

} // namespace

std::shared_ptr<ui::Button> hv_pendencyAnswerButton(bool accept)
{
    auto button = std::make_shared<ui::Button>();
    button->setTitle(accept ? "同意" : "拒绝");
    // When the icon can't be found the button keeps just its title; accept and reject differ only
    // in text, icon, colors and identifier.
    if (auto image = hv_imagePathForResource(accept ? "join_accept" : "join_reject"))
        button->setImage(*image);
    button->setTitleColor(accept ? ui::Color::whiteColor() : hv_colorWithHexString("#EA615C", 1));
    button->setBackgroundColor(accept ? hv_themeColor() : hv_LightWhiteColor());
    hv_setImagePositionWithType(*button, 0, dp(2));
    button->setCornerRadius(dp(8));
    button->setClipsToBounds(true);
    button->setTitleFont(hv_mediumFontOfSize(14));
    button->setAccessibilityIdentifier(accept ? "pendency.accept" : "pendency.reject");
    return button;
}

HVGroupPendencySigleView::HVGroupPendencySigleView(const ui::Rect& frame)
    : ui::View(frame)
{
    setupUI();
}

void HVGroupPendencySigleView::setupUI()
{
    m_bar = HVLevelPageBar::build(*this, "申请审核", "pendencyReview.back", [this] { backEvent(); });
    m_bar.titleLabel->setFont(hv_heavyFontOfSize(13));
    m_avatarImageView = std::make_shared<ui::ImageView>();
    m_avatarImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // The radius is half the side, 30 for a side of 60, which is what makes the square a circle;
    // it follows kReviewAvatarSide when that changes.
    m_avatarImageView->setCornerRadius(dp(kReviewAvatarSide / 2));
    m_avatarImageView->setClipsToBounds(true);
    m_avatarImageView->setBorderColor(ui::Color { 1, 1, 1, 0.6 });
    // One physical pixel at any density: on a screen of scale 3 this is a third of a point.
    m_avatarImageView->setBorderWidth(1 / ui::Screen::mainScreen().scale());
    m_nameLabel = std::make_shared<ui::Label>();
    m_nameLabel->setTextColor(hv_LightWhiteColor());
    m_nameLabel->setFont(hv_mediumFontOfSize(14));
    m_nameLabel->setTextAlignment(ui::TextAlignment::Center);
    m_textView = std::make_shared<ui::TextView>();
    m_textView->setEditable(false);
    m_textView->setTextColor(hv_mediumWhiteColor());
    m_textView->setFont(hv_regularFontOfSize(13));
    m_textView->setBackgroundColor(ui::Color { 0, 0, 0, 0.3 });
    m_textView->setCornerRadius(dp(8));
    m_textView->setClipsToBounds(true);
    m_textView->setTintColor(hv_themeColor());
    m_textView->setTextContainerInset({ dp(10), dp(10), dp(10), dp(10) });
    m_rejectButton = hv_pendencyAnswerButton(false);
    // The actions hold a raw this, so they rely on the buttons not being used after the page is
    // gone.
    m_rejectButton->addTouchUpInsideAction([this](ui::Button&) { rejectEvent(); });
    m_acceptButton = hv_pendencyAnswerButton(true);
    m_acceptButton->addTouchUpInsideAction([this](ui::Button&) { acceptEvent(); });
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_avatarImageView, m_nameLabel,
             m_textView, m_rejectButton, m_acceptButton })
        addSubview(view);
}

// Null data clears the record but leaves the old texts on show; answer() then does nothing until a
// record is set again.
void HVGroupPendencySigleView::setPendencyData(std::shared_ptr<vendors::im::GroupPendencyCellData> data)
{
    m_pendencyData = std::move(data);
    if (!m_pendencyData)
        return;
    m_nameLabel->setText(m_pendencyData->title);
    ui::ImageLoader::shared().setImage(*m_avatarImageView, m_pendencyData->avatarUrl,
        hv_imagePathForResource("placeholder_image"));
    m_textView->setText(m_pendencyData->requestMsg);
}

void HVGroupPendencySigleView::acceptEvent()
{
    answer(true);
}

void HVGroupPendencySigleView::rejectEvent()
{
    answer(false);
}

// Takes one answer in the life of the page. m_answered is set before the view model is called, so
// a second tap during the fade, or a call that comes back in from an observer, can't send the
// request twice. It isn't reset by setPendencyData(), so a further request needs a new page. A
// call without a view model or record returns before the flag is set and leaves the page open.
void HVGroupPendencySigleView::answer(bool accept)
{
    if (m_answered || !m_viewModel || !m_pendencyData)
        return;
    m_answered = true;
    if (accept)
        m_viewModel->acceptData(m_pendencyData);
    else
        m_viewModel->removeData(m_pendencyData);
    // Runs after the view model has taken the request, so the callback sees the list as that call
    // left it.
    if (m_handled)
        m_handled();
    backEvent();
}

void HVGroupPendencySigleView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}

void HVGroupPendencySigleView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_bar.layout(*this);
    const ui::Rect area = bounds();
    const double side = dp(kReviewAvatarSide);
    m_avatarImageView->setFrame({ (area.width() - side) / 2, dp(kReviewAvatarTop), side, side });
    const ui::Size name = m_nameLabel->sizeThatFits({ 0, 0 });
    m_nameLabel->setFrame(
        { (area.width() - name.width) / 2, m_avatarImageView->frame().maxY() + dp(10), name.width, name.height });
    m_textView->setFrame({ dp(kReviewSideMargin), m_nameLabel->frame().maxY() + dp(20),
        area.width() - 2 * dp(kReviewSideMargin), dp(kReviewTextHeight) });
    // The buttons are pinned to the bottom and share the width with a gap of dp(10). With dp(1) =
    // 1 and a width of 375, reject spans 20 to 182.5 and accept 192.5 to 355.
    const double buttonTop = area.height() - dp(10) - dp(kReviewButtonHeight);
    m_rejectButton->setFrame({ dp(kReviewButtonMargin), buttonTop, area.width() / 2 - dp(5) - dp(kReviewButtonMargin),
        dp(kReviewButtonHeight) });
    m_acceptButton->setFrame({ area.width() / 2 + dp(5), buttonTop, area.width() / 2 - dp(5) - dp(kReviewButtonMargin),
        dp(kReviewButtonHeight) });
}
