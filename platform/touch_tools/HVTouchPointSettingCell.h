#pragma once

#include "os/ui/TableViewCell.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HVBaseInputAccessoryView;
class HVTouchPoint;
namespace ui {
class Button;
class Label;
class TextField;
}

// One row of a point plan's point list: the point's number and three fields
// for its tap count ("次"), tap duration and tap interval ("毫秒"), each
// showing the current value as its placeholder, typed on a decimal keypad
// with a bar over the keyboard that previews the text and its unit. When a
// field stops being edited, a text of digits and "." sets the value to its
// integer part (saturated) and the field empties again; any other text
// leaves the value. The side button shows the move marker, or in delete
// mode deletes the row's point through the delete block. Main thread.
class HVTouchPointSettingCell : public ui::TableViewCell {
public:
    enum Field : size_t { TapNumbers = 0, TapDuration = 1, TapInterval = 2 };

    HVTouchPointSettingCell();

    // The point the row edits (shared with the plan) and its index.
    void setPoint(const std::shared_ptr<HVTouchPoint>& point, size_t index);
    const std::shared_ptr<HVTouchPoint>& point() const { return m_point; }
    size_t index() const { return m_index; }
    void setEditting(bool editting);
    bool isEditting() const { return m_editting; }
    // Called with the row's index by the side button in delete mode.
    void setDeleteBlock(std::function<void(size_t index)> block) { m_deleteBlock = std::move(block); }

    const std::shared_ptr<ui::Label>& numberLabel() const { return m_numberLabel; }
    const std::shared_ptr<ui::TextField>& textField(Field field) const { return m_fields[field]; }
    const std::shared_ptr<ui::Button>& sideButton() const { return m_sideButton; }
    // The bar shown over the keyboard while a field is edited.
    const std::shared_ptr<HVBaseInputAccessoryView>& accessoryView() const { return m_accessoryView; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void makeField(Field field);
    uint64_t valueOf(Field field) const;
    void showValues();
    void fieldDidBeginEditing(Field field);
    void fieldDidChange(Field field);
    void fieldDidEndEditing(Field field);

    std::shared_ptr<HVTouchPoint> m_point;
    size_t m_index = 0;
    bool m_editting = false;
    std::shared_ptr<ui::Label> m_numberLabel;
    std::array<std::shared_ptr<ui::TextField>, 3> m_fields;
    std::shared_ptr<ui::Button> m_sideButton;
    std::shared_ptr<HVBaseInputAccessoryView> m_accessoryView;
    std::function<void(size_t)> m_deleteBlock;
};
