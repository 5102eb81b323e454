#pragma once

#include "vendors/im/kit/InputFaceView.h"

#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
}

namespace vendors::im {

// One item of the more panel: what it is (`key`, for the code that acts on
// it), its title and its picture's name in the kit's image folder.
struct InputMoreCellData {
    std::string key;
    std::string title;
    std::string image;

    // The kit's four standard items: album, camera, video and file.
    static InputMoreCellData photoData();
    static InputMoreCellData pictureData();
    static InputMoreCellData videoData();
    static InputMoreCellData fileData();

    friend bool operator==(const InputMoreCellData&, const InputMoreCellData&) = default;
};

// One item as the panel shows it: its picture over its title. A listener that
// handles the tap itself sets disableDefaultSelectAction, so the item's own
// action does not run. Main thread.
class InputMoreCell final : public ui::View {
public:
    static constexpr double kWidth = 65;
    static constexpr double kHeight = 85;

    InputMoreCell(const ui::Rect& frame, InputMoreCellData data, const ImKitImageSource& images);

    const InputMoreCellData& data() const { return m_data; }
    const std::shared_ptr<ui::Button>& button() const { return m_button; }
    bool disableDefaultSelectAction = false;

private:
    InputMoreCellData m_data;
    std::shared_ptr<ui::Button> m_button;
    std::shared_ptr<ui::Label> m_title;
};

// The more panel under the input bar: its items in one row from the left,
// each tap reported with the item's cell. setData replaces the items at once.
// Main thread.
class InputMoreView final : public ui::View {
public:
    static constexpr double kHeight = 110;

    InputMoreView(const ui::Rect& frame, ImKitImageSource images);

    void setData(const std::vector<InputMoreCellData>& items);
    void setCellSelected(std::function<void(InputMoreCell&)> selected) { m_selected = std::move(selected); }
    const std::vector<std::shared_ptr<InputMoreCell>>& cells() const { return m_cells; }

private:
    ImKitImageSource m_images;
    std::vector<std::shared_ptr<InputMoreCell>> m_cells;
    std::function<void(InputMoreCell&)> m_selected;
};

} // namespace vendors::im
