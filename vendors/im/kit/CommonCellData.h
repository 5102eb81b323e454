#pragma once

#include <functional>
#include <string>

namespace ui {
class ViewController;
}

namespace vendors::im {

class CommonTableViewCell;

// A row's action as the IM UI kit sends it: to the nearest view controller
// of the cell, with the cell. It answers whether that controller took it, so
// a controller of another kind lets it pass. Make one with
// commonCellSelector.
using CommonCellSelector = std::function<bool(ui::ViewController& controller, CommonTableViewCell& cell)>;

// The selector that calls method on a controller of kind Controller with a
// cell of kind Cell; any other controller or cell does not answer it. The
// caller's translation unit must see both classes whole.
template<class Controller, class Cell>
CommonCellSelector commonCellSelector(void (Controller::*method)(Cell&))
{
    return [method](ui::ViewController& controller, CommonTableViewCell& cell) {
        auto* target = dynamic_cast<Controller*>(&controller);
        auto* argument = dynamic_cast<Cell*>(&cell);
        if (!target || !argument)
            return false;
        (target->*method)(*argument);
        return true;
    };
}

// The IM UI kit's common row data: the tap action of the row and the reuse
// identifier of the cell that shows it. Main thread.
class CommonCellData {
public:
    static constexpr double kDefaultHeight = 44;

    virtual ~CommonCellData() = default;

    virtual double heightOfWidth(double width) const
    {
        (void)width;
        return kDefaultHeight;
    }

    // Sent when the row is tapped; none leaves taps to the table.
    CommonCellSelector cselector;
    std::string reuseId;
};

} // namespace vendors::im
