/*
 * Shows the official account's card: title, steps, QR code, name and a copy button. The
 * constructor builds the views and wires two actions. The button copies the account id, reports it
 * and opens WeChat after a delay; a long press on the QR code saves the picture to the photo album
 * and reports the result. Both actions finish later, so their callbacks hold the view by a shared
 * pointer, which means the view must itself be owned by one.
 */
#include "platform/usercenter/HVServiceOfficialView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVViewFrame.h"
#include "platform/core/HVViewLayers.h"

#include "os/foundation/Pasteboard.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "os/foundation/Transcript.h"
#include "os/ui/Application.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/PhotoAlbum.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace {

constexpr const char* kWechatScheme = "weixin://";

std::shared_ptr<ui::Label> officialHeaderLabel(const std::string& text)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(hv_mediumFontOfSize(14));
    label->setTextColor(hv_LightWhiteColor());
    return label;
}

ui::AttributedString officialSteps()
{
    ui::AttributedString text("1.微信搜索“Pellin手游”公众号,关注即可；\n"
                              "2.微信扫一扫下方二维码或长按二维码图片，在微信中打开图片进行识别，关注即可。",
        hv_mediumWhiteColor(), hv_regularFontOfSize(9));
    ui::ParagraphStyle style;
    style.lineSpacing = dp(4);
    text.setParagraphStyle(style);
    return text;
}

} // namespace

HVServiceOfficialView::HVServiceOfficialView()
    : HVServiceOfficialView(ui::Rect())
{
}

HVServiceOfficialView::HVServiceOfficialView(const ui::Rect& frame)
    : ui::ReusableView(frame)
{
    m_contentView = std::make_shared<ui::View>();
    m_contentView->setBackgroundColor(hv_mediumDarkBgColor());
    m_titleLabel = officialHeaderLabel("关注公众号“Pellin手游”联系客服");
    m_contentLabel = std::make_shared<ui::Label>();
    // Zero lines means no limit, so the steps can wrap to the width that layoutSubviews gives
    // them.
    m_contentLabel->setNumberOfLines(0);
    m_contentLabel->setAttributedText(officialSteps());
    m_imageView = std::make_shared<ui::ImageView>();
    m_imageView->setAccessibilityIdentifier("hv_service_qrcode");
    m_imageView->setUserInteractionEnabled(true);
    // The actions capture plain this. A shared pointer would form a cycle, as the view owns the
    // picture and the button that hold the actions, and shared_from_this cannot be used yet inside
    // a constructor.
    m_imageView->addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>(
        [this](ui::GestureRecognizer& recognizer) { longPressEvent(recognizer); }));
    m_nameLabel = officialHeaderLabel("“Pellin手游”公众号");
    m_copyButton = std::make_shared<ui::Button>();
    m_copyButton->setTitle("复制公众号并关注");
    m_copyButton->setTitleFont(hv_regularFontOfSize(10));
    m_copyButton->setTitleColor(hv_LightWhiteColor());
    m_copyButton->setBackgroundColor(hv_themeColor());
    m_copyButton->addTouchUpInsideAction([this](ui::Button&) { officiaButtonEvent(); });
    addSubview(m_contentView);
    m_contentView->addSubview(m_titleLabel);
    m_contentView->addSubview(m_contentLabel);
    m_contentView->addSubview(m_imageView);
    m_contentView->addSubview(m_nameLabel);
    m_contentView->addSubview(m_copyButton);
}

std::string HVServiceOfficialView::officialAccountId()
{
    // The id comes from the settings on each call, so the button copies the value current at the
    // tap.
    return foundation::Settings::shared().stringForKey("platform.wechatOfficialId");
}

void HVServiceOfficialView::setOfficiaURL(const std::string& url)
{
    m_officiaURL = url;
    ui::ImageLoader::shared().setImage(*m_imageView, url);
}

