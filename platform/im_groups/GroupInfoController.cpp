/*
 * Runs a group's profile page: it reads the group and its first members from the IM SDK, turns
 * them into table sections, and carries out what the player changes there. updateData starts two
 * independent look-ups, and each answer calls setupData, which rebuilds the sections as soon as
 * the group itself is known. Switch rows share one pattern: beginSwitch admits one operation per
 * switch, the request goes out, and a failure turns the switch back on both row and cell. Leaving
 * or dismissing the group goes through a confirm sheet and ends at the delegate. Answers hold the
 * controller weakly, so the page may be closed while requests run.
 */
#include "platform/im_groups/GroupInfoController.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_chat/HVResetApiHelper.h"
#include "platform/im_chat/HVResetApiMsg.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_groups/ConversationListViewModel.h"
#include "platform/im_groups/HVCustomGroupDataModel.h"
#include "platform/im_groups/HVGroupHelper.h"
#include "platform/im_groups/HVGroupPageParts.h"
#include "platform/im_groups/HVGroupPendencyView.h"
#include "platform/im_groups/HVImReconnectObserver.h"
#include "platform/im_groups/SubtitleSwitchCell.h"
#include "platform/im_groups/SubtitleTextCell.h"
#include "platform/usercenter/HVBackWebView.h"
#include "platform/usercenter/HVUserController.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/GroupInfoCells.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Switch.h"

#include <limits>
#include <utility>

namespace {

using vendors::im::CommonCellData;
using vendors::im::V2TIMManager;

// For double, min() is the smallest positive normal value, not the most negative one. It gives a
// height that is invisible but still greater than zero.
constexpr double kProfileSmallestHeight = std::numeric_limits<double>::min();
constexpr const char* kProfileHeaderFooterIdentifier = "GroupInfoHeaderFooter";
constexpr const char* kProfileAllMuteTipType = "groupTips";

// The controller's root view: its subviews (the table) fill it.
class ProfileFillingView : public ui::View {
public:
    void layoutSubviews() override
    {
        // The base layout runs first, so the frames set afterwards are the ones that stay.
        ui::View::layoutSubviews();
        for (const auto& subview : subviews())
            subview->setFrame(bounds());
    }
};

// The name a member goes by: name card, friend remark, nickname, user id.
std::string profileMemberDisplayName(const vendors::im::V2TIMGroupMemberFullInfo& member)
{
    // Pointers spare copying the three strings; the first one that is not empty is the name. With
    // an empty card, remark "Ann" and nickname "A1" the result is "Ann".
    for (const std::string* name : { &member.nameCard, &member.friendRemark, &member.nickName }) {
        if (!name->empty())
            return *name;
    }
    return member.userID;
}

// An image missing from the config becomes a null pointer, which the row data takes as having no
// picture.
std::shared_ptr<const ui::Image> profileKitImage(const std::optional<ui::Image>& image)
{
    return image ? image->imageWithRenderingMode(image->renderingMode()) : nullptr;
}

// Missing, empty and whitespace-only texts all count as blank, so an introduction of three spaces
// gets the placeholder too.
bool profileIsBlank(const std::optional<std::string>& text)
{
    return !text || hv_trimmedWhitespaceString(*text).empty();
}

// Shows the switch's state again on the row's cell, when the cell still
// shows that row.
template<class Cell, class Data>
void profileTurnSwitch(const std::weak_ptr<ui::View>& weakCell, const std::shared_ptr<Data>& row, bool on)
{
    // The row is corrected even when its cell has gone, so the next time the table fills a cell
    // from it the right state appears.
    if (row)
        row->on = on;
    auto cell = std::dynamic_pointer_cast<Cell>(weakCell.lock());
    // Cells are reused for other rows. Comparing the data keeps a late answer from turning the
    // switch of a row that has taken over this cell.
    if (cell && cell->data() == row)
        cell->switcher()->setOn(on);
}

} // namespace

GroupInfoController::GroupInfoController() = default;
GroupInfoController::~GroupInfoController() = default;

// Needs a shared pointer that already owns the controller, so it cannot be used during
// construction.
std::shared_ptr<GroupInfoController> GroupInfoController::self()
{
    return std::static_pointer_cast<GroupInfoController>(shared_from_this());
}

void GroupInfoController::loadView()
{
    setView(std::make_shared<ProfileFillingView>());
}

