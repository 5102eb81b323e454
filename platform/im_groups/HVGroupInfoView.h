#pragma once

#include "platform/im_groups/GroupInfoController.h"
#include "platform/im_groups/HVLevelPageParts.h"

#include "os/ui/View.h"

#include <memory>
#include <string>

namespace vendors::im {
class GroupPendencyViewModel;
}

// The group profile page, laid over the group chat page: the dark blur, a
// bar with the back button only, and below it the group profile controller's
// view. A tap on the members row lays the member list over the page; when
// the player quits or dismisses this group, the enclosing group chat page
// fades out and goes with the profile inside it (a page outside a chat page
// stays). The join-request list model is handed on to the controller,
// whichever of the group id and the model comes first. Main thread; make it
// with std::make_shared.
class HVGroupInfoView : public ui::View, public GroupInfoControllerDelegate {
public:
    static constexpr double kFadeSeconds = 0.33;
    static constexpr double kContentTop = 60;

    explicit HVGroupInfoView(const ui::Rect& frame);

    const std::string& groupId() const { return m_groupId; }
    // Builds the page on the first call; a later call keeps the page built
    // (a second build would stack another controller).
    void setGroupId(const std::string& groupId);
    const std::shared_ptr<vendors::im::GroupPendencyViewModel>& viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<vendors::im::GroupPendencyViewModel> viewModel);
    const std::shared_ptr<GroupInfoController>& infoController() const { return m_infoController; }

    void backEvent();
    // Fades the enclosing group chat page out and removes it; nothing when
    // the page lies in none.
    void backConversationListView();

    void groupInfoControllerDidSelectMembersInGroup(GroupInfoController&, const std::string& groupId) override;
    void groupInfoControllerDidDeleteGroup(GroupInfoController&, const std::string& groupId) override;
    void groupInfoControllerDidQuitGroup(GroupInfoController&, const std::string& groupId) override;

    void layoutSubviews() override;

private:
    void setupUI();

    std::string m_groupId;
    std::shared_ptr<vendors::im::GroupPendencyViewModel> m_viewModel;
    std::shared_ptr<GroupInfoController> m_infoController;
    HVLevelPageBar m_bar;
    bool m_leaving = false;
};