void HVServiceOfficialView::officiaButtonEvent()
{
    const std::string officialId = officialAccountId();
    // The system may give no pasteboard, hence the test. The transcript entry sits inside it, so a
    // record is written only when setString was called.
    if (foundation::Pasteboard* pasteboard = foundation::Pasteboard::general()) {
        pasteboard->setString(officialId);
        foundation::Transcript::shared().record("pasteboard", { { "text", officialId } });
    }
    HVProgressHUD::hv_showSuccess("复制公众号成功！", nullptr);
    // The header stays alive until WeChat has been opened, even when the
    // page is gone by then.
    auto header = std::static_pointer_cast<HVServiceOfficialView>(shared_from_this());
    // The delay leaves the toast on screen for a moment before WeChat comes to the front. The call
    // does not block; the task runs later on the main run loop.
    foundation::RunLoop::main().postAfter(
        std::chrono::milliseconds(kOpenWechatDelayMs), [header] { header->openWechat(); });
}

void HVServiceOfficialView::openWechat()
{
    ui::Application& application = ui::Application::shared();
    // WeChat is looked for only now, after the copy, so on a device without it the id has still
    // been through the copy step and only the warning follows.
    if (application.canOpenURL(kWechatScheme))
        application.openURL(kWechatScheme);
    else
        HVProgressHUD::hv_showWarn("您的设备未安装微信!", nullptr);
}

void HVServiceOfficialView::longPressEvent(ui::GestureRecognizer& recognizer)
{
    // One long press reports several states as it begins, moves and ends. Acting on Began alone
    // saves the picture once for each press.
    if (recognizer.state() != ui::GestureRecognizerState::Began)
        return;
    // A press before the picture has arrived saves nothing and reports the
    // failure, as a refused save does.
    auto header = std::static_pointer_cast<HVServiceOfficialView>(shared_from_this());
    ui::imageWriteToSavedPhotosAlbum(m_imageView->image(),
        [header](const std::string& error) { header->imageDidFinishSavingWithError(error); });
}

void HVServiceOfficialView::imageDidFinishSavingWithError(const std::string& error)
{
    // An empty error text is the sign of success; any other text gives the failure toast, and its
    // content is not shown.
    if (!error.empty())
        HVProgressHUD::hv_showError("保存失败！", nullptr);
    else
        HVProgressHUD::hv_showSuccess("保存成功，请前往相册查看！", nullptr);
}

void HVServiceOfficialView::layoutSubviews()
{
    ui::ReusableView::layoutSubviews();
    const ui::Size size = bounds().size;
    // The card is inset by 16dp on both sides: a view 375dp wide gives a card of 343dp. The views
    // below are placed in the card's coordinates, so they are centred on contentWidth and not on
    // the width of the whole view.
    m_contentView->setFrame(ui::Rect(dp(16), 0, size.width - dp(32), size.height));
    hv_addRoundedCorners(*m_contentView, ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
    const double contentWidth = hv_width(*m_contentView);

    // The title is measured first because the rest hangs on it: its width limits the steps and its
    // left edge places the picture. With a title 220dp wide, the steps wrap at 200dp.
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(contentWidth - dp(20), 0));
    m_titleLabel->setFrame(ui::Rect((contentWidth - title.width) / 2, dp(16), title.width, title.height));
    // The steps wrap to the title's width, a little narrower than the card.
    const ui::Size steps = m_contentLabel->sizeThatFits(ui::Size(title.width - dp(20), 0));
    m_contentLabel->setFrame(
        ui::Rect((contentWidth - steps.width) / 2, hv_bottom(*m_titleLabel) + dp(10), steps.width, steps.height));
    m_imageView->setFrame(ui::Rect(hv_left(*m_titleLabel), hv_bottom(*m_contentLabel) + dp(10), dp(55), dp(55)));

    // The name is measured without a limit and lines up with the top of the picture, 20dp to its
    // right.
    const ui::Size name = m_nameLabel->sizeThatFits(ui::Size(0, 0));
    m_nameLabel->setFrame(ui::Rect(hv_right(*m_imageView) + dp(20), hv_top(*m_imageView), name.width, name.height));
    // Subtracting 50dp, half of the button's width, from the centre of the name puts the button
    // centred below it.
    m_copyButton->setFrame(
        ui::Rect(hv_centerX(*m_nameLabel) - dp(50), hv_bottom(*m_nameLabel) + dp(10), dp(100), dp(25)));
    // The radius is half of the 25dp height, which makes the button's ends fully round; a change
    // of height needs a new radius.
    hv_addRoundedCorners(*m_copyButton, ui::kRectCornerAll, ui::Size(dp(12.5), dp(12.5)));
}