void GroupInfoController::viewDidLoad()
{
    // The table must exist before the reading starts, because setupData reloads it when an answer
    // arrives. The reconnect observer repeats the whole reading and holds the page weakly, so it
    // does not keep it open.
    setupViews();
    updateData();
    std::weak_ptr<GroupInfoController> weakSelf = self();
    m_reconnectObserver = std::make_unique<HVImReconnectObserver>([weakSelf] {
        if (auto controller = weakSelf.lock())
            controller->updateData();
    });
}

void GroupInfoController::setupViews()
{
    m_tableView = std::make_shared<ui::TableView>(
        ui::Rect(), hv_groupSystemAtLeast13() ? ui::TableViewStyle::InsetGrouped : ui::TableViewStyle::Grouped);
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->setTableHeaderView(std::make_shared<ui::View>());
    m_tableView->setTableFooterView(std::make_shared<ui::View>());
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // These identifiers must match those chosen in cellForRowAtIndexPath, which casts the dequeued
    // cell according to its identifier. A new kind of row needs an entry in both places, and one
    // in heightForRowAtIndexPath if its height is not the standard one.
    m_tableView->registerClass<vendors::im::ProfileCardCell>("ProfileCardCell");
    m_tableView->registerClass<vendors::im::TextCell>("TextCell");
    m_tableView->registerClass<vendors::im::SwitchCell>("SwitchCell");
    m_tableView->registerClass<vendors::im::ButtonCell>("ButtonCell");
    m_tableView->registerClass<SubtitleTextCell>(SubtitleTextCell::kReuseIdentifier);
    m_tableView->registerClass<SubtitleSwitchCell>(SubtitleSwitchCell::kReuseIdentifier);
    m_tableView->registerClass<GroupMembersCell>(GroupMembersCell::kReuseIdentifier);
    m_tableView->registerReusableView(kProfileHeaderFooterIdentifier, [] {
        auto view = std::make_shared<ui::ReusableView>();
        view->setBackgroundColor(ui::Color::clearColor());
        return view;
    });
    m_tableView->setAccessibilityIdentifier("groupInfo.table");
    view()->addSubview(m_tableView);
}

double GroupInfoController::rowWidth() const
{
    // From system version 13 the table has inset-grouped margins of 20 on
    // each side.
    const double width = m_tableView ? m_tableView->bounds().width() : 0;
    // Text heights are measured with this width. Using the full table width on inset tables would
    // count too few lines for a long subtitle.
    return hv_groupSystemAtLeast13() ? width - kInsetGroupedMargin : width;
}

// False until the group has been read, so nothing meant for managers appears early. The owner is
// recognised by comparing ids with the IM login, an administrator by the role in the group record.
bool GroupInfoController::isManager() const
{
    if (!m_groupInfo)
        return false;
    return m_groupInfo->owner == V2TIMManager::sharedInstance().getLoginUser()
        || m_groupInfo->role == vendors::im::V2TIM_GROUP_MEMBER_ROLE_ADMIN;
}

