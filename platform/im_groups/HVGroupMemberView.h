#pragma once

#include "platform/im_groups/HVLevelPageParts.h"

#include "vendors/im/V2TIMGroupTypes.h"

#include "os/ui/TableView.h"
#include "os/ui/View.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class TextField;
}
class HVImReconnectObserver;

// The member list of one IM group ("群成员"), laid over the group profile:
// "管理" (the owner, then the admins) and "其他" (the plain members, a page
// of the IM SDK at a time), and a search through the platform ("用户名/用户
// ID") whose ids are then read from the IM SDK, a page at a time. The owner
// or an admin swipes a member of a lower role to "移出" them after a
// confirmation at the bottom of the page; in a player group a platform
// administrator is never removed. The management list is cleared once before
// both of its loads and filled as they answer; a search's replies count only
// while it is the newest; a failed further page of the search is asked for
// again by the next pull; a removal takes the member out by user id. When
// the IM link comes back after it was away, the page reads the group and
// its shown list again. Main thread; make it with std::make_shared.
class HVGroupMemberView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kFadeSeconds = 0.33;
    static constexpr double kTableTop = 110;
    static constexpr double kRowHeight = 60;
    static constexpr double kHeaderHeight = 36;

    explicit HVGroupMemberView(const ui::Rect& frame);
    ~HVGroupMemberView() override;

    const std::string& groupId() const { return m_groupId; }
    // Stores the id and starts the loads.
    void setGroupId(const std::string& groupId);

    bool isSearching() const { return !m_keyWord.empty(); }
    const std::array<std::vector<vendors::im::V2TIMGroupMemberFullInfo>, 2>& memberData() const { return m_memberData; }
    const std::vector<vendors::im::V2TIMGroupMemberFullInfo>& searchMemberData() const { return m_searchMemberData; }
    int64_t currentPage() const { return m_currentPage; }
    const std::optional<vendors::im::V2TIMGroupInfo>& groupInfo() const { return m_groupInfo; }
    const std::shared_ptr<ui::TextField>& searchTextField() const { return m_searchTextField; }
    // Null until the first reload.
    const std::shared_ptr<ui::TableView>& existingTableView() const { return m_tableView; }
    const std::shared_ptr<ui::TableView>& tableView();

    void loadGroupInfo();
    void loadAllGroupMembers();
    void loadGroupMembersLoadMore(bool loadMore);
    // What a pull does: the search's first page again while searching, else
    // both sections.
    void reloadShownList();
    void sendSearchMembersWithLoadMore(bool loadMore);
    void textFieldDidChange();
    bool textFieldShouldReturn();
    // Whether the player may remove the member of the row.
    bool canEditRowAtIndexPath(const ui::IndexPath& indexPath) const;
    void kickGroupMemberIndexPath(const ui::IndexPath& indexPath);
    void backEvent();

    size_t numberOfSectionsInTableView(ui::TableView&) override { return isSearching() ? 1 : 2; }
    size_t numberOfRowsInSection(ui::TableView&, size_t section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, size_t) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, size_t section) override;
    std::optional<ui::SwipeActionsConfiguration> trailingSwipeActionsConfigurationForRowAtIndexPath(ui::TableView&,
        const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    void setuNavigationBar();
    const vendors::im::V2TIMGroupMemberFullInfo* memberAt(const ui::IndexPath& indexPath) const;
    void reloadTable();
    void endRefreshing(bool loadMore);
    void searchReplied(uint64_t search, bool loadMore, const nlohmann::json& data);
    void searchFailed(uint64_t search, bool loadMore);
    void confirmKick(const vendors::im::V2TIMGroupMemberFullInfo& member);
    void memberKicked(const std::string& userId);
    std::shared_ptr<HVGroupMemberView> self();

    std::string m_groupId;
    std::optional<vendors::im::V2TIMGroupInfo> m_groupInfo;
    std::array<std::vector<vendors::im::V2TIMGroupMemberFullInfo>, 2> m_memberData;
    uint64_t m_nextSeq = 0;
    std::vector<vendors::im::V2TIMGroupMemberFullInfo> m_searchMemberData;
    int64_t m_currentPage = 1;
    std::string m_keyWord;
    // Counts the searches and the member loads started; a reply carries the
    // one it answers.
    uint64_t m_search = 0;
    uint64_t m_memberLoad = 0;
    HVLevelPageBar m_bar;
    std::unique_ptr<HVImReconnectObserver> m_reconnectObserver;
    std::shared_ptr<ui::TextField> m_searchTextField;
    std::shared_ptr<ui::TableView> m_tableView;
};
