/*
 * Fills a table with the effect rows and ties each to the room view model. dataSource() fixes the
 * order and kinds of the rows; cellForRowAtIndexPath picks the builder for a kind, and the builder
 * dequeues a cell, loads it from the model and installs a callback that writes back. Cells are
 * reused between rows, so a builder sets everything the row shows, also when there is no model.
 * Setting the model reloads the table, which runs the builders again.
 */
#include "platform/voice_rooms/HVVoiceEffectView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVViewLayers.h"
#include "platform/voice_rooms/HVVoiceEffectScrollCell.h"
#include "platform/voice_rooms/HVVoiceEffectSliderCell.h"
#include "platform/voice_rooms/HVVoiceEffectSwitchCell.h"
#include "platform/voice_rooms/HVVoiceEffectViewModel.h"
#include "platform/voice_rooms/HVVoiceRoomViewModel.h"

#include "os/ui/Label.h"
#include "os/ui/Switch.h"

namespace {

const char* effectRowTitle(int64_t type)
{
    switch (type) {
    case HVVoiceEffectView::kItemMicrophone:
        return "麦克风";
    case HVVoiceEffectView::kItemMuteAll:
        return "静音";
    case HVVoiceEffectView::kItemEarMonitor:
        return "耳返";
    case HVVoiceEffectView::kItemVolume:
        return "音量";
    case HVVoiceEffectView::kItemVoiceChanger:
        return "变声";
    default:
        return "混声";
    }
}

// A row's cell of its kind, with the row's title set; null when the table
// has none.
template<class Cell>
std::shared_ptr<Cell> dequeueEffectRow(ui::TableView& tableView, const ui::IndexPath& indexPath, int64_t type)
{
    // The cast gives null both for a missing cell and for one of another class, so callers have
    // one condition to test.
    auto cell = std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCell(Cell::kReuseIdentifier, indexPath));
    if (!cell)
        return nullptr;
    cell->titleLabel()->setText(effectRowTitle(type));
    // A reused cell still has the frames of its former title, and the new one may be wider.
    cell->setNeedsLayout();
    return cell;
}

} // namespace

HVVoiceEffectView::HVVoiceEffectView()
    : HVVoiceEffectView(ui::Rect())
{
}

HVVoiceEffectView::HVVoiceEffectView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::blackColor());
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setText("音效设置");
    m_titleLabel->setTextColor(hv_LightWhiteColor());
    m_titleLabel->setFont(hv_mediumFontOfSize(14));
    m_tableView = std::make_shared<ui::TableView>(ui::Rect(), ui::TableViewStyle::Plain);
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->registerClass<HVVoiceEffectSwitchCell>(HVVoiceEffectSwitchCell::kReuseIdentifier);
    m_tableView->registerClass<HVVoiceEffectSliderCell>(HVVoiceEffectSliderCell::kReuseIdentifier);
    m_tableView->registerClass<HVVoiceEffectScrollCell>(HVVoiceEffectScrollCell::kReuseIdentifier);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    constructViewHierarchy();
}

void HVVoiceEffectView::constructViewHierarchy()
{
    addSubview(m_titleLabel);
    addSubview(m_tableView);
}

const std::vector<std::shared_ptr<HVVoiceEffectItem>>& HVVoiceEffectView::dataSource()
{
    if (m_dataSource.empty()) {
        // Rows stand in the order of the type values, so row 3 is the volume; the loop needs the
        // enum to stay without gaps.
        for (int64_t type = kItemMicrophone; type <= kItemReverb; ++type) {
            auto item = std::make_shared<HVVoiceEffectItem>();
            item->itemType = type;
            // Four rows of 44 and two of 140 make 456 design points, more than the 200 the room
            // screen gives the whole panel, so the table has to scroll.
            item->cellHeight = dp(type <= kItemVolume ? 44 : 140);
            m_dataSource.push_back(std::move(item));
        }
    }
    return m_dataSource;
}

void HVVoiceEffectView::setViewModel(std::shared_ptr<HVVoiceRoomViewModel> viewModel)
{
    m_viewModel = std::move(viewModel);
    // The model is stored first because the reload reads it through the row builders.
    m_tableView->reloadData();
}

size_t HVVoiceEffectView::numberOfRowsInSection(ui::TableView&, size_t)
{
    return dataSource().size();
}

std::optional<double> HVVoiceEffectView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    const auto& items = dataSource();
    if (indexPath.item >= items.size())
        return std::nullopt;
    return items[indexPath.item]->cellHeight;
}

