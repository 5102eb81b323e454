/*
 * Draws the unopened red packet and takes a share when its button is tapped. The tap starts the
 * spin and sends the request; both outcomes end in receiveAnswered, which stops the spin and,
 * after a take, tells the received handler and swaps the card for the receivers page. m_taking
 * covers the time of the request and holds back a second one. The details link opens the same page
 * without a take and leaves the card beneath it. A tap beside the visible buttons removes the
 * card, though a running request still keeps the object.
 */
#include "platform/im_chat/HVPacketView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/HVPacketInfoView.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/LayerAnimation.h"

#include <algorithm>
#include <numbers>

namespace {

// The arrow of the details link: the picture at 0.6 of its size.
std::shared_ptr<const ui::Image> packetViewShrunkArrow()
{
    auto arrow = hv_imagePathForResource("cell_arrow_right");
    if (!arrow)
        return nullptr;
    // The pixels stay and the scale grows, which shrinks the size in points: 30 pixels at scale 3
    // are 10 points, at scale 3 / 0.6 = 5 they are 6.
    return ui::Image::imageWithPixels(arrow->pixelWidth(), arrow->pixelHeight(), arrow->rgba(), arrow->scale() / 0.6);
}

ui::AttributedString packetViewSenderText(const std::string& name)
{
    ui::AttributedString text;
    // An empty name, which is also what a card without a packet passes, gets one plain phrase
    // instead of a sentence with a gap in it.
    if (name.empty()) {
        text = ui::AttributedString("未知发送人", hv_LightWhiteColor(), hv_regularFontOfSize(10));
    } else {
        text.append("快来领取", hv_LightWhiteColor(), hv_regularFontOfSize(10));
        text.append(name, hv_goldColor(), hv_mediumFontOfSize(11));
        text.append("的福包", hv_LightWhiteColor(), hv_regularFontOfSize(10));
    }
    ui::ParagraphStyle centred;
    centred.alignment = ui::TextAlignment::Center;
    text.setParagraphStyle(centred);
    return text;
}

} // namespace

HVPacketView::HVPacketView()
{
    // The views have to exist before the recognizer does, since tapEvent reads the frames of both
    // buttons.
    setupUI();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& recognizer) {
        tapEvent(recognizer.locationInView(this));
    });
    // The buttons take their own taps; the recognizer only closes the card
    // for taps beside them.
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
}

void HVPacketView::setupUI()
{
    m_packetBgImageView = std::make_shared<ui::ImageView>(hv_imagePathForResource("packet_bj"));
    m_packetBgImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    addSubview(m_packetBgImageView);

    m_openButton = std::make_shared<ui::Button>();
    if (auto open = hv_imagePathForResource("packet_open"))
        m_openButton->setImage(*open);
    // Shown while a take is on its way: openPacket selects the button and receiveAnswered
    // deselects it.
    if (auto taking = hv_imagePathForResource("packet_qb"))
        m_openButton->setImage(*taking, ui::ControlState::Selected);
    m_openButton->addTouchUpInsideAction([this](ui::Button&) { openPacket(); });
    m_openButton->setAccessibilityIdentifier("packet.open");
    addSubview(m_openButton);

    m_blessLabel = std::make_shared<ui::Label>();
    m_blessLabel->setFont(hv_regularFontOfSize(16));
    m_blessLabel->setTextAlignment(ui::TextAlignment::Center);
    m_blessLabel->setNumberOfLines(2);
    m_blessLabel->setTextColor(hv_goldColor());
    addSubview(m_blessLabel);

    m_senderLabel = std::make_shared<ui::Label>();
    m_senderLabel->setNumberOfLines(0);
    addSubview(m_senderLabel);

    m_detailButton = std::make_shared<ui::Button>();
    m_detailButton->setTitle("查看领取详情");
    m_detailButton->setTitleFont(hv_regularFontOfSize(12));
    if (auto arrow = packetViewShrunkArrow())
        m_detailButton->setImage(*arrow);
    hv_setImagePositionWithType(*m_detailButton, 1, 1);
    m_detailButton->addTouchUpInsideAction([this](ui::Button&) { detailButtonEvent(); });
    // Stays hidden until a status with isLog 1 arrives through setStatus.
    m_detailButton->setHidden(true);
    addSubview(m_detailButton);
}

void HVPacketView::setCellData(std::shared_ptr<HVIMPacketCellData> cellData)
{
    m_cellData = std::move(cellData);
    m_blessLabel->setText(m_cellData ? m_cellData->bless_text : "");
    m_senderLabel->setAttributedText(packetViewSenderText(m_cellData ? m_cellData->name : ""));
    // The sender line starts below the blessing, so a change in either text can move or resize the
    // labels.
    setNeedsLayout();
}

void HVPacketView::setStatus(const HVPacketStatus& status)
{
    m_status = status;
    m_detailButton->setHidden(status.isLog != 1);
}

void HVPacketView::layoutSubviews()
{
    layoutUI();
}

