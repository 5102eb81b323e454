#pragma once

#include "platform/im_groups/HVGroupNoticeModel.h"
#include "platform/im_groups/HVLevelPageParts.h"

#include "os/ui/CollectionView.h"
#include "os/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The announcements of one group ("群公告"), laid over the chat page: cards
// from "v1/ChatTools/noticeList", a page at a time, with pull-down refresh
// and pull-up paging; "暂无公告" while there are none. It builds itself and
// asks for page 1 when it is added to a view. A failed further page is
// asked for again by the next pull. Main thread; make it with
// std::make_shared.
class HVGroupNoticesView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr double kFadeSeconds = 0.33;
    static constexpr double kInset = 16;

    explicit HVGroupNoticesView(const ui::Rect& frame);

    const std::string& groupId() const { return m_groupId; }
    void setGroupId(const std::string& groupId) { m_groupId = groupId; }
    int64_t page() const { return m_page; }
    const std::vector<HVGroupNoticeModel>& dataSource() const { return m_dataSource; }
    // Null before the page is added to a view.
    const std::shared_ptr<ui::CollectionView>& existingCollectionView() const { return m_collectionView; }

    void loadGroupNoticeListDataWithMore(bool more);
    void backEvent();

    size_t numberOfItemsInSection(ui::CollectionView&, size_t) override { return m_dataSource.size(); }
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;

    void didMoveToSuperview() override;
    void layoutSubviews() override;

private:
    void setupUI();
    void replyArrived(bool more, bool accepted, const nlohmann::json& data);
    void endRefreshing(bool more);

    std::string m_groupId;
    int64_t m_page = 1;
    std::vector<HVGroupNoticeModel> m_dataSource;
    HVLevelPageBar m_bar;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
