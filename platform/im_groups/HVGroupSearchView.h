#pragma once

#include "platform/im_groups/HVGroupSearchModel.h"
#include "platform/im_groups/HVLevelPageParts.h"

#include "os/ui/CollectionView.h"
#include "os/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Button;
class TextField;
}

// The group search, laid over the chat tab page (not a page of the panel
// navigator): a bar with the back button, the keyword field and "搜索" over
// a blurred background, and below it a grid of result rows made when the
// first reply (or failure) arrives. A search asks the platform for page 1 of
// the groups whose name holds the keyword as typed (an empty field only
// warns); pulling the grid's footer up asks for the next page. An empty page
// ends the paging until the next search; a page that failed or was refused
// is asked for again by the next pull. The replies of a search that a newer
// one replaced are dropped. Main thread; make it with std::make_shared.
class HVGroupSearchView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr double kFadeSeconds = 0.33;

    explicit HVGroupSearchView(const ui::Rect& frame);

    int64_t page() const { return m_page; }
    const std::vector<HVGroupSearchModel>& results() const { return m_results; }
    const std::shared_ptr<ui::TextField>& searchTextField() const { return m_searchTextField; }
    const std::shared_ptr<ui::Button>& searchButton() const { return m_searchButton; }
    // Null until the first reply or failure.
    const std::shared_ptr<ui::CollectionView>& existingCollectionView() const { return m_collectionView; }
    // The grid, made on first use.
    const std::shared_ptr<ui::CollectionView>& collectionView();

    void backEvent();
    void searchButtonEventWithSender();
    // The keyboard's Search key: true only when a search started.
    bool textFieldShouldReturn();
    // Sends one request for page(): false replaces the rows, true adds them.
    void loadGroupListWithLoadMore(bool loadMore);

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    void setuNavigationBar();
    bool startSearch();
    void replyArrived(uint64_t search, bool loadMore, const nlohmann::json& data);
    void loadFailed(uint64_t search, bool loadMore);

    int64_t m_page = 1;
    // Counts the searches started; a reply carries the one it answers.
    uint64_t m_search = 0;
    std::vector<HVGroupSearchModel> m_results;
    HVLevelPageBar m_bar;
    std::shared_ptr<ui::Button> m_searchButton;
    std::shared_ptr<ui::TextField> m_searchTextField;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
