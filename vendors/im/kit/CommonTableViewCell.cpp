/*
 * Keeps one row's data in a reusable cell and routes the row's actions up the responder chain.
 * Filling the cell decides whether the tap recognizer is attached. A tap outside any button then
 * reaches didTapOnCell, which selects the row and runs the data's action on the nearest view
 * controller. The touch overrides work apart from this and only switch the background highlight.
 */
#include "vendors/im/kit/CommonTableViewCell.h"

#include "vendors/im/kit/CommonCellData.h"

#include "os/ui/Button.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/ViewController.h"

namespace vendors::im {

CommonTableViewCell::CommonTableViewCell()
    : m_tap(std::make_shared<ui::TapGestureRecognizer>())
{
    // The recognizer lives as long as this cell, which owns it.
    // Buttons in the cell keep their taps; the row's action is for the rest.
    m_tap->setCancelsTouchesInView(false);
    m_tap->setAction([this](ui::GestureRecognizer& tap) {
        if (tap.state() != ui::GestureRecognizerState::Ended)
            return;
        // Climbs from the touched view to the cell; a button on that path ends the row's tap. The
        // button still receives its touch, so without this walk one press could run both actions.
        for (const ui::View* hit = hitTest(tap.locationInView(this), nullptr); hit && hit != this;
             hit = hit->superview()) {
            if (dynamic_cast<const ui::Button*>(hit))
                return;
        }
        didTapOnCell();
    });
}

CommonTableViewCell::~CommonTableViewCell() = default;

void CommonTableViewCell::fillWithData(std::shared_ptr<CommonCellData> data)
{
    m_data = std::move(data);
    // Taken off on every fill, so a reused cell does not keep the tap of an earlier row that had
    // an action.
    removeGestureRecognizer(m_tap.get());
    if (m_data && m_data->cselector)
        addGestureRecognizer(m_tap);
}

ui::ViewController* CommonTableViewCell::nearestViewController() const
{
    for (ui::Responder* responder = nextResponder(); responder; responder = responder->nextResponder()) {
        if (auto* controller = dynamic_cast<ui::ViewController*>(responder))
            return controller;
    }
    return nullptr;
}

bool CommonTableViewCell::sendToViewController(const CommonCellSelector& selector)
{
    if (!selector)
        return false;
    ui::ViewController* controller = nearestViewController();
    return controller && selector(*controller, *this);
}

void CommonTableViewCell::didTapOnCell()
{
    if (!m_data || !m_data->cselector)
        return;
    setSelected(true);
    // Held for the call: the action may reload the table that shows it.
    const std::shared_ptr<CommonCellData> data = m_data;
    if (ui::ViewController* controller = nearestViewController())
        data->cselector(*controller, *this);
}

void CommonTableViewCell::setHighlighted(bool highlighted)
{
    // A repeated call changes nothing, so a second touch cannot save the grey as the colour to
    // restore. Only switching on asks m_changeColorWhenTouched, so a highlight already shown still
    // ends if the flag is cleared during the touch.
    if (highlighted == m_highlighted || (highlighted && !m_changeColorWhenTouched))
        return;
    m_highlighted = highlighted;
    if (highlighted) {
        m_backgroundBeforeHighlight = backgroundColor();
        setBackgroundColor(ui::Color::colorWithWhite(kHighlightWhite));
    } else {
        setBackgroundColor(m_backgroundBeforeHighlight);
    }
}

void CommonTableViewCell::touchesBegan(const ui::TouchSet& touches, const ui::Event* event)
{
    setHighlighted(true);
    ui::TableViewCell::touchesBegan(touches, event);
}

void CommonTableViewCell::touchesEnded(const ui::TouchSet& touches, const ui::Event* event)
{
    setHighlighted(false);
    ui::TableViewCell::touchesEnded(touches, event);
}

void CommonTableViewCell::touchesCancelled(const ui::TouchSet& touches, const ui::Event* event)
{
    setHighlighted(false);
    ui::TableViewCell::touchesCancelled(touches, event);
}

} // namespace vendors::im