std::shared_ptr<ui::TableViewCell> HVVoiceEffectView::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    const auto& items = dataSource();
    if (indexPath.item >= items.size())
        return nullptr;
    const int64_t type = items[indexPath.item]->itemType;
    switch (type) {
    case kItemMicrophone:
    case kItemMuteAll:
    case kItemEarMonitor:
        return switchRow(tableView, indexPath, type);
    case kItemVolume:
        return volumeRow(tableView, indexPath);
    default:
        return presetRow(tableView, indexPath, type);
    }
}

std::shared_ptr<ui::TableViewCell> HVVoiceEffectView::switchRow(ui::TableView& tableView,
    const ui::IndexPath& indexPath, int64_t type)
{
    auto cell = dequeueEffectRow<HVVoiceEffectSwitchCell>(tableView, indexPath, type);
    if (!cell)
        return nullptr;
    // A reused cell may still carry another row's state and callback, so both are cleared here and
    // not just left alone.
    if (!m_viewModel) {
        cell->onSwitch()->setOn(false);
        cell->setValueChanged(nullptr);
        return cell;
    }
    // Three types reach this method, so the last branch is the ear monitor.
    const bool on = type == kItemMicrophone ? m_viewModel->voiceMicorphone()
        : type == kItemMuteAll              ? m_viewModel->allRemoteAudioMute()
                                            : m_viewModel->voiceEarMonitor();
    cell->onSwitch()->setOn(on);
    // The callback holds the model weakly, so one left behind in a cell can't prolong the model's
    // life. The type is captured by value and fixes which setting the toggle writes.
    const std::weak_ptr<HVVoiceRoomViewModel> weakModel = m_viewModel;
    cell->setValueChanged([weakModel, type](bool isOn) {
        const auto model = weakModel.lock();
        if (!model)
            return;
        if (type == kItemMicrophone)
            model->setVoiceMicorphone(isOn);
        else if (type == kItemMuteAll)
            model->setAllRemoteAudioMute(isOn);
        else
            model->setVoiceEarMonitor(isOn);
    });
    return cell;
}

std::shared_ptr<ui::TableViewCell> HVVoiceEffectView::volumeRow(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    auto cell = dequeueEffectRow<HVVoiceEffectSliderCell>(tableView, indexPath, kItemVolume);
    if (!cell)
        return nullptr;
    if (!m_viewModel) {
        // setMaxValue also writes "0" into the label, so the label is emptied after it.
        cell->setMaxValue(100, 0, 0);
        cell->progressLabel()->setText("");
        cell->setValueChanged(nullptr);
        return cell;
    }
    cell->setMaxValue(100, 0, static_cast<float>(m_viewModel->captureVolume()));
    const std::weak_ptr<HVVoiceRoomViewModel> weakModel = m_viewModel;
    // Dragging to 59.7 shows 60 and sets the volume to 59.
    cell->setValueChanged([weakModel](float value) {
        // The label rounds to the nearest whole number; the volume is the
        // value cut towards zero.
        if (const auto model = weakModel.lock())
            model->setCaptureVolume(static_cast<int64_t>(value));
    });
    return cell;
}

std::shared_ptr<ui::TableViewCell> HVVoiceEffectView::presetRow(ui::TableView& tableView,
    const ui::IndexPath& indexPath, int64_t type)
{
    auto cell = dequeueEffectRow<HVVoiceEffectScrollCell>(tableView, indexPath, type);
    if (!cell)
        return nullptr;
    std::shared_ptr<HVAudioEffectList> list;
    if (m_viewModel) {
        const auto& effects = m_viewModel->effectViewModel();
        list = type == kItemVoiceChanger ? effects->voiceChangeDataSource() : effects->reverbDataSource();
    }
    // A null list takes away the presets a reused cell showed. Otherwise the cell gets the effect
    // model's own list object, so the selection outlives the cell and is back when the row is
    // handed out again.
    cell->setDataSource(std::move(list));
    return cell;
}

void HVVoiceEffectView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    // The mask follows the bounds of every pass.
    hv_addRoundedCorners(*this, ui::kRectCornerTopLeft | ui::kRectCornerTopRight, { dp(10), dp(10) });
    const ui::Size title = m_titleLabel->sizeThatFits(size);
    m_titleLabel->setFrame({ (size.width - title.width) / 2, dp(10), title.width, title.height });
    // With a title 17 high and dp taken one to one, the table starts at 10 + 17 + 16 = 43 and gets
    // 157 of a 200-high panel; a panel lower than 43 gives it zero height, not a negative one.
    const double top = dp(10) + title.height + dp(16);
    m_tableView->setFrame({ 0, top, size.width, std::max(0.0, size.height - top) });
}
