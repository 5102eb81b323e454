#pragma once

#include "vendors/im/kit/CommonCellData.h"

#include "os/ui/Color.h"
#include "os/ui/TableViewCell.h"

#include <memory>

namespace ui {
class TapGestureRecognizer;
class ViewController;
}

namespace vendors::im {

// The IM UI kit's common table cell: it keeps the row data it was filled
// with, listens for taps while the data has a tap action, and on a tap marks
// itself selected and sends the action, with itself, to the nearest view
// controller up its responder chain. While the touch highlight is on (it
// starts on) a touch greys the cell until it lifts. Main thread.
class CommonTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kHighlightWhite = 0.85;

    CommonTableViewCell();
    ~CommonTableViewCell() override;

    virtual void fillWithData(std::shared_ptr<CommonCellData> data);
    const std::shared_ptr<CommonCellData>& data() const { return m_data; }

    bool changeColorWhenTouched() const { return m_changeColorWhenTouched; }
    void setChangeColorWhenTouched(bool change) { m_changeColorWhenTouched = change; }

    // The nearest view controller up the responder chain; null when the
    // cell belongs to none.
    ui::ViewController* nearestViewController() const;
    // Sends a row action (a switch's or a button's) with this cell to the
    // nearest view controller; false when there is none, or it does not
    // answer the action, or the action is empty.
    bool sendToViewController(const CommonCellSelector& selector);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

private:
    void didTapOnCell();
    void setHighlighted(bool highlighted);

    std::shared_ptr<CommonCellData> m_data;
    std::shared_ptr<ui::TapGestureRecognizer> m_tap;
    bool m_changeColorWhenTouched = true;
    bool m_highlighted = false;
    ui::Color m_backgroundBeforeHighlight;
};

} // namespace vendors::im
