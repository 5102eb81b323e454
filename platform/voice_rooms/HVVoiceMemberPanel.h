#pragma once

#include "os/ui/CollectionView.h"
#include "os/ui/View.h"

#include <memory>
#include <optional>

class HVVoiceRoomViewsModel;

// What the room's two member panels (invitation and microphone requests)
// share: a black bottom panel with its top corners rounded by 10, holding
// the room's view model, and its list of rows edge to edge, each the list's
// width and 50 high, no spacing, no insets. A subclass registers its cell,
// adds its own views above the list and answers the rows; selecting a row
// does nothing. Main thread.
class HVVoiceMemberPanel : public ui::View, protected ui::CollectionViewDataSource, protected ui::CollectionViewDelegate {
public:
    const std::shared_ptr<HVVoiceRoomViewsModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<HVVoiceRoomViewsModel> viewModel) { m_viewModel = std::move(viewModel); }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

protected:
    HVVoiceMemberPanel();

    // Rounds the top corners and lays the list from top down to the panel's
    // bottom; subclasses call it from their layout pass.
    void placeList(double top);
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;

private:
    std::shared_ptr<HVVoiceRoomViewsModel> m_viewModel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