void GroupInfoController::updateData()
{
    // The member answer appends to this list, so it is emptied before each reading; otherwise a
    // reconnect would show the same members twice.
    m_memberData.clear();
    // Two look-ups start below, and each calls "replied" once, on success or on failure. A further
    // look-up here must raise this number and do the same, or the count does not return to its
    // former value.
    m_pendingReplies += 2;
    std::weak_ptr<GroupInfoController> weakSelf = self();
    const auto replied = [weakSelf] {
        if (auto controller = weakSelf.lock())
            --controller->m_pendingReplies;
    };
    // Both look-ups fail alike when the group is gone: the player hears of
    // it once per reading.
    auto toasted = std::make_shared<bool>(false);
    const auto toastError = [toasted](int code, const std::string& desc) {
        // exchange sets the flag and returns its old value: the first failure gets false and shows
        // the toast, the second gets true and returns. The flag is shared by both lambdas of this
        // reading, and the next reading has its own.
        if (std::exchange(*toasted, true))
            return;
        vendors::im::ImKitToast::makeToastError(code, desc);
    };
    V2TIMManager& manager = V2TIMManager::sharedInstance();
    manager.getGroupsInfo(
        { m_groupId },
        [weakSelf, replied, toastError](const std::vector<vendors::im::V2TIMGroupInfoResult>& results) {
            // Counted before any early return, so an answer without a usable group still settles
            // its part of the pending replies.
            replied();
            auto controller = weakSelf.lock();
            if (!controller || results.size() != 1)
                return;
            // A group dismissed (or left) meanwhile has no profile: the
            // player is told and goes back to the list, as after a
            // dismissal made here.
            if (results.front().resultCode != 0) {
                toastError(results.front().resultCode, results.front().resultMsg);
                // Posted, so the delegate acts after the SDK's callback has returned. The
                // controller is locked again inside, because it may be gone by the time the posted
                // step runs.
                foundation::RunLoop::main().post([weakSelf] {
                    auto controller = weakSelf.lock();
                    if (auto delegate = controller ? controller->m_delegate.lock() : nullptr)
                        delegate->groupInfoControllerDidDeleteGroup(*controller, controller->m_groupId);
                });
                return;
            }
            // The record is stored first because setupData reads it. From then on the member
            // answer can also build the sections, whichever of the two comes first.
            controller->m_groupInfo = results.front().info;
            controller->setupData();
        },
        [replied, toastError](int code, const std::string& desc) {
            replied();
            toastError(code, desc);
        });
    manager.getGroupMemberList(
        m_groupId, vendors::im::V2TIM_GROUP_MEMBER_FILTER_ALL, 0,
        [weakSelf, replied](uint64_t, const std::vector<vendors::im::V2TIMGroupMemberFullInfo>& members) {
            replied();
            auto controller = weakSelf.lock();
            if (!controller)
                return;
            const std::string& me = V2TIMManager::sharedInstance().getLoginUser();
            for (const auto& member : members) {
                // Tested before the limit is checked, so the player's own record is found only
                // among the members visited up to that limit. allMuteTip has substitutes for the
                // other case.
                if (member.userID == me)
                    controller->m_selfInfo = member;
                auto item = std::make_shared<vendors::im::GroupMemberCellData>();
                item->identifier = member.userID;
                item->name = profileMemberDisplayName(member);
                item->avatarUrl = member.faceURL;
                item->avatarImage = profileKitImage(ImKitEntry::sharedInstance().config().defaultAvatarImage);
                controller->m_memberData.push_back(item);
                // Checked after the push, so the list ends with exactly kShownMembers entries when
                // there are enough members.
                if (controller->m_memberData.size() >= kShownMembers)
                    break;
            }
            controller->setupData();
        },
        [replied, toastError](int code, const std::string& desc) {
            replied();
            toastError(code, desc);
        });
}

// Rebuilds all rows instead of patching them, so it can run for either answer and in any order. If
// the members come first, it only clears and returns; their data waits in m_memberData until the
// group record arrives.
void GroupInfoController::setupData()
{
    m_data.clear();
    if (!m_groupInfo)
        return;
    addSections(*m_groupInfo);
    // Must follow addSections, which creates the pin row that the answer will fill in.
    askPinnedState();
    if (m_tableView)
        m_tableView->reloadData();
}