void HVPacketView::layoutUI()
{
    const ui::Rect area = bounds();
    // Leaves dp(40) on each side. An area narrower than dp(80) gives 0 here, not a negative width.
    const double width = std::max(0.0, area.width() - dp(80));
    const auto picture = m_packetBgImageView->image();
    // The card keeps the picture's proportions: a picture of 300 by 400 at width 270 becomes 360
    // high. The test also keeps a zero width out of the division; without a usable picture the
    // card is 0 high, at the middle of the area.
    const double height
        = picture && picture->size().width > 0 ? width * picture->size().height / picture->size().width : 0;
    const ui::Rect card(dp(40), area.midY() - height / 2, width, height);
    m_packetBgImageView->setFrame(card);
    // The button's centre lies dp(10) above the middle of the card: its top is dp(35) above and
    // its height dp(50).
    m_openButton->setFrame(ui::Rect(card.midX() - dp(25), card.midY() - dp(35), dp(50), dp(50)));

    const auto centredAt = [&](ui::View& view, double top) {
        const ui::Size fit = view.sizeThatFits(ui::Size(width - dp(20), 0));
        view.setFrame(ui::Rect(card.midX() - fit.width / 2, top, fit.width, fit.height));
    };
    // The button ends dp(15) below the middle, so dp(25) stay free between it and the blessing.
    // The blessing's own height then decides where the sender line goes.
    centredAt(*m_blessLabel, area.midY() + dp(40));
    centredAt(*m_senderLabel, m_blessLabel->frame().maxY() + dp(10));
    // Measured first because the link is placed upwards from the card's bottom edge, so its top
    // depends on its height.
    const ui::Size link = m_detailButton->sizeThatFits(ui::Size(width - dp(20), 0));
    m_detailButton->setFrame(ui::Rect(card.midX() - link.width / 2, card.maxY() - dp(10) - link.height,
        link.width, link.height));
}

void HVPacketView::tapEvent(ui::Point location)
{
    // The location and the frames share the card's coordinates, as both buttons are its direct
    // subviews. A hidden details link does not shield its place: a tap there closes the card.
    for (const ui::View* button : { m_openButton.get(), m_detailButton.get() }) {
        if (!button->isHidden() && button->frame().containsPoint(location))
            return;
    }
    removeFromSuperview();
}

void HVPacketView::openPacket()
{
    // One take at a time: a second tap while the first is on its way would
    // ask the platform for the packet twice.
    if (m_taking)
        return;
    m_openButton->setSelected(true);
    startRotationAnimationWithView(*m_openButton);
    receivePacket();
}

// The card must already be owned by a shared pointer, as openPacketCard makes it, because
// shared_from_this is used below. A missing message, user, packet or imei is sent as an empty
// string.
void HVPacketView::receivePacket()
{
    const auto& user = HVGlobal::global().userInfo();
    const auto& message = m_cellData ? m_cellData->innerMessage : nullptr;
    HVParameters parameters = { { "groupId", message ? message->groupID : "" },
        { "userId", user ? user->userId : "" }, { "packetsId", m_cellData ? m_cellData->packet_id : "" },
        { "imei", HVConfigure::imei().value_or("") } };
    // Set before the request goes out, so that the answer is what clears it, however early it
    // comes.
    m_taking = true;
    // The request keeps the card until it is answered, so that a take that
    // ends after the card was closed still reaches the received handler.
    auto card = std::static_pointer_cast<HVPacketView>(shared_from_this());
    HVNetworkHelper::requestReceivePackeWithParameters(parameters,
        [card](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // Starts at 0, so a refusal, data that is no object and a missing key all count as not
            // taken. Only a value of exactly 1 is a take.
            int64_t received = 0;
            if (success && data.is_object() && data.contains("isReceive"))
                hvMapInteger(data, "isReceive", received);
            card->receiveAnswered(received == 1);
        },
        [card](const HVError&) { card->receiveAnswered(false); });
}

void HVPacketView::receiveAnswered(bool taken)
{
    // Cleared on failure too, so that the player can tap the button again.
    m_taking = false;
    m_openButton->setSelected(false);
    endRotationAnimationWithView(*m_openButton);
    if (!taken)
        return;
    // Runs before the superview is looked at, so a packet whose card was closed meanwhile is still
    // reported as taken.
    if (m_receivedBlock)
        m_receivedBlock(1);
    // A card the player already closed opens no page.
    if (superview()) {
        // The page has to open before the card goes, because it is added to the card's superview,
        // which is gone after the removal.
        enterToPacketDetailView();
        removeFromSuperview();
    }
}

void HVPacketView::detailButtonEvent()
{
    // The card is not removed here, so it is there again when the receivers page closes.
    enterToPacketDetailView();
}

void HVPacketView::enterToPacketDetailView()
{
    ui::View* parent = superview();
    if (!parent)
        return;
    auto page = HVPacketInfoView::showInView(*parent, m_cellData);
    // The card's own size, which is its superview's bounds as the opener
    // lays it.
    page->setFrame(ui::Rect(0, 0, bounds().width(), bounds().height()));
}

void HVPacketView::startRotationAnimationWithView(ui::View& view)
{
    ui::BasicAnimation spin;
    // Half a turn about the vertical axis in 0.6 seconds and the same way back, so one round takes
    // 1.2 seconds. It repeats until endRotationAnimationWithView removes it.
    spin.keyPath = ui::kLayerKeyPathRotationY;
    spin.toValue = static_cast<float>(std::numbers::pi);
    spin.duration = 0.6;
    spin.autoreverses = true;
    spin.cumulative = false;
    spin.timingFunction = ui::AnimationCurve::Linear;
    spin.repeatCount = ui::kLayerAnimationRepeatForever;
    (void)ui::addLayerAnimation(view, spin, kRotationAnimationKey);
    // Half the width toward the viewer, so that the turn shows depth.
    view.setZPosition(view.bounds().width() / 2);
}

void HVPacketView::endRotationAnimationWithView(ui::View& view)
{
    // Finds the animation by the key it was added under, so both methods must use the same one.
    ui::removeLayerAnimation(view, kRotationAnimationKey);
}
