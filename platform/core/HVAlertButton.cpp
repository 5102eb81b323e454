#include "platform/core/HVAlertButton.h"

#include "platform/core/HVFont.h"

#include "os/ui/Screen.h"

std::shared_ptr<HVAlertButton> HVAlertButton::buttonWithTitle(const std::string& title, ClickedBlock handler)
{
    return std::make_shared<HVAlertButton>(title, std::move(handler));
}

HVAlertButton::HVAlertButton(const std::string& title, ClickedBlock handler)
    : m_clicked(std::move(handler))
{
    setTitle(title);
    setTitleFont(hv_regularFontOfSize(17));
    setTitleAdjustsFontSizeToFitWidth(true);
    setTitleColor(ui::Color::blackColor());
    setTitleColor(ui::Color::darkGrayColor(), ui::ControlState::Highlighted);
    addTouchUpInsideAction([](ui::Button& button) {
        auto& self = static_cast<HVAlertButton&>(button);
        // The block may release the card that holds this button.
        ClickedBlock block = self.m_clicked;
        if (block)
            block(self);
    });
    setLineLayer({ kHorizontalLineName, {}, m_lineColor, effectiveLineWidth(), false });
    setLineLayer({ kVerticalLineName, {}, m_lineColor, effectiveLineWidth(), true });
}

void HVAlertButton::setLineColor(const ui::Color& color)
{
    m_lineColor = color;
    lineLayer(kHorizontalLineName)->color = color;
    lineLayer(kVerticalLineName)->color = color;
}

void HVAlertButton::setLineWidth(double width)
{
    m_lineWidth = width;
    layOutLines();
}

double HVAlertButton::effectiveLineWidth() const
{
    return m_lineWidth > 0 ? m_lineWidth : 1 / ui::Screen::mainScreen().scale();
}

const ui::LineLayer& HVAlertButton::horizontalLine() const
{
    return *const_cast<HVAlertButton*>(this)->lineLayer(kHorizontalLineName);
}

const ui::LineLayer& HVAlertButton::verticalLine() const
{
    return *const_cast<HVAlertButton*>(this)->lineLayer(kVerticalLineName);
}

void HVAlertButton::setVerticalLineHidden(bool hidden)
{
    lineLayer(kVerticalLineName)->hidden = hidden;
}

void HVAlertButton::setFrame(const ui::Rect& frame)
{
    ui::Button::setFrame(frame);
    layOutLines();
}

void HVAlertButton::layoutSubviews()
{
    ui::Button::layoutSubviews();
    layOutLines();
}

// The hairlines are strokes of thickness t along the rectangles
// (0, 0, width, t) and (0, 0, t, height).
void HVAlertButton::layOutLines()
{
    const double t = effectiveLineWidth();
    const ui::Size size = bounds().size;
    ui::LineLayer* top = lineLayer(kHorizontalLineName);
    top->points = { { 0, t / 2 }, { size.width, t / 2 } };
    top->width = t;
    ui::LineLayer* left = lineLayer(kVerticalLineName);
    left->points = { { t / 2, 0 }, { t / 2, size.height } };
    left->width = t;
}
