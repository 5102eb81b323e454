#pragma once

#include "os/ui/TableView.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Button;
class Label;

// The page of the system's pickers: a bar with the picker's title and a
// Cancel button (accessibility identifier "PickerCancelButton") over a list
// with one row a name; tapping a row picks it. An empty list says
// "No Items". Main thread.
class PickerListView : public View, public TableViewDataSource, public TableViewDelegate {
public:
    PickerListView(const Rect& frame, const std::string& title, std::vector<std::string> names);

    const std::vector<std::string>& names() const { return m_names; }
    // Called with the index of the tapped row.
    void setPickHandler(std::function<void(size_t)> handler) { m_pick = std::move(handler); }
    void setCancelHandler(std::function<void()> handler) { m_cancel = std::move(handler); }

    void layoutSubviews() override;

    size_t numberOfRowsInSection(TableView& tableView, size_t section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

private:
    std::vector<std::string> m_names;
    std::function<void(size_t)> m_pick;
    std::function<void()> m_cancel;
    std::shared_ptr<Label> m_title;
    std::shared_ptr<Button> m_cancelButton;
    std::shared_ptr<TableView> m_table;
    std::shared_ptr<Label> m_empty;
};

} // namespace ui