// Appends the sections from top to bottom, so the order of the push_back calls is the order on
// screen. Section numbers are not fixed: the manager, binding and rules sections appear only for
// some groups, so a row should be recognised by its data type and not by its index.
void GroupInfoController::addSections(const vendors::im::V2TIMGroupInfo& info)
{
    using namespace vendors::im;
    const ImKitStrings& strings = ImKitStrings::shared();
    const bool manager = isManager();
    // The group id itself carries the kind: "@USER#" marks a player group, "@GAME#" an official
    // one.
    const bool playerGroup = m_groupId.find("@USER#") != std::string::npos;

    m_profileCellData = std::make_shared<ProfileCardCellData>();
    m_profileCellData->avatarImage = profileKitImage(ImKitEntry::sharedInstance().config().defaultGroupAvatarImage);
    m_profileCellData->avatarUrl = info.faceURL.value_or("");
    m_profileCellData->name = info.groupName.value_or("");
    m_profileCellData->isOfficial = m_groupId.find("@GAME#") != std::string::npos;
    m_profileCellData->officialImage = hv_imagePathForResource("chat_gf");
    m_data.push_back({ m_profileCellData });

    m_groupMembersCountCellData = std::make_shared<TextCellData>();
    m_groupMembersCountCellData->key = strings.text("groupMembers");
    m_groupMembersCountCellData->value = strings.format("groupMemberCount", { std::to_string(info.memberCount) });
    m_groupMembersCountCellData->showAccessory = true;
    // The result tells the caller whether the tap was handled; it is false when the controller
    // passed in is of another class.
    m_groupMembersCountCellData->cselector = [](ui::ViewController& controller, CommonTableViewCell&) {
        auto* target = dynamic_cast<GroupInfoController*>(&controller);
        if (target)
            target->didSelectMembers();
        return target != nullptr;
    };
    m_groupMembersCellData = std::make_shared<GroupMembersCellData>();
    // Holds the members known so far. If the group record came first this is empty, and the
    // rebuild after the member answer fills the strip.
    m_groupMembersCellData->members = m_memberData;
    m_data.push_back({ m_groupMembersCountCellData, m_groupMembersCellData });

    m_groupIntroductionCellData = std::make_shared<SubtitleTextCellData>();
    m_groupIntroductionCellData->key = "群简介";
    m_groupIntroductionCellData->value = profileIsBlank(info.introduction) ? std::string(kEmptyIntroduction) : *info.introduction;
    m_data.push_back({ m_groupIntroductionCellData });

    if (manager) {
        m_auditData = std::make_shared<TextCellData>();
        m_auditData->key = "入群申请审核";
        m_auditData->showAccessory = true;
        m_auditData->cselector = commonCellSelector(&GroupInfoController::joinGroupAudit);
        auto approval = std::make_shared<SubtitleSwitchCellData>();
        approval->title = "加群自动审核";
        approval->value = "非群聊黑名单用户自动通过审核";
        // On only for V2TIM_GROUP_ADD_ANY; any other join option shows as off. Switching it off
        // later writes V2TIM_GROUP_ADD_AUTH.
        approval->on = info.groupAddOpt == V2TIM_GROUP_ADD_ANY;
        approval->cswitchSelector = commonCellSelector(&GroupInfoController::addGroupOption);
        auto mute = std::make_shared<SwitchCellData>();
        mute->title = "全体禁言";
        // A record without a mute state shows the switch off.
        mute->on = info.allMuted.value_or(false);
        mute->cswitchSelector = commonCellSelector(&GroupInfoController::didSelectAllMute);
        m_data.push_back({ m_auditData, approval, mute });
    }

    auto quiet = std::make_shared<SwitchCellData>();
    quiet->title = "消息免打扰";
    // The value 1 is the same one that reciveOption writes when the switch is turned on.
    quiet->on = info.recvOpt == 1;
    quiet->cswitchSelector = commonCellSelector(&GroupInfoController::reciveOption);
    // Kept as a member because the group record does not give the pinned state; askPinnedState
    // fetches it from the conversation and sets it on this row.
    m_pinData = std::make_shared<SwitchCellData>();
    m_pinData->title = strings.text("stickyOnTop");
    m_pinData->cswitchSelector = commonCellSelector(&GroupInfoController::didSelectOnTop);
    m_data.push_back({ quiet, m_pinData });

    const auto custom = info.customInfo.find("groupdata");
    const std::optional<HVCustomGroupDataModel> binding = custom == info.customInfo.end()
        ? std::nullopt
        : HVCustomGroupDataModel::fromGroupData(custom->second);
    // The test for an empty binding matters when no game id is set: both sides would then be ""
    // and a group bound to nothing would count as bound here.
    const bool boundHere = binding && !binding->bindGameId.empty()
        && binding->bindGameId == HVConfigure::gameId().value_or("");
    // Managers of a player group get this row whatever its binding, so they can bind it. Other
    // members see it only when the group is bound to this game, and then as a switch they cannot
    // move.
    if (playerGroup && (manager || boundHere)) {
        m_bindGameData = std::make_shared<SubtitleSwitchCellData>();
        m_bindGameData->title = "绑定当前游戏";
        m_bindGameData->value = "绑定后其他游戏内不显示此群聊";
        m_bindGameData->on = boundHere;
        m_bindGameData->switchEnable = manager;
        if (manager)
            m_bindGameData->cswitchSelector = commonCellSelector(&GroupInfoController::bindGame);
        m_data.push_back({ m_bindGameData });
    }
    if (playerGroup) {
        auto rules = std::make_shared<TextCellData>();
        rules->key = "群聊创建说明";
        rules->showAccessory = true;
        rules->cselector = commonCellSelector(&GroupInfoController::groupCreateRegular);
        m_data.push_back({ rules });
    }

    auto button = std::make_shared<ButtonCellData>();
    button->style = ButtonCellStyle::Red;
    // Only the owner may dismiss, and not for a "Work" group, where the owner gets the quit button
    // like everybody else. Title and action depend on the same flag, so they cannot disagree.
    const bool mayDismiss = info.owner == V2TIMManager::sharedInstance().getLoginUser() && info.groupType != "Work";
    button->title = mayDismiss ? "解散群聊" : "退出群聊";
    button->cbuttonSelector = mayDismiss ? commonCellSelector(&GroupInfoController::destroyGroup)
                                         : commonCellSelector(&GroupInfoController::quitGroup);
    m_data.push_back({ button });
}

