/*
 * Shows one notice as a panel page with a back button, a title and a read-only text view. The
 * views are built once, setModel refills them, and layout works downwards from the button.
 */
#include "platform/usercenter/HVNoticeDetailView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextView.h"

HVNoticeDetailView::HVNoticeDetailView()
{
    setBackgroundColor(hv_themeBgColor());
    m_backButton = hvform::backButton([this] { backEvent(); });
    m_titleLabel = hvform::titleLabel("");
    m_textView = std::make_shared<ui::TextView>();
    m_textView->setEditable(false);
    m_textView->setBackgroundColor(ui::Color::clearColor());
    m_textView->setTintColor(hv_themeColor());
    addSubview(m_backButton);
    addSubview(m_titleLabel);
    addSubview(m_textView);
}

void HVNoticeDetailView::setModel(std::shared_ptr<HVNoticeModel> model)
{
    m_model = std::move(model);
    // A null model empties both the title and the text.
    m_titleLabel->setText(m_model ? m_model->name : std::string());
    m_textView->setAttributedText(
        ui::AttributedString(m_model ? m_model->content : std::string(), hv_LightWhiteColor(), hv_regularFontOfSize(14)));
    // The title's frame depends on its text, so new text needs a new layout.
    setNeedsLayout();
}

void HVNoticeDetailView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_backButton->setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    const ui::Size title = m_titleLabel->sizeThatFits(ui::Size(0, 0));
    // The title is centred on the button's middle, so the button is framed first. If dp changed
    // nothing, a title 20 high would sit at y 25 and the text would start at 65.
    m_titleLabel->setFrame(ui::Rect(
        (size.width - title.width) / 2, m_backButton->frame().midY() - title.height / 2, title.width, title.height));
    const double top = m_titleLabel->frame().maxY() + dp(20);
    m_textView->setFrame(ui::Rect(dp(16), top, size.width - dp(32), size.height - top));
}

void HVNoticeDetailView::backEvent()
{
    // This pops whichever page is on top of the controller's stack; without a controller the tap
    // does nothing.
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}
