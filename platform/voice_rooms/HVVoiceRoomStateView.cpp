/*
 * Shows a title, a picture, two texts and a button whose wording depends on a numeric application
 * state. Setting the state looks up the texts and the colour, fills the labels and asks for a new
 * layout, because the positions depend on the text heights. The two buttons lead out of the view:
 * one pops a page through the user controller, the other calls the delegate.
 */
#include "platform/voice_rooms/HVVoiceRoomStateView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The system's teal, in which "审核中" stands.
const ui::Color kVoiceStateTealColor = ui::Color::rgba(48.0 / 255, 176.0 / 255, 199.0 / 255);
constexpr const char* kVoiceApplyDetail = "立即申请开通语音房，和您的队员一起语音畅聊";

// The members point at string literals, so the struct can be returned and copied without owning
// anything.
struct VoiceStateTexts {
    const char* title;
    const char* text;
    const char* detail;
    const char* button;
};

// Each case fills all four members, with "" where nothing is to show, so none of the pointers is
// null when setState hands them to the labels.
VoiceStateTexts voiceStateTextsOf(int64_t state)
{
    switch (state) {
    case 0:
        return { "语音房申请", "您还没有开通语音房权限", kVoiceApplyDetail, "立即申请" };
    case 2:
        // The button text can be empty because setState hides the button in this state.
        return { "语音房申请审核", "审核中", "官方审核人员正在没日没夜的审核，请耐心等待", "" };
    case 3:
        return { "语音房申请审核", "审核失败", kVoiceApplyDetail, "重新申请" };
    default:
        return { "", "", "", "" };
    }
}

ui::Color voiceStateTextColourOf(int64_t state)
{
    // Applies to the middle text alone; the detail text keeps the colour given at construction.
    switch (state) {
    case 2:
        return kVoiceStateTealColor;
    case 3:
        return ui::Color::systemRedColor();
    default:
        return hv_LightWhiteColor();
    }
}

std::shared_ptr<ui::Label> voiceStateLabel(const ui::Font& font, const ui::Color& colour)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(ui::TextAlignment::Center);
    // Zero lines means no limit, so long text wraps and its height has to be measured at layout.
    label->setNumberOfLines(0);
    return label;
}

} // namespace

// Builds the views without any wording. The texts stay empty until setState runs, even though
// m_state already starts at 0.
HVVoiceRoomStateView::HVVoiceRoomStateView()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("");
    m_imageView = std::make_shared<ui::ImageView>();
    m_imageView->setImage(hv_imagePathForResource("voice_house"));
    m_textLabel = voiceStateLabel(hv_regularFontOfSize(16), hv_LightWhiteColor());
    m_detailTextLabel = voiceStateLabel(hv_regularFontOfSize(12), hv_LightWhiteColor());
    m_doneButton = std::make_shared<ui::Button>();
    m_doneButton->setTitleFont(hv_mediumFontOfSize(14));
    // A plain button's title is white.
    m_doneButton->setTitleColor(ui::Color::whiteColor());
    m_doneButton->setBackgroundColor(hv_themeColor());
    m_doneButton->setCornerRadius(dp(20));
    m_doneButton->setClipsToBounds(true);
    m_doneButton->addTouchUpInsideAction([this](ui::Button&) { doneButtonEvent(); });
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_backButton, m_titleLabel, m_imageView, m_textLabel, m_detailTextLabel, m_doneButton })
        addSubview(view);
}

// There is no early return for an unchanged value: the first setState(0) equals the initial state
// and still has to fill the texts.
void HVVoiceRoomStateView::setState(int64_t state)
{
    m_state = state;
    const VoiceStateTexts texts = voiceStateTextsOf(state);
    m_titleLabel->setText(texts.title);
    m_textLabel->setText(texts.text);
    m_textLabel->setTextColor(voiceStateTextColourOf(state));
    m_detailTextLabel->setText(texts.detail);
    m_doneButton->setTitle(texts.button);
    m_doneButton->setHidden(state == 2);
    setNeedsLayout();
}

void HVVoiceRoomStateView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().width();
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    // The back button's frame is set first because the title is laid out in relation to it.
    hvform::layoutTitle(*m_titleLabel, *m_backButton, width);
    const double titleBottom = m_titleLabel->frame().maxY();
    // Without a picture the size is zero, and the texts simply move up.
    const ui::Size image = m_imageView->image() ? m_imageView->image()->size() : ui::Size();
    m_imageView->setFrame(ui::Rect((width - image.width) / 2, titleBottom + dp(30), image.width, image.height));
    const double textWidth = std::max(0.0, width - dp(40));
    double top = m_imageView->frame().maxY() + dp(16);
    // The views are stacked, each from the bottom of the one before. With the picture ending at
    // 200, a text 20 high runs from 216 to 236, a detail 17 high from 246 to 263, and the button
    // starts at 303.
    for (const auto& [label, gap] : { std::pair { m_textLabel, 0.0 }, std::pair { m_detailTextLabel, dp(10) } }) {
        const ui::Size size = label->sizeThatFits(ui::Size(textWidth, 0));
        label->setFrame(ui::Rect((width - size.width) / 2, top + gap, size.width, size.height));
        top = label->frame().maxY();
    }
    // Placed in state 2 as well, where it is hidden, so it needs no special case.
    m_doneButton->setFrame(ui::Rect((width - dp(120)) / 2, top + dp(40), dp(120), dp(40)));
}

void HVVoiceRoomStateView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVVoiceRoomStateView::doneButtonEvent()
{
    // Without a delegate the tap does nothing.
    if (m_delegate)
        m_delegate->voiceRoomStateViewApply(*this);
}
