/*
 * Shows one pending group request as a row whose button follows the state of the request.
 * fillWithData ties the row to a shared data object and observes its two flags, and showAnswer
 * redraws the button from them. A press only calls the handler stored in the data; the button
 * changes when a flag does. The observers capture the bare cell pointer, so refilling, reuse and
 * destruction each remove them through stopObserving before the cell lets go of the data.
 */
#include "platform/im_groups/HVGroupPendencyCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/ImKitEntry.h"

#include "vendors/im/kit/GroupPendencyViewModel.h"

#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kPendencyRowAvatarSide = 40;
constexpr double kPendencyRowAvatarCentreY = 30;
constexpr double kPendencyRowGap = 12;
constexpr double kPendencyRowTitleTop = 12;
constexpr double kPendencyRowTitleHeight = 20;
constexpr double kPendencyRowTitleWidth = 120;
constexpr double kPendencyRowWordingHeight = 15;
constexpr double kPendencyRowButtonPadding = 28;
constexpr double kPendencyRowButtonHeight = 28;

std::shared_ptr<const ui::Image> pendencyRowDefaultAvatar()
{
    const auto& image = ImKitEntry::sharedInstance().config().defaultAvatarImage;
    // Null when the configuration has no default avatar.
    return image ? image->imageWithRenderingMode(image->renderingMode()) : nullptr;
}

} // namespace

HVGroupPendencyCell::HVGroupPendencyCell()
{
    setupUI();
}

HVGroupPendencyCell::~HVGroupPendencyCell()
{
    // The data is shared and can outlive the cell; an observer left on it would call into a
    // destroyed object.
    stopObserving();
}

void HVGroupPendencyCell::setupUI()
{
    setBackgroundColor(hv_themeDarkBgColor());
    setTintColor(hv_themeColor());
    m_avatarView = std::make_shared<ui::ImageView>();
    // Half of the side, 20 of 40, makes the avatar a circle.
    m_avatarView->setCornerRadius(kPendencyRowAvatarSide / 2);
    m_avatarView->setClipsToBounds(true);
    m_avatarView->setImage(pendencyRowDefaultAvatar());
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setTextColor(hv_LightWhiteColor());
    m_titleLabel->setFont(ui::Font::systemFont(14, ui::FontWeight::Medium));
    m_addWordingLabel = std::make_shared<ui::Label>();
    m_addWordingLabel->setTextColor(hv_mediumWhiteColor());
    m_addWordingLabel->setFont(ui::Font::systemFont(12));
    contentView()->addSubview(m_avatarView);
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_addWordingLabel);

    m_agreeButton = std::make_shared<ui::Button>();
    m_agreeButton->setTitleFont(ui::Font::systemFont(13));
    if (auto normal = hv_imageWithColor(hv_themeColor()))
        m_agreeButton->setBackgroundImage(*normal);
    // The grey background belongs to the disabled state, so showAnswer only has to disable the
    // button to change its look.
    if (auto disabled = hv_imageWithColor(hv_mediumWhiteColor()))
        m_agreeButton->setBackgroundImage(*disabled, ui::ControlState::Disabled);
    m_agreeButton->setTitleColor(hv_LightWhiteColor());
    m_agreeButton->setTitleColor(hv_LightWhiteColor(), ui::ControlState::Disabled);
    m_agreeButton->setCornerRadius(kPendencyRowButtonHeight / 2);
    m_agreeButton->setClipsToBounds(true);
    m_agreeButton->setAccessibilityIdentifier("pendency.agree");
    m_agreeButton->addTouchUpInsideAction([this](ui::Button&) {
        // The cell owns its button, so it is alive while the button acts.
        agreeClick();
    });
    // As the accessory view, the button gets its size from showAnswer; layoutSubviews places only
    // the content on the left.
    setAccessoryView(m_agreeButton);
}

// The tokens belong to the current m_pendencyData, so this has to run before that pointer is
// replaced or reset.
void HVGroupPendencyCell::stopObserving()
{
    if (!m_pendencyData)
        return;
    m_pendencyData->isAccepted.removeObserver(m_acceptedToken);
    m_pendencyData->isRejected.removeObserver(m_rejectedToken);
}

void HVGroupPendencyCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    stopObserving();
    m_pendencyData.reset();
}

void HVGroupPendencyCell::fillWithData(const std::shared_ptr<vendors::im::GroupPendencyCellData>& data)
{
    // Also needed when the same data is filled in again, which would otherwise leave the earlier
    // observers on it beside the new ones.
    stopObserving();
    m_pendencyData = data;
    if (!data)
        return;
    m_titleLabel->setText(data->title);
    m_addWordingLabel->setText(data->requestMsg);
    // Clears the picture of the row the cell showed before, and stays when the request has no
    // avatar address.
    m_avatarView->setImage(pendencyRowDefaultAvatar());
    if (!data->avatarUrl.empty())
        ui::ImageLoader::shared().setImage(*m_avatarView, data->avatarUrl, hv_imagePathForResource("placeholder_image"));
    // The flags change the moment a page hands the request on; the row
    // shows the answer until the list is reloaded.
    m_acceptedToken = data->isAccepted.observe([this](bool) { showAnswer(); });
    m_rejectedToken = data->isRejected.observe([this](bool) { showAnswer(); });
    setNeedsLayout();
}

void HVGroupPendencyCell::showAnswer()
{
    if (!m_pendencyData)
        return;
    // Acceptance is tested first, so it wins if both flags are set.
    if (m_pendencyData->isAccepted.value()) {
        m_agreeButton->setTitle("已同意");
        m_agreeButton->setEnabled(false);
    } else if (m_pendencyData->isRejected.value()) {
        m_agreeButton->setTitle("已拒绝");
        m_agreeButton->setEnabled(false);
    } else {
        m_agreeButton->setTitle("同意");
        // A reused cell may still be disabled from an answered request.
        m_agreeButton->setEnabled(true);
    }
    // Measured after the title is set, as the titles differ in length: one 26 wide gives a button
    // of 54 by 28.
    const ui::Size title = m_agreeButton->sizeThatFits({ 0, 0 });
    m_agreeButton->setFrame({ 0, 0, title.width + kPendencyRowButtonPadding, kPendencyRowButtonHeight });
    setNeedsLayout();
}

void HVGroupPendencyCell::agreeClick()
{
    // The handler is optional; without one the press has no effect.
    if (m_pendencyData && m_pendencyData->cbuttonSelector)
        m_pendencyData->cbuttonSelector();
}

void HVGroupPendencyCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    // The avatar spans 12 to 52 across and 10 to 50 down, so the texts start at 64. The title
    // fills 12 to 32 and the message 36 to 51.
    m_avatarView->setFrame({ kPendencyRowGap, kPendencyRowAvatarCentreY - kPendencyRowAvatarSide / 2, kPendencyRowAvatarSide, kPendencyRowAvatarSide });
    const double left = m_avatarView->frame().maxX() + kPendencyRowGap;
    m_titleLabel->setFrame({ left, kPendencyRowTitleTop, kPendencyRowTitleWidth, kPendencyRowTitleHeight });
    // The message takes the remaining width: a content view 250 wide leaves 250 − 64 − 12 = 174,
    // and one too narrow gives 0 instead of a negative width.
    m_addWordingLabel->setFrame(
        { left, m_titleLabel->frame().maxY() + 4, std::max(0.0, width - left - kPendencyRowGap), kPendencyRowWordingHeight });
}