void GroupInfoController::askPinnedState()
{
    std::weak_ptr<GroupInfoController> weakSelf = self();
    // Each rebuild makes a new pin row and asks again. The weak pointer keeps a late answer from
    // holding on to a row that has already been replaced.
    std::weak_ptr<vendors::im::SwitchCellData> weakPin = m_pinData;
    ++m_pendingReplies;
    V2TIMManager::sharedInstance().getConversation(
        "group_" + m_groupId,
        [weakSelf, weakPin](const vendors::im::V2TIMConversation& conversation) {
            auto controller = weakSelf.lock();
            // Settled before the pin row is looked at, so an answer whose row is gone still lowers
            // the count.
            if (controller)
                --controller->m_pendingReplies;
            auto pin = weakPin.lock();
            if (!controller || !pin)
                return;
            pin->on = conversation.isPinned;
            // The cell may already show the row with its switch off, so the table has to fill its
            // cells again for the answer to be seen.
            if (controller->m_tableView)
                controller->m_tableView->reloadData();
        },
        [weakSelf](int code, const std::string& desc) {
            if (auto controller = weakSelf.lock())
                --controller->m_pendingReplies;
            vendors::im::ImKitToast::makeToastError(code, desc);
        });
}

size_t GroupInfoController::numberOfRowsInSection(ui::TableView&, size_t section)
{
    return section < m_data.size() ? m_data[section].size() : 0;
}

std::shared_ptr<ui::TableViewCell> GroupInfoController::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    using namespace vendors::im;
    // Guards against an index from before a rebuild: setupData clears the rows, and until it
    // reloads the table an old path may point past the end.
    if (indexPath.section >= m_data.size() || indexPath.row() >= m_data[indexPath.section].size())
        return nullptr;
    const std::shared_ptr<CommonCellData>& row = m_data[indexPath.section][indexPath.row()];
    std::shared_ptr<ui::TableViewCell> cell;
    // The member strip is treated apart, since it takes a typed data object and this controller as
    // its delegate, while the other cells share fillWithData.
    if (auto members = std::dynamic_pointer_cast<GroupMembersCellData>(row)) {
        auto strip = std::static_pointer_cast<GroupMembersCell>(
            tableView.dequeueReusableCell(GroupMembersCell::kReuseIdentifier, indexPath));
        strip->setDelegate(this);
        strip->setData(members);
        cell = strip;
    } else {
        // The fallback for rows that match none of the tests below, such as the member count, the
        // join requests and the rules row.
        const char* identifier = "TextCell";
        if (std::dynamic_pointer_cast<ProfileCardCellData>(row))
            identifier = "ProfileCardCell";
        else if (std::dynamic_pointer_cast<SubtitleTextCellData>(row))
            identifier = SubtitleTextCell::kReuseIdentifier;
        else if (std::dynamic_pointer_cast<SubtitleSwitchCellData>(row))
            identifier = SubtitleSwitchCell::kReuseIdentifier;
        else if (std::dynamic_pointer_cast<SwitchCellData>(row))
            identifier = "SwitchCell";
        else if (std::dynamic_pointer_cast<ButtonCellData>(row))
            identifier = "ButtonCell";
        // The static cast relies on every identifier chosen above being registered with a class
        // derived from CommonTableViewCell.
        auto common = std::static_pointer_cast<CommonTableViewCell>(tableView.dequeueReusableCell(identifier, indexPath));
        common->setChangeColorWhenTouched(false);
        common->fillWithData(row);
        cell = common;
    }
    cell->setBackgroundColor(hv_mediumDarkBgColor());
    return cell;
}

// Heights follow the row's type. Cards and buttons measure themselves against the whole table
// width, the member strip from its data, and subtitles against the width left for their text; the
// rest use kRowHeight. An index out of range gives nullopt.
std::optional<double> GroupInfoController::heightForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    using namespace vendors::im;
    if (indexPath.section >= m_data.size() || indexPath.row() >= m_data[indexPath.section].size())
        return std::nullopt;
    const std::shared_ptr<CommonCellData>& row = m_data[indexPath.section][indexPath.row()];
    if (std::dynamic_pointer_cast<ProfileCardCellData>(row) || std::dynamic_pointer_cast<ButtonCellData>(row))
        return row->heightOfWidth(tableView.bounds().width());
    if (auto members = std::dynamic_pointer_cast<GroupMembersCellData>(row))
        return GroupMembersCell::getHeight(*members);
    if (std::dynamic_pointer_cast<SubtitleTextCellData>(row))
        return row->heightOfWidth(rowWidth());
    // The switch takes kSwitchWidth of the row, so the subtitle wraps in what remains and may need
    // more lines than in a plain text row.
    if (std::dynamic_pointer_cast<SubtitleSwitchCellData>(row))
        return row->heightOfWidth(rowWidth() - kSwitchWidth);
    return kRowHeight;
}

