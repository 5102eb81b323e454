/*
 * Supplies the standard items of the more panel and shows a list of items as a row of cells. Each
 * cell keeps its own copy of the item's data, and a tap on its button hands the whole cell to the
 * panel's callback, where the listener can read the key. Calling setData again discards the old
 * cells and builds new ones.
 */
#include "vendors/im/kit/InputMoreView.h"

#include "vendors/im/kit/ImKitStrings.h"

#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/Label.h"

namespace vendors::im {

namespace {

constexpr double kMoreItemSpacing = 20;
constexpr double kMoreImageSize = 55;

// The title is looked up when the item is made and stored as text, so an existing item keeps the
// title it got then.
InputMoreCellData kitMoreItem(const char* key, const char* titleKey, const char* image)
{
    return { key, ImKitStrings::shared().text(titleKey), image };
}

} // namespace

InputMoreCellData InputMoreCellData::photoData()
{
    return kitMoreItem("photo", "morePhoto", "more_picture");
}

InputMoreCellData InputMoreCellData::pictureData()
{
    return kitMoreItem("picture", "moreCamera", "more_camera");
}

InputMoreCellData InputMoreCellData::videoData()
{
    return kitMoreItem("video", "moreVideo", "more_video");
}

InputMoreCellData InputMoreCellData::fileData()
{
    return kitMoreItem("file", "moreFile", "more_file");
}

InputMoreCell::InputMoreCell(const ui::Rect& frame, InputMoreCellData data, const ImKitImageSource& images)
    : ui::View(frame)
    , m_data(std::move(data))
{
    // Centred across the cell: (65 - 55) / 2 leaves 5 on each side. The title below starts at 55 +
    // 6 = 61 and takes the remaining 24 of the 85.
    m_button = std::make_shared<ui::Button>(ui::Rect((kWidth - kMoreImageSize) / 2, 0, kMoreImageSize, kMoreImageSize));
    // Reads m_data because the `data` parameter has already been moved from.
    m_button->setAccessibilityIdentifier(m_data.key);
    if (auto image = images ? images(m_data.image) : nullptr)
        m_button->setImage(*image);
    m_button->setBackgroundColor(ui::Color::colorWithWhite(1, 0.1));
    m_button->setCornerRadius(8);
    addSubview(m_button);
    m_title = std::make_shared<ui::Label>(ui::Rect(0, kMoreImageSize + 6, kWidth, kHeight - kMoreImageSize - 6));
    m_title->setText(m_data.title);
    m_title->setFont(ui::Font::systemFont(12));
    m_title->setTextColor(ui::Color::colorWithWhite(1, 0.7));
    m_title->setTextAlignment(ui::TextAlignment::Center);
    addSubview(m_title);
}

InputMoreView::InputMoreView(const ui::Rect& frame, ImKitImageSource images)
    : ui::View(frame)
    , m_images(std::move(images))
{
    setBackgroundColor(ui::Color::rgba(0.16, 0.16, 0.17));
}

void InputMoreView::setData(const std::vector<InputMoreCellData>& items)
{
    for (const auto& cell : m_cells)
        cell->removeFromSuperview();
    m_cells.clear();
    // Cells start at x 20 and step by 65 + 20, so they sit at 20, 105, 190 and so on, each 12.5
    // from the top; the row does not wrap.
    double x = kMoreItemSpacing;
    for (const InputMoreCellData& item : items) {
        auto cell = std::make_shared<InputMoreCell>(
            ui::Rect(x, (kHeight - InputMoreCell::kHeight) / 2, InputMoreCell::kWidth, InputMoreCell::kHeight), item,
            m_images);
        // A plain pointer, because a shared one held by the cell's own button would make the cell
        // keep itself alive.
        InputMoreCell* raw = cell.get();
        cell->button()->addTouchUpInsideAction([this, raw](ui::Button&) {
            if (m_selected)
                m_selected(*raw);
        });
        addSubview(cell);
        m_cells.push_back(std::move(cell));
        x += InputMoreCell::kWidth + kMoreItemSpacing;
    }
}

} // namespace vendors::im
