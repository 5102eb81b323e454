#pragma once

#include "platform/voice_rooms/HVAudioEffectModel.h"

#include "os/ui/CollectionView.h"
#include "os/ui/TableViewCell.h"

#include <cstdint>
#include <memory>

namespace ui {
class Label;
}

// A preset row of the voice-effect panel: the title over a horizontal
// scroller of the list's presets. Showing a list highlights its selected
// entry and scrolls it to the left edge (as far as the scroller goes);
// picking another entry runs that entry's action and moves the selection
// to it, while a tap on the selected entry does nothing. A list without a
// selected entry shows with nothing highlighted and is not scrolled.
//
// The row is shared between the changer and reverb rows: each hand-out
// sets the list anew. Main thread.
class HVVoiceEffectScrollCell : public ui::TableViewCell,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceEffectScrollCellReuseIdentify";
    // The highlighted index while the list has none.
    static constexpr int64_t kNoSelection = -1;

    HVVoiceEffectScrollCell();

    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    int64_t currentSelect() const { return m_currentSelect; }
    void setCurrentSelect(int64_t index) { m_currentSelect = index; }
    const std::shared_ptr<HVAudioEffectList>& dataSource() const { return m_dataSource; }
    // Shows the list (null: none), the very list object the effect model
    // holds: picking changes its entries' selection in place.
    void setDataSource(std::shared_ptr<HVAudioEffectList> list);

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<ui::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;
    std::optional<double> minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, size_t) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    void constructViewHierarchy();
    // Glides so that the highlighted entry stands at the left edge; waits
    // for the first layout when the scroller has no size yet.
    void scrollToCurrentSelect();

    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::Label> m_titleLabel;
    int64_t m_currentSelect = 0;
    std::shared_ptr<HVAudioEffectList> m_dataSource;
    bool m_scrollPending = false;
};
