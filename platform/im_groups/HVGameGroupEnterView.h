#pragma once

#include "os/ui/CollectionView.h"
#include "os/ui/View.h"

#include <memory>

struct HVGameGroupEnter;
struct HVGameGroupEnterItem;
class HVGameGroupEnterView;

// The owner of a game group entry grid, told of join taps.
class HVGameGroupEnterViewDelegate {
public:
    virtual ~HVGameGroupEnterViewDelegate() = default;
    virtual void gameGroupEnterViewJoinGroup(HVGameGroupEnterView& view, const std::shared_ptr<HVGameGroupEnterItem>& item)
    {
        (void)view, (void)item;
    }
};

// A grid of a game's chat groups, each tile with a join button; a join tap
// goes to the delegate with the tile's group. It asks for nothing itself: its
// owner gives it the whole model. Main thread.
class HVGameGroupEnterView : public ui::View,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate {
public:
    static std::shared_ptr<HVGameGroupEnterView> create(const ui::Rect& frame);

    const std::shared_ptr<HVGameGroupEnter>& enter() const { return m_enter; }
    // Keeps the model and redraws every tile.
    void setEnter(std::shared_ptr<HVGameGroupEnter> enter);
    // Held weakly; null tells nobody.
    void setDelegate(std::weak_ptr<HVGameGroupEnterViewDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::CollectionView>& collectionView();

    void layoutSubviews() override;

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::EdgeInsets> insetForSectionAtIndex(ui::CollectionView& collectionView, size_t section) override;

protected:
    explicit HVGameGroupEnterView(const ui::Rect& frame);

private:
    void setupUI();
    void layoutUI();

    std::shared_ptr<HVGameGroupEnter> m_enter;
    std::weak_ptr<HVGameGroupEnterViewDelegate> m_delegate;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
