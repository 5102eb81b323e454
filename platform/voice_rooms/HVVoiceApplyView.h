#pragma once

#include "platform/voice_rooms/HVVoiceMemberPanel.h"

#include <memory>
#include <vector>

class HVVoiceApplyInfoModel;

namespace ui {
class Label;
}

// The owner's microphone-request panel "上麦申请": one row per listener in
// the room with a pending seat request, each with "同意", which accepts the
// request through the view model. There is no reject; the list changes only
// when it is reloaded. The room screen shows it as a bottom panel. Main
// thread.
class HVVoiceApplyView : public HVVoiceMemberPanel {
public:
    HVVoiceApplyView();

    // Reads the requests from the view model again and reloads the rows.
    void relodLoadList();

    const std::vector<std::shared_ptr<HVVoiceApplyInfoModel>>& dataSource() const { return m_dataSource; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }

    void layoutSubviews() override;

private:
    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void accept(const std::shared_ptr<HVVoiceApplyInfoModel>& applyInfo);

    std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> m_dataSource;
    std::shared_ptr<ui::Label> m_titleLabel;
};
