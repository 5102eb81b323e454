#include "platform/touch_tools/HVBaseInputAccessoryView.h"

#include "platform/core/HVColor.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Label.h"

HVBaseInputAccessoryView::HVBaseInputAccessoryView(const ui::Rect& frame)
    : ui::View(frame)
{
    setupUI();
}

void HVBaseInputAccessoryView::setupUI()
{
    // The bar of the system's keyboard accessory: a light toolbar.
    setBackgroundColor(ui::Color::rgba(0.97, 0.97, 0.97, 1));
    m_label = std::make_shared<ui::Label>();
    m_label->setTextAlignment(ui::TextAlignment::Center);
    addSubview(m_label);
}

void HVBaseInputAccessoryView::setAttributedText(const ui::AttributedString& text)
{
    m_label->setAttributedText(text);
}

void HVBaseInputAccessoryView::setText(const std::string& text, const std::string& subText)
{
    const ui::Color grey = ui::Color::grayColor();
    ui::AttributedString line;
    // The line starts with the text, so its first occurrence is there; a
    // unit that repeats it keeps the secondary style.
    if (!text.empty())
        line.append(text, hv_themeColor(), ui::Font::systemFont(15, ui::FontWeight::Medium));
    line.append("  " + subText, grey, ui::Font::systemFont(13, ui::FontWeight::Medium));
    ui::ParagraphStyle centred;
    centred.alignment = ui::TextAlignment::Center;
    line.setParagraphStyle(centred);
    m_label->setAttributedText(line);
}

void HVBaseInputAccessoryView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_label->setFrame(bounds());
}
