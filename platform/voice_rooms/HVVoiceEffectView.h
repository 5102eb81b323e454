#pragma once

#include "os/ui/TableView.h"
#include "os/ui/View.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {
class Label;
}

class HVVoiceRoomViewModel;

// One row of the voice-effect panel: its kind (0 microphone, 1 silence all
// others, 2 ear monitor, 3 capture volume, 4 voice changer, 5 reverb) and
// its height in points.
class HVVoiceEffectItem {
public:
    double cellHeight = 0;
    int64_t itemType = 0;
};

// The voice-room panel "音效设置": switches for the microphone, silencing
// everybody else and the ear monitor, the capture volume slider and the
// voice-changer and reverb presets. It keeps no settings of its own: each
// row reads the room view model when it is handed out and writes every
// change straight back to it (or runs the picked preset's action). Without
// a room view model the rows show their titles and nothing else, and their
// controls call nothing.
//
// The room screen makes it, sets the room view model and shows it as a
// bottom panel. Main thread; made as a shared object.
class HVVoiceEffectView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    enum ItemType : int64_t {
        kItemMicrophone = 0,
        kItemMuteAll = 1,
        kItemEarMonitor = 2,
        kItemVolume = 3,
        kItemVoiceChanger = 4,
        kItemReverb = 5,
    };

    HVVoiceEffectView();
    explicit HVVoiceEffectView(const ui::Rect& frame);

    // The six rows, built on first read with their scaled heights.
    const std::vector<std::shared_ptr<HVVoiceEffectItem>>& dataSource();
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    // Held for the panel's life. Setting it reloads every row.
    const std::shared_ptr<HVVoiceRoomViewModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<HVVoiceRoomViewModel> viewModel);

    size_t numberOfRowsInSection(ui::TableView& tableView, size_t section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    void constructViewHierarchy();
    std::shared_ptr<ui::TableViewCell> switchRow(ui::TableView& tableView, const ui::IndexPath& indexPath, int64_t type);
    std::shared_ptr<ui::TableViewCell> volumeRow(ui::TableView& tableView, const ui::IndexPath& indexPath);
    std::shared_ptr<ui::TableViewCell> presetRow(ui::TableView& tableView, const ui::IndexPath& indexPath, int64_t type);

    std::vector<std::shared_ptr<HVVoiceEffectItem>> m_dataSource;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<HVVoiceRoomViewModel> m_viewModel;
};
