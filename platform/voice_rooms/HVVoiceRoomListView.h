#pragma once

#include "platform/core/HVPageLoader.h"
#include "platform/voice_rooms/HVVoiceRoomListModel.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "os/ui/CollectionView.h"
#include "os/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class TextField;
}

// The voice rooms of the current game, page by page: a search field (room
// number or name, matched by the server; its right-hand button opens the
// preparation page that leads to a new room) over a list of rooms with
// pull-to-refresh (page 1, replacing the rows) and load-more (the next page,
// added; an empty page ends the paging until the next refresh; a page that
// did not arrive is asked for again by the next pull). A tap on a row enters
// that room, as its owner (role 0) when the logged-in user owns it, else as
// a member (role 1). "HVNotification_VoiceRoomList_Refresh" reloads page 1
// for as long as the list lives. Main thread; make it with std::make_shared.
class HVVoiceRoomListView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    HVVoiceRoomListView();
    ~HVVoiceRoomListView() override;

    // The page last asked for: 1 for the first page.
    int64_t page() const { return m_loader.page(); }
    // None until the search field has been used.
    const std::optional<std::string>& keyword() const { return m_keyword; }
    void setKeyword(std::optional<std::string> keyword) { m_keyword = std::move(keyword); }
    const std::vector<std::shared_ptr<HVVoiceRoomListModel>>& dataSource() const { return m_dataSource; }
    const std::shared_ptr<ui::CollectionView>& collectionView();
    const std::shared_ptr<ui::TextField>& searchTextField();

    // 0.1 s later, pulls the list down, which loads page 1.
    void triggerPullToRefresh();
    // Sends the list request for page(): false replaces the rows, true adds
    // them.
    void loadRoomListWithLoadMore(bool loadMore);
    // Pushes a new preparation page on the panel navigator.
    void addButtonEvent();
    // The owner's nickname as the room screen shows it: a mobile number with
    // its 4th to 7th characters masked, any other text unchanged.
    static std::string safeNickName(const std::string& nickName);

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

protected:
    void layoutSubviews() override;

private:
    void searchDidBeginEditing();
    void searchDidReturn();
    // Pushes the room screen of the record in that role on the panel
    // navigator.
    void openRoomScreen(const VoiceRoomInfo& roomInfo, int64_t role);

    std::optional<std::string> m_keyword;
    std::vector<std::shared_ptr<HVVoiceRoomListModel>> m_dataSource;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::TextField> m_searchTextField;
    HVPageLoader m_loader;
};