std::optional<double> GroupInfoController::heightForHeaderInSection(ui::TableView&, size_t section)
{
    // The gap above a section comes from its header. The first section has next to none, and
    // footers add nothing visible, so the gaps do not add up.
    return section == 0 ? kProfileSmallestHeight : kHeaderHeight;
}

std::optional<double> GroupInfoController::heightForFooterInSection(ui::TableView&, size_t)
{
    return kProfileSmallestHeight;
}

std::shared_ptr<ui::View> GroupInfoController::viewForHeaderInSection(ui::TableView& tableView, size_t)
{
    return tableView.dequeueReusableView(kProfileHeaderFooterIdentifier);
}

std::shared_ptr<ui::View> GroupInfoController::viewForFooterInSection(ui::TableView& tableView, size_t)
{
    return tableView.dequeueReusableView(kProfileHeaderFooterIdentifier);
}

void GroupInfoController::didSelectMembers()
{
    // The delegate is held weakly; when it is gone the tap has no effect.
    if (auto delegate = m_delegate.lock())
        delegate->groupInfoControllerDidSelectMembersInGroup(*this, m_groupId);
}

void GroupInfoController::joinGroupAudit(vendors::im::TextCell&)
{
    // The list of join requests goes over the view that contains this page, not into the page
    // itself. Without a superview there is nothing to cover, and the tap does nothing.
    ui::View* host = view()->superview();
    if (!host)
        return;
    auto list = std::make_shared<HVGroupPendencyView>(host->bounds());
    list->setViewModel(m_viewModel);
    hv_showGroupOverlay(*host, list);
}

// Returns true when the operation may start, with the switch marked as busy. The caller must then
// erase the kind from m_busySwitches on success and on failure alike, or the switch would refuse
// further taps while this page lives.
bool GroupInfoController::beginSwitch(SwitchKind kind, ui::Switch& switcher, vendors::im::CommonCellData* row)
{
    // insert().second is true only when the kind was not in the set yet, so test and mark are one
    // step. Different switches do not block each other.
    if (m_busySwitches.insert(kind).second)
        return true;
    // The operation of this switch still runs: the tap is taken back.
    const bool shown = !switcher.isOn();
    switcher.setOn(shown);
    // The row's data follows the control; otherwise a reload would bring the refused state back.
    if (auto* plain = dynamic_cast<vendors::im::SwitchCellData*>(row))
        plain->on = shown;
    else if (auto* subtitled = dynamic_cast<SubtitleSwitchCellData*>(row))
        subtitled->on = shown;
    return false;
}

void GroupInfoController::addGroupOption(SubtitleSwitchCell& cell)
{
    if (!beginSwitch(SwitchKind::AutoApproval, *cell.switcher(), cell.data().get()))
        return;
    const bool on = cell.switcher()->isOn();
    std::weak_ptr<GroupInfoController> weakSelf = self();
    std::weak_ptr<ui::View> weakCell = cell.weak_from_this();
    // The row is held strongly and the cell weakly: a failure can then still correct the data
    // after the table has reused or dropped the cell.
    std::shared_ptr<SubtitleSwitchCellData> row = cell.switchData();
    HVGroupHelper::updateGroupAddOpt(on ? vendors::im::V2TIM_GROUP_ADD_ANY : vendors::im::V2TIM_GROUP_ADD_AUTH,
        m_groupId, [weakSelf, weakCell, row, on](bool succeeded) {
            // The busy mark goes on both outcomes, before the result is looked at, so the player
            // can try again after a failure.
            if (auto controller = weakSelf.lock())
                controller->m_busySwitches.erase(SwitchKind::AutoApproval);
            if (!succeeded)
                profileTurnSwitch<SubtitleSwitchCell>(weakCell, row, !on);
        });
}

