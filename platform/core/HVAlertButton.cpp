/*
 * Implements the alert card's button, which draws its own separator lines and passes a touch to a
 * replaceable block. Each change of colour, width, visibility or frame ends in updateLines, which
 * puts both lines again from the current state.
 */
#include "platform/core/HVAlertButton.h"

#include "platform/core/HVFont.h"

#include "os/ui/Screen.h"

std::shared_ptr<HVAlertButton> HVAlertButton::buttonWithTitle(const std::string& title, Handler handler)
{
    return std::make_shared<HVAlertButton>(title, std::move(handler));
}

HVAlertButton::HVAlertButton(const std::string& title, Handler handler)
    : m_buttonClickedBlock(std::move(handler))
{
    setTitle(title);
    setTitleFont(hv_regularFontOfSize(17));
    setTitleAdjustsFontSizeToFitWidth(true);
    setTitleColor(ui::Color::blackColor());
    setTitleColor(ui::Color::darkGrayColor(), ui::ControlState::Highlighted);
    // The button comes in as the argument, so the action captures nothing; the cast holds because
    // the action is added only to this class.
    addTouchUpInsideAction([](ui::Button& button) {
        auto& self = static_cast<HVAlertButton&>(button);
        // The block may drop the last reference to the button.
        const std::shared_ptr<ui::View> keep = self.weak_from_this().lock();
        // Runs a copy, so the block may call setButtonClickedBlock without destroying itself while
        // running.
        if (Handler block = self.m_buttonClickedBlock)
            block(self);
    });
    updateLines();
}

void HVAlertButton::setLineColor(const ui::Color& color)
{
    m_lineColor = color;
    updateLines();
}

void HVAlertButton::setLineWidth(double width)
{
    m_lineWidth = width;
    updateLines();
}

double HVAlertButton::separatorThickness() const
{
    // At a screen scale of 3 the default is 1/3 point, one pixel.
    return m_lineWidth > 0 ? m_lineWidth : 1 / ui::Screen::mainScreen().scale();
}

void HVAlertButton::setVerticalLineHidden(bool hidden)
{
    m_verticalLineHidden = hidden;
    updateLines();
}

void HVAlertButton::setFrame(const ui::Rect& frame)
{
    // The base goes first: updateLines reads the new bounds.
    ui::Button::setFrame(frame);
    updateLines();
}

void HVAlertButton::updateLines()
{
    // Each hairline fills the strip (0, 0, width, t) or (0, 0, t, height):
    // a line of width t along the strip's middle.
    const double t = separatorThickness();
    const ui::Size size = bounds().size;
    // With size 140 by 44 and t 0.5, the top line runs from (0, 0.25) to (140, 0.25) and the left
    // one from (0.25, 0) to (0.25, 44).
    setLineLayer({ kHorizontalLineName, { { 0, t / 2 }, { size.width, t / 2 } }, m_lineColor, t, false });
    setLineLayer({ kVerticalLineName, { { t / 2, 0 }, { t / 2, size.height } }, m_lineColor, t, m_verticalLineHidden });
}
