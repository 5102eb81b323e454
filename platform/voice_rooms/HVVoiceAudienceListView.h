#pragma once

#include "os/ui/CollectionView.h"
#include "os/ui/View.h"

#include <memory>
#include <vector>

class HVAudienceInfoModel;
class HVVoiceRoomViewsModel;

namespace ui {
class Button;
}

// The narrow audience strip of the room screen: small round avatars packed
// against its right end, the first arrival rightmost next to an arrow mark,
// later ones towards the left; it scrolls sideways when they do not fit.
// Neither the avatars nor the arrow react to taps. Main thread.
class HVVoiceAudienceListView : public ui::View, private ui::CollectionViewDataSource, private ui::CollectionViewDelegate {
public:
    explicit HVVoiceAudienceListView(const ui::Rect& frame = {});

    const std::shared_ptr<HVVoiceRoomViewsModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<HVVoiceRoomViewsModel> viewModel) { m_viewModel = std::move(viewModel); }
    // Reads the audience from the view model again and reloads the avatars.
    void reloadAudienceList();

    const std::vector<std::shared_ptr<HVAudienceInfoModel>>& audienceList() const { return m_audienceList; }
    const std::shared_ptr<ui::CollectionView>& audienceCollectionView() const { return m_audienceCollectionView; }
    const std::shared_ptr<ui::Button>& nextButton() const { return m_nextButton; }

    void layoutSubviews() override;

private:
    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    std::shared_ptr<HVVoiceRoomViewsModel> m_viewModel;
    std::vector<std::shared_ptr<HVAudienceInfoModel>> m_audienceList;
    std::shared_ptr<ui::CollectionView> m_audienceCollectionView;
    std::shared_ptr<ui::Button> m_nextButton;
};