void GroupInfoController::bindGame(SubtitleSwitchCell& cell)
{
    if (!beginSwitch(SwitchKind::Bind, *cell.switcher(), cell.data().get()))
        return;
    const bool on = cell.switcher()->isOn();
    std::weak_ptr<GroupInfoController> weakSelf = self();
    std::weak_ptr<ui::View> weakCell = cell.weak_from_this();
    std::shared_ptr<SubtitleSwitchCellData> row = cell.switchData();
    // Unbinding is stored as the binding "0", which the conversation list reads as open to every
    // game. Binding passes on the current game id, which may be missing.
    const std::optional<std::string> gameId = on ? HVConfigure::gameId() : std::optional<std::string>("0");
    HVGroupHelper::updateGroupBindGame(gameId, m_groupId, [weakSelf, weakCell, row, on](bool succeeded) {
        if (auto controller = weakSelf.lock())
            controller->m_busySwitches.erase(SwitchKind::Bind);
        if (!succeeded)
            profileTurnSwitch<SubtitleSwitchCell>(weakCell, row, !on);
    });
}

void GroupInfoController::didSelectAllMute(vendors::im::SwitchCell& cell)
{
    if (!beginSwitch(SwitchKind::AllMute, *cell.switcher(), cell.data().get()))
        return;
    const bool on = cell.switcher()->isOn();
    std::weak_ptr<GroupInfoController> weakSelf = self();
    std::weak_ptr<ui::View> weakCell = cell.weak_from_this();
    auto row = std::dynamic_pointer_cast<vendors::im::SwitchCellData>(cell.data());
    // Only the id and the mute flag are assigned, so the request is about the mute state and does
    // not carry the name or introduction shown on this page.
    vendors::im::V2TIMGroupInfo change;
    change.groupID = m_groupId;
    change.allMuted = on;
    // The tip is made now, from what the profile knows of the player.
    const HVResetApiMsg tip = allMuteTip(on);
    // Copied so that the success answer can send the tip even after the page has been closed.
    const std::string groupId = m_groupId;
    V2TIMManager::sharedInstance().setGroupInfo(
        change,
        [weakSelf, groupId, tip] {
            if (auto controller = weakSelf.lock())
                controller->m_busySwitches.erase(SwitchKind::AllMute);
            // Sent only once the SDK has accepted the change, so the group is not told of a mute
            // that failed. This does not depend on the controller still being there.
            HVResetApiHelper::resetApiSendGroupSystemTipsWithGroupId(groupId, tip);
        },
        [weakSelf, weakCell, row, on](int code, const std::string& desc) {
            if (auto controller = weakSelf.lock())
                controller->m_busySwitches.erase(SwitchKind::AllMute);
            vendors::im::ImKitToast::makeToastError(code, desc);
            // Takes the switch back to the opposite of what was asked for: a failed "on" shows off
            // again.
            profileTurnSwitch<vendors::im::SwitchCell>(weakCell, row, !on);
        });
}

HVResetApiMsg GroupInfoController::allMuteTip(bool allMuted) const
{
    // The own member record is known only when the player was among the
    // first members read, and may lack a nickname: the IM login and the
    // platform user record's nickname stand in.
    std::string sender = m_selfInfo ? m_selfInfo->userID : std::string();
    if (sender.empty())
        sender = V2TIMManager::sharedInstance().getLoginUser();
    std::string senderName = m_selfInfo ? m_selfInfo->nickName : std::string();
    if (senderName.empty()) {
        const auto& user = HVGlobal::global().userInfo();
        senderName = user ? user->nicename : std::string();
    }
    HVResetApiMsg tip;
    tip.resetApiType = kProfileAllMuteTipType;
    // The role comes from the group record and is 0 when that has not been read. The mute flag is
    // the state being requested, not the one shown in the record.
    tip.data = { { "sender", sender }, { "sendername", senderName },
        { "role", m_groupInfo ? m_groupInfo->role : 0 }, { "allmute", allMuted } };
    return tip;
}

void GroupInfoController::reciveOption(vendors::im::SwitchCell& cell)
{
    if (!beginSwitch(SwitchKind::DoNotDisturb, *cell.switcher(), cell.data().get()))
        return;
    const bool on = cell.switcher()->isOn();
    std::weak_ptr<GroupInfoController> weakSelf = self();
    std::weak_ptr<ui::View> weakCell = cell.weak_from_this();
    auto row = std::dynamic_pointer_cast<vendors::im::SwitchCellData>(cell.data());
    V2TIMManager::sharedInstance().setGroupReceiveMessageOpt(
        m_groupId, on ? 1 : 0,
        [weakSelf] {
            if (auto controller = weakSelf.lock())
                controller->m_busySwitches.erase(SwitchKind::DoNotDisturb);
        },
        [weakSelf, weakCell, row, on](int code, const std::string& desc) {
            if (auto controller = weakSelf.lock())
                controller->m_busySwitches.erase(SwitchKind::DoNotDisturb);
            profileTurnSwitch<vendors::im::SwitchCell>(weakCell, row, !on);
            vendors::im::ImKitToast::makeToastError(code, desc);
        });
}

