#pragma once

#include "os/ui/CollectionView.h"
#include "os/ui/View.h"

#include <memory>
#include <vector>

class HVVoiceApplyInfoModel;
class HVVoiceRoomViewsModel;

namespace ui {
class Label;
}

// The owner's microphone-request panel "上麦申请": one row per listener in
// the room with a pending seat request, each with "同意", which accepts the
// request through the view model. There is no reject; the list changes only
// when it is reloaded. The room screen shows it as a bottom panel. Main
// thread.
class HVVoiceApplyView : public ui::View, private ui::CollectionViewDataSource, private ui::CollectionViewDelegate {
public:
    HVVoiceApplyView();

    const std::shared_ptr<HVVoiceRoomViewsModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<HVVoiceRoomViewsModel> viewModel) { m_viewModel = std::move(viewModel); }
    // Reads the requests from the view model again and reloads the rows.
    void relodLoadList();

    const std::vector<std::shared_ptr<HVVoiceApplyInfoModel>>& dataSource() const { return m_dataSource; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    void layoutSubviews() override;

private:
    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;
    void accept(const std::shared_ptr<HVVoiceApplyInfoModel>& applyInfo);

    std::shared_ptr<HVVoiceRoomViewsModel> m_viewModel;
    std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> m_dataSource;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
