#pragma once

#include "os/ui/View.h"

#include <memory>
#include <string>

namespace ui {

// A view that a list makes once and shows again for other rows: cells and
// section headers. The list sets its reuse identifier when it makes it and
// calls prepareForReuse when it takes it out of sight, before handing it out
// again. Main thread.
class ReusableView : public View {
public:
    using View::View;

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Called when the list puts the view aside for reuse; the default does
    // nothing. Whoever hands it out again sets every shown value anew.
    virtual void prepareForReuse() {}

private:
    friend class CellScrollView;

    std::string m_reuseIdentifier;
};

// The part table and collection view cells share: a content view that fills
// the cell, where the cell's own views go, and a selected state.
class ListCell : public ReusableView {
public:
    ListCell() : ListCell(Rect {}) {}
    explicit ListCell(const Rect& frame);

    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }

    void layoutSubviews() override;

private:
    std::shared_ptr<View> m_contentView = std::make_shared<View>();
    bool m_selected = false;
};

} // namespace ui