void GroupInfoController::didSelectOnTop(vendors::im::SwitchCell& cell)
{
    if (!beginSwitch(SwitchKind::PinOnTop, *cell.switcher(), cell.data().get()))
        return;
    const bool on = cell.switcher()->isOn();
    std::weak_ptr<GroupInfoController> weakSelf = self();
    std::weak_ptr<ui::View> weakCell = cell.weak_from_this();
    auto row = std::dynamic_pointer_cast<vendors::im::SwitchCellData>(cell.data());
    // The SDK addresses the conversation, not the group, so the id gets the "group_" prefix, as in
    // askPinnedState.
    V2TIMManager::sharedInstance().pinConversation(
        "group_" + m_groupId, on,
        [weakSelf] {
            if (auto controller = weakSelf.lock())
                controller->m_busySwitches.erase(SwitchKind::PinOnTop);
            // Posted outside the controller check, so the conversation list sorts again even if
            // this page was closed before the answer.
            foundation::NotificationCenter::defaultCenter().post(kTopConversationListChangedNotification);
        },
        [weakSelf, weakCell, row, on](int code, const std::string& desc) {
            if (auto controller = weakSelf.lock())
                controller->m_busySwitches.erase(SwitchKind::PinOnTop);
            profileTurnSwitch<vendors::im::SwitchCell>(weakCell, row, !on);
            vendors::im::ImKitToast::makeToastError(code, desc);
        });
}

void GroupInfoController::groupCreateRegular(vendors::im::TextCell&)
{
    // Without a user controller there is nothing to push the rules page onto, so the tap ends
    // here.
    auto navigator = HVInterfaceHelper::userController();
    if (!navigator)
        return;
    auto page = HVBackWebView::initWithURL(HVNetworkHelper::baseUrl() + "v1/Agreement/html?type=groupCreateRule");
    page->setTitle("群聊创建说明");
    navigator->pushView(page, true);
}

void GroupInfoController::destroyGroup(vendors::im::ButtonCell&)
{
    showConfirmSheet(true);
}

void GroupInfoController::quitGroup(vendors::im::ButtonCell&)
{
    showConfirmSheet(false);
}

// Serves both ways out of the group; "dismiss" selects the texts, the request and the delegate
// call together. As in joinGroupAudit, the sheet goes onto the superview, and nothing happens
// without one.
void GroupInfoController::showConfirmSheet(bool dismiss)
{
    ui::View* host = view()->superview();
    if (!host)
        return;
    std::weak_ptr<GroupInfoController> weakSelf = self();
    hv_showGroupConfirmSheet(*host, view()->bounds().width() - dp(10), dismiss ? "解散群聊" : "退出群聊",
        dismiss ? "解散群聊后将不再接收消息且不可恢复，是否确定？" : "退出群聊后将不再接收消息，是否确定？", "确定", "取消",
        [weakSelf, dismiss](ui::PopupPresenter&) {
            auto controller = weakSelf.lock();
            // One operation at a time: a second "确定" while it runs does
            // nothing.
            if (!controller || controller->m_sheetBusy)
                return;
            controller->m_sheetBusy = true;
            // The id is copied once and used for the request and the report, so both name the same
            // group whatever happens to the controller in between.
            const std::string groupId = controller->m_groupId;
            auto done = [weakSelf, dismiss, groupId](bool succeeded) {
                auto controller = weakSelf.lock();
                if (!controller)
                    return;
                // Cleared before the result is tested, so after a failure the player can confirm
                // again.
                controller->m_sheetBusy = false;
                if (!succeeded)
                    return;
                // The delegate may close this page in response, so the call waits until the
                // helper's callback has returned. Both controller and delegate are looked up
                // afresh at that point.
                foundation::RunLoop::main().post([weakSelf, dismiss, groupId] {
                    auto controller = weakSelf.lock();
                    auto delegate = controller ? controller->m_delegate.lock() : nullptr;
                    if (!delegate)
                        return;
                    if (dismiss)
                        delegate->groupInfoControllerDidDeleteGroup(*controller, groupId);
                    else
                        delegate->groupInfoControllerDidQuitGroup(*controller, groupId);
                });
            };
            if (dismiss)
                HVGroupHelper::deleteGroup(groupId, done);
            else
                HVGroupHelper::quitGroup(groupId, done);
        });
}
