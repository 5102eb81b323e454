/*
 * Shows a notice as one attributed string in a read-only text view, so name and content scroll
 * together; setModel fills it and layoutSubviews insets it.
 */
#include "platform/usercenter/HVNoticeCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVUnicode.h"

#include "os/ui/AttributedString.h"
#include "os/ui/TextView.h"

HVNoticeCell::HVNoticeCell()
{
    m_textView = std::make_shared<ui::TextView>();
    m_textView->setEditable(false);
    m_textView->setBackgroundColor(ui::Color::clearColor());
    m_textView->setTintColor(hv_themeColor());
    contentView()->addSubview(m_textView);
}

void HVNoticeCell::setModel(std::shared_ptr<HVNoticeModel> model)
{
    m_model = std::move(model);
    if (!m_model)
        return;
    ui::AttributedString text(m_model->name, hv_LightWhiteColor(), hv_boldFontOfSize(16));
    ui::ParagraphStyle centred;
    centred.alignment = ui::TextAlignment::Center;
    // The style is set before the content is appended, so its range covers the name and leaves the
    // content uncentred.
    text.setParagraphStyle(centred, 0, hvLength(m_model->name));
    text.append("\n\n" + m_model->content, hv_LightWhiteColor(), hv_regularFontOfSize(14));
    m_textView->setAttributedText(text);
}

void HVNoticeCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size size = contentView()->bounds().size;
    // The right inset is the scaled −16, which rounds toward zero.
    const double right = -dp(-16);
    // With a left inset of 17 and a right one of 16, a cell 300 wide leaves 267 for the text.
    m_textView->setFrame(ui::Rect(dp(16), 0, size.width - dp(16) - right, size.height));
}
