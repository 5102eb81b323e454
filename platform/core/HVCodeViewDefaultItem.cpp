/*
 * Shows the box as a label over its full area with a thin line at the bottom, passing each stored
 * value on to these two subviews as it changes.
 */
#include "platform/core/HVCodeViewDefaultItem.h"

HVCodeViewDefaultItem::HVCodeViewDefaultItem()
{
    m_label->setFont(ui::Font::boldSystemFont(20));
    m_label->setTextColor(ui::Color::blackColor());
    m_label->setTextAlignment(ui::TextAlignment::Center);
    m_label->setAccessibilityIdentifier("label");
    m_line->setAccessibilityIdentifier("line");
    addSubview(m_label);
    addSubview(m_line);
    colourLine();
}

void HVCodeViewDefaultItem::setLineNormalColor(const ui::Color& color)
{
    m_lineNormalColor = color;
    colourLine();
}

void HVCodeViewDefaultItem::setLineActivatedColor(const ui::Color& color)
{
    m_lineActivatedColor = color;
    colourLine();
}

void HVCodeViewDefaultItem::setActivated(bool activated)
{
    // The base has to store the flag first, because colourLine reads it back through activated().
    HVCodeViewItem::setActivated(activated);
    colourLine();
}

void HVCodeViewDefaultItem::setText(const std::string& text)
{
    HVCodeViewItem::setText(text);
    m_label->setText(text);
}

void HVCodeViewDefaultItem::layoutSubviews()
{
    const ui::Size size = bounds().size;
    m_label->setFrame(ui::Rect(0, 0, size.width, size.height));
    // The line takes the last point of the height: in a box 44 high it sits at y 43, within the
    // label's frame.
    m_line->setFrame(ui::Rect(0, size.height - 1, size.width, 1));
}

void HVCodeViewDefaultItem::colourLine()
{
    m_line->setBackgroundColor(activated() ? m_lineActivatedColor : m_lineNormalColor);
}
