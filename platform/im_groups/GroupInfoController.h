#pragma once

#include "platform/im_groups/GroupMembersCell.h"

#include "vendors/im/V2TIMGroupTypes.h"
#include "vendors/im/kit/CommonCellData.h"

#include "os/ui/TableView.h"
#include "os/ui/ViewController.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {
class Switch;
}
namespace vendors::im {
class ButtonCell;
struct ButtonCellData;
class GroupPendencyViewModel;
struct ProfileCardCellData;
class SwitchCell;
struct SwitchCellData;
class TextCell;
struct TextCellData;
}
class GroupInfoController;
class HVImReconnectObserver;
struct HVResetApiMsg;
class SubtitleSwitchCell;
class SubtitleSwitchCellData;
class SubtitleTextCellData;

// What the host of a group profile hears; every call is optional.
class GroupInfoControllerDelegate {
public:
    virtual ~GroupInfoControllerDelegate() = default;
    // The members row was tapped.
    virtual void groupInfoControllerDidSelectMembersInGroup(GroupInfoController&, const std::string& groupId)
    {
        (void)groupId;
    }
    // On the main queue after the group was dismissed, or the player left it.
    virtual void groupInfoControllerDidDeleteGroup(GroupInfoController&, const std::string& groupId) { (void)groupId; }
    virtual void groupInfoControllerDidQuitGroup(GroupInfoController&, const std::string& groupId) { (void)groupId; }
};

// The profile of one IM group: a table of the group's card, its member count
// and first five members, its introduction, the managers' settings (join
// requests, auto approval, all-mute), do-not-disturb, pin on top, the
// binding of a player group to this game, the creation rules of player
// groups, and quitting or dismissing on a sheet at the bottom of the host.
//
// Reading view() loads it once: the group's profile and the first page of
// its members are asked for together and each reply rebuilds every row (the
// rows wait for the profile). Changes go through HVGroupHelper where the
// platform server must agree, else straight to the IM SDK; a failure turns
// its switch back. While a switch's operation runs, further taps on that
// switch are turned back and send nothing, and the sheet's "确定" does
// nothing while its operation runs. Main thread; make it with
// std::make_shared.
class GroupInfoController : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public GroupMembersCellDelegate {
public:
    static constexpr const char* kEmptyIntroduction = "群主很懒，什么也没有留下～";
    static constexpr size_t kShownMembers = 5;
    static constexpr double kRowHeight = 50;
    static constexpr double kHeaderHeight = 10;
    static constexpr double kSwitchWidth = 51;
    static constexpr double kInsetGroupedMargin = 40;

    GroupInfoController();
    ~GroupInfoController() override;

    const std::string& groupId() const { return m_groupId; }
    void setGroupId(const std::string& groupId) { m_groupId = groupId; }
    void setDelegate(std::weak_ptr<GroupInfoControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<vendors::im::GroupPendencyViewModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<vendors::im::GroupPendencyViewModel> viewModel) { m_viewModel = std::move(viewModel); }

    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    using Section = std::vector<std::shared_ptr<vendors::im::CommonCellData>>;
    const std::vector<Section>& data() const { return m_data; }
    const std::optional<vendors::im::V2TIMGroupInfo>& groupInfo() const { return m_groupInfo; }
    const std::optional<vendors::im::V2TIMGroupMemberFullInfo>& selfInfo() const { return m_selfInfo; }
    const std::vector<std::shared_ptr<vendors::im::GroupMemberCellData>>& memberData() const { return m_memberData; }

    // Whether replies of the loading (profile, members, pinned state) are
    // still to come.
    bool isLoading() const { return m_pendingReplies > 0; }
    // Whether the player manages the group: its owner or an admin.
    bool isManager() const;

    void updateData();
    void setupData();

    // The rows' actions.
    void didSelectMembers();
    void joinGroupAudit(vendors::im::TextCell& cell);
    void addGroupOption(SubtitleSwitchCell& cell);
    void didSelectAllMute(vendors::im::SwitchCell& cell);
    void reciveOption(vendors::im::SwitchCell& cell);
    void didSelectOnTop(vendors::im::SwitchCell& cell);
    void bindGame(SubtitleSwitchCell& cell);
    void groupCreateRegular(vendors::im::TextCell& cell);
    void destroyGroup(vendors::im::ButtonCell& cell);
    void quitGroup(vendors::im::ButtonCell& cell);

    // ui::TableViewDataSource, ui::TableViewDelegate.
    size_t numberOfSectionsInTableView(ui::TableView&) override { return m_data.size(); }
    size_t numberOfRowsInSection(ui::TableView& tableView, size_t section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, size_t section) override;
    std::optional<double> heightForFooterInSection(ui::TableView&, size_t section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, size_t section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, size_t section) override;

    // A tap on a member of the strip does nothing.
    void groupMembersCellDidSelectItemAtIndex(GroupMembersCell&, size_t) override {}

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    // The switch rows whose operations run one at a time.
    enum class SwitchKind { AutoApproval, AllMute, DoNotDisturb, PinOnTop, Bind };
    // Marks the kind busy; false (after turning the tapped switch back) when
    // it already is.
    bool beginSwitch(SwitchKind kind, ui::Switch& switcher, vendors::im::CommonCellData* row);
    // The all-mute tip for the state.
    HVResetApiMsg allMuteTip(bool allMuted) const;
    void setupViews();
    void addSections(const vendors::im::V2TIMGroupInfo& info);
    void askPinnedState();
    void showConfirmSheet(bool dismiss);
    double rowWidth() const;
    std::shared_ptr<GroupInfoController> self();

    std::string m_groupId;
    std::weak_ptr<GroupInfoControllerDelegate> m_delegate;
    std::shared_ptr<vendors::im::GroupPendencyViewModel> m_viewModel;
    std::shared_ptr<ui::TableView> m_tableView;
    std::vector<Section> m_data;
    std::vector<std::shared_ptr<vendors::im::GroupMemberCellData>> m_memberData;
    std::optional<vendors::im::V2TIMGroupInfo> m_groupInfo;
    std::optional<vendors::im::V2TIMGroupMemberFullInfo> m_selfInfo;
    std::shared_ptr<vendors::im::ProfileCardCellData> m_profileCellData;
    std::shared_ptr<vendors::im::TextCellData> m_groupMembersCountCellData;
    std::shared_ptr<vendors::im::GroupMembersCellData> m_groupMembersCellData;
    std::shared_ptr<SubtitleTextCellData> m_groupIntroductionCellData;
    std::shared_ptr<vendors::im::TextCellData> m_auditData;
    std::shared_ptr<SubtitleSwitchCellData> m_bindGameData;
    std::shared_ptr<vendors::im::SwitchCellData> m_pinData;
    std::set<SwitchKind> m_busySwitches;
    bool m_sheetBusy = false;
    int m_pendingReplies = 0;
    // Reads the profile again when a lost IM connection comes back.
    std::unique_ptr<HVImReconnectObserver> m_reconnectObserver;
};
