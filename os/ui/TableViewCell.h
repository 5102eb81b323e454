#pragma once

#include "os/ui/ReusableView.h"

#include <memory>

namespace ui {

class Label;

// A row of a table view. Its views go into the content view; the text label,
// made on first use, fills the content view less 15 points on the left. An
// accessory view, when set, stands at the trailing edge (15 points in,
// centred vertically) and the content view ends before it. While its table
// edits with multiple selection the row shows a round check mark at its
// leading edge, filled in the tint colour while the row is selected, and the
// content view moves right past it. Main thread.
class TableViewCell : public ListCell {
public:
    static constexpr double kAccessoryMargin = 15;
    static constexpr double kCheckmarkSide = 22;
    static constexpr double kCheckmarkWidth = 44;

    using ListCell::ListCell;

    Label& textLabel();

    const std::shared_ptr<View>& accessoryView() const { return m_accessoryView; }
    // Replaces the accessory view; null removes it.
    void setAccessoryView(std::shared_ptr<View> view);

    // Set by the table: whether the row shows its check mark.
    bool showsEditingCheckmark() const { return m_showsCheckmark; }
    void setShowsEditingCheckmark(bool shows);
    void setSelected(bool selected) override;
    // The check mark while it shows; null otherwise.
    const std::shared_ptr<View>& editingCheckmark() const { return m_checkmark; }

    void layoutSubviews() override;

private:
    void updateCheckmark();

    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<View> m_accessoryView;
    std::shared_ptr<View> m_checkmark;
    bool m_showsCheckmark = false;
};

} // namespace ui
