#pragma once

#include "os/ui/ReusableView.h"

#include <memory>

namespace ui {

class Label;

// A row of a table view. Its views go into the content view; the text label,
// made on first use, fills the content view less 15 points on the left.
// Main thread.
class TableViewCell : public ListCell {
public:
    using ListCell::ListCell;

    Label& textLabel();

    void layoutSubviews() override;

private:
    std::shared_ptr<Label> m_textLabel;
};

} // namespace ui
